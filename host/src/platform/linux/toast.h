#pragma once

#include <QLabel>
#include <QTimer>

namespace zelvo::linux_host {

/// A short notice of the host's own at the bottom of the main window, gone after a while.
class Toast : public QLabel {
public:
    explicit Toast(QWidget* window);

    /// Shows `text` for `ms`; a newer notice replaces the one on screen.
    void show_text(const QString& text, int ms = 4000);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer timer_;
};

}  // namespace zelvo::linux_host
