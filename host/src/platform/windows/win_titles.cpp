/*
 * Reads and writes window titles by 32-bit id. The id is turned into a window handle with
 * window_from_id, and the text is reused as char16_t by reinterpreting the buffer.
 */
#include "platform/windows/win_titles.h"

#include <windows.h>

#include "platform/windows/win_windows.h"

namespace zelvo::windows_host {

// Makes the reinterpret_cast between wchar_t and char16_t buffers valid.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");

std::unique_ptr<ports::WindowTitles> WinWindowTitles::open() { return std::make_unique<WinWindowTitles>(); }

bool WinWindowTitles::exists(std::uint32_t id) { return ::IsWindow(window_from_id(id)) != FALSE; }

std::u16string WinWindowTitles::title(std::uint32_t id) {
    std::wstring text = read_whole_title(window_from_id(id));
    // A window that is gone or has no title gives an empty string.
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

bool WinWindowTitles::set_title(std::uint32_t id, std::u16string_view title,
                                std::chrono::milliseconds timeout) {
    // WM_SETTEXT takes a zero-terminated string.
    std::wstring text(reinterpret_cast<const wchar_t*>(title.data()), title.size());
    DWORD_PTR result = 0;
    const LRESULT sent =
        ::SendMessageTimeoutW(window_from_id(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                              SMTO_ABORTIFHUNG, static_cast<UINT>(timeout.count()), &result);
    // sent is 0 on timeout or failure; result is WM_SETTEXT's own answer, TRUE when the text was
    // set.
    return sent != 0 && result == TRUE;
}

}  // namespace zelvo::windows_host
