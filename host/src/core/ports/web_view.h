#pragma once
// What the core asks of the platform's web view.

#include <string>

namespace zelvo::ports {

/// The main window's web view, as the bridge needs it.
class WebView {
public:
    virtual ~WebView() = default;
    /// Queues a script for the page's main frame; scripts run in call order. False when
    /// the page cannot take it (no page, or a document of another origin).
    virtual bool evaluate(std::string script) = 0;
};

}  // namespace zelvo::ports
