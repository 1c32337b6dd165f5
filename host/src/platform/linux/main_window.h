#pragma once

#include <QMainWindow>
#include <functional>

#include "core/lifecycle/main_window.h"
#include "core/ports/window_shell.h"

namespace zelvo::linux_host {

/// The one top-level window. Its close requests go to the core, which hides it instead.
class MainWindow : public QMainWindow, public ports::Window {
public:
    using CloseHandler = std::function<core::CloseDecision()>;

    explicit MainWindow(CloseHandler on_close) : on_close_(std::move(on_close)) {}

    bool show() override;
    bool hide() override;
    bool unminimize() override;
    bool focus() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CloseHandler on_close_;
};

}  // namespace zelvo::linux_host
