/*
 * Each fake appends one line per call to a Journal it holds by reference, so a test can check the
 * order of calls across the window, the shell and the event sink. Public flags set what the calls
 * return. FakeWebView keeps its scripts in its own vector instead of the journal.
 */
#pragma once
// Recording fakes of the platform interfaces for the core's tests.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/bridge/bridge.h"
#include "core/ports/web_view.h"
#include "core/ports/window_shell.h"

namespace zelvo::test {

/// Every call of every fake lands in one journal, so tests can check the order.
using Journal = std::vector<std::string>;

class FakeWindow : public ports::Window {
public:
    explicit FakeWindow(Journal& journal) : journal_(journal) {}
    bool show() override { return step("show"); }
    bool hide() override { return step("hide"); }
    bool unminimize() override { return step("unminimize"); }
    bool focus() override { return step("focus"); }
    // The call is still journalled when it fails.
    bool fail = false;

private:
    bool step(const char* what) {
        journal_.push_back(what);
        return !fail;
    }
    Journal& journal_;
};

/// Thrown by exit_now so a test can watch the process "end".
struct ProcessEnded {
    int code;
};

class FakeShell : public ports::WindowShell {
public:
    // The window writes to the same journal as the shell.
    explicit FakeShell(Journal& journal) : journal_(journal), window(journal) {}
    ports::Window* find_window(std::string_view label) override {
        // Only the label "main" is found, and only while has_window is set.
        if (label != "main" || !has_window) return nullptr;
        return &window;
    }
    bool request_exit(int code) override {
        journal_.push_back("request_exit " + std::to_string(code));
        return exit_deliverable;
    }
    // Throwing after journalling keeps the call from returning, so a test catches ProcessEnded to
    // see the exit code.
    [[noreturn]] void exit_now(int code) override {
        journal_.push_back("exit_now " + std::to_string(code));
        throw ProcessEnded{code};
    }

    bool has_window = true;
    bool exit_deliverable = true;

private:
    Journal& journal_;

public:
    FakeWindow window;
};

class FakeEvents : public core::bridge::EventSink {
public:
    explicit FakeEvents(Journal& journal) : journal_(journal) {}
    // Journals "emit", the event name and the compact JSON payload.
    bool emit(std::string_view event, const nlohmann::ordered_json& payload) override {
        journal_.push_back("emit " + std::string(event) + " " + payload.dump());
        return !fail;
    }
    bool fail = false;

private:
    Journal& journal_;
};

class FakeWebView : public ports::WebView {
public:
    // The script is stored even when fail is set.
    bool evaluate(std::string script) override {
        scripts.push_back(std::move(script));
        return !fail;
    }
    std::vector<std::string> scripts;
    bool fail = false;
};

}  // namespace zelvo::test
