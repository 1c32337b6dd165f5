/*
 * A label on the main window that shows one line of styled text centred near the window's bottom
 * edge. A single-shot timer hides it, and a filter on the window's events re-centres it on each
 * resize.
 */
#include "platform/linux/toast.h"

#include <QEvent>

namespace zelvo::linux_host {

Toast::Toast(QWidget* window) : QLabel(window) {
    setObjectName(QStringLiteral("zelvo-toast"));
    // Readable on both themes: the interface's dark surface with its light text.
    setStyleSheet(
        QStringLiteral("QLabel#zelvo-toast { background: #24211d; color: #fff8e8; "
                       "border: 1px solid #d9a441; border-radius: 8px; padding: 9px 14px; "
                       "font-size: 14px; }"));
    setWordWrap(false);
    hide();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

void Toast::show_text(const QString& text, int ms) {
    setText(text);
    adjustSize();
    place();
    raise();
    show();
    timer_.start(ms);
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QLabel::eventFilter(watched, event);
}

void Toast::place() {
    const auto* window = parentWidget();
    if (!window) return;
    // In an 800×600 window a 200×40 label lands at (300, 532): centred, with 28 pixels between it
    // and the bottom.
    move((window->width() - width()) / 2, window->height() - height() - 28);
}

}  // namespace zelvo::linux_host
