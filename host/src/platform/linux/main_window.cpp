#include "platform/linux/main_window.h"

#include <QCloseEvent>
#include <QResizeEvent>
#include <QTimer>

namespace zelvo::linux_host {

bool MainWindow::show() {
    QMainWindow::show();
    return isVisible();
}

bool MainWindow::hide() {
    QMainWindow::hide();
    return !isVisible();
}

bool MainWindow::unminimize() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    return true;
}

bool MainWindow::focus() {
    raise();
    activateWindow();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (on_close_() == core::CloseDecision::Accept)
        event->accept();
    else
        event->ignore();
}

}  // namespace zelvo::linux_host

namespace zelvo::linux_host {

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Window managers enforce the minimum size from the size hints; without one (or with
    // one that ignores them) an outside resize could still shrink the window, so the
    // window grows back itself.
    const QSize wanted = event->size().expandedTo(minimumSize());
    if (wanted != event->size())
        QTimer::singleShot(0, this, [this, wanted] { resize(wanted.expandedTo(size())); });
}

}  // namespace zelvo::linux_host
