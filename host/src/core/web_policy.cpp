/*
 * Only main-frame navigations are policed: the application origin loads, http, https and mailto go
 * to the browser, and anything else is refused.
 */
#include "core/web_policy.h"

#include "core/bridge/protocol.h"

namespace zelvo::core {

NavigationAction decide_navigation(std::string_view scheme, std::string_view origin, bool main_frame) {
    if (!main_frame) return NavigationAction::Allow;
    if (origin == bridge::kAppOrigin) return NavigationAction::Allow;
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return NavigationAction::OpenExternally;
    return NavigationAction::Refuse;
}

bool grants_permissions(std::string_view origin) { return origin == bridge::kAppOrigin; }

}  // namespace zelvo::core
