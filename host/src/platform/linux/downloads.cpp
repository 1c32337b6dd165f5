/*
 * When the page starts a download, on_requested shows a window-modal Qt save dialog at the
 * download folder with a cleaned-up suggested name. It then cancels the request, or points it at
 * the chosen path, accepts it and watches it to report the outcome in a toast. exec() blocks until
 * the dialog closes, so the request is always decided before the slot returns.
 */
#include "platform/linux/downloads.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

#include "core/desktop/downloads.h"
#include "platform/linux/qt_text.h"
#include "platform/linux/toast.h"

namespace zelvo::linux_host {

namespace {

/// Where the dialog opens: the user's download folder, else the home folder.
QString download_folder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty result or a folder that was never created falls back to home, so the dialog never
    // opens in a missing folder.
    if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
    return folder;
}

}  // namespace

DownloadSaver::DownloadSaver(QWidget* window, Toast* toast)
    : QObject(window), window_(window), toast_(toast) {}

void DownloadSaver::on_requested(QWebEngineDownloadRequest* download) {
    // The page's suggested name goes through core::safe_download_name before it is offered; the
    // user may still type any name.
    const QString offered = qstr(core::safe_download_name(download->suggestedFileName().toStdString()));

    // Qt's own dialog, so it speaks the interface's language on every desktop.
    QFileDialog dialog(window_, QString::fromUtf8(kSaveDialogTitle),
                       QDir(download_folder()).filePath(offered));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    // Closing the dialog, or accepting it with no file, cancels the request so the engine does not
    // keep it pending.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        download->cancel();
        return;
    }

    const QFileInfo target(dialog.selectedFiles().constFirst());
    const QString name = target.fileName();
    // The request takes the folder and the file name separately, so the chosen path is split.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(name);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, name] {
        // Only the final state reports: a cancelled download shows nothing, and `this` as context
        // drops the handler with the saver.
        if (!download->isFinished()) return;
        const auto state = download->state();
        if (state == QWebEngineDownloadRequest::DownloadCompleted)
            toast_->show_text(qstr(core::download_saved_notice(name.toStdString())));
        else if (state == QWebEngineDownloadRequest::DownloadInterrupted)
            toast_->show_text(qstr(core::download_failed_notice(name.toStdString())));
    });
    // Accepted last, once the path is set and the finish handler is connected.
    download->accept();
}

}  // namespace zelvo::linux_host
