#include "platform/windows/window_rules.h"

namespace zelvo::windows_host {

bool enumeration_keeps(const WindowFacts& w, std::uint32_t own_process_id) {
    if (!w.visible || w.class_name.empty()) return false;
    // Untitled tool windows are helpers (menus, tooltips, drop shadows); the taskbar is
    // one too but is worth sharing.
    if (w.tool_window && !w.has_title && w.class_name != L"Shell_TrayWnd") return false;
    if (w.process_id == own_process_id) return false;
    if (w.class_name == L"Button" || w.class_name == L"Progman") return false;
    if (w.cloaked.value_or(false)) return false;
    return w.frame_width > 0 && w.frame_height > 0;
}

}  // namespace zelvo::windows_host
