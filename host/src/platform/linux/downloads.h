#pragma once

#include <QObject>

class QWebEngineDownloadRequest;
class QWidget;

namespace zelvo::linux_host {

class Toast;

/// Saves what the page downloads (an export, a file): the user picks the place in a save
/// dialog, and a notice says when the file is written or could not be.
class DownloadSaver : public QObject {
public:
    DownloadSaver(QWidget* window, Toast* toast);

    /// Connected to the profile's downloadRequested; accepts or cancels before returning.
    void on_requested(QWebEngineDownloadRequest* download);

private:
    QWidget* window_;
    Toast* toast_;
};

/// The title of the save dialog; the e2e suite finds the dialog by it.
inline constexpr char kSaveDialogTitle[] = "Сохранить файл";

}  // namespace zelvo::linux_host
