#pragma once
// What the web view lets the page do: where it may navigate and who gets permissions.

#include <string_view>

namespace zelvo::core {

enum class NavigationAction {
    Allow,           ///< load it in the web view
    Refuse,          ///< stay on the current page
    OpenExternally,  ///< hand it to the system browser and stay
};

/// Decides a navigation of the main frame or a sub-frame to a URL of `scheme` and
/// `origin` ("scheme://host[:port]"). The main frame never leaves the application's
/// origin; web and mail links open in the system browser; other schemes are refused.
/// Sub-frames (embedded media) load where they like.
NavigationAction decide_navigation(std::string_view scheme, std::string_view origin, bool main_frame);

/// True when a permission request raised for `origin` is granted at once; requests of
/// other origins get the web view's default handling.
bool grants_permissions(std::string_view origin);

}  // namespace zelvo::core
