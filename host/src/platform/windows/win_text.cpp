/*
 * Converts text between the system's UTF-16 and UTF-8, and lower-cases text with the invariant
 * locale. Every conversion uses the same two-call pattern: one call measures the output, and a
 * second fills a buffer of exactly that size. An explicit length is passed, so no terminator is
 * counted or written.
 */
#include "platform/windows/win_text.h"

#include <windows.h>

namespace zelvo::windows_host {

std::string utf8_from_wide(std::wstring_view wide) {
    if (wide.empty()) return {};
    // Without WC_ERR_INVALID_CHARS an unpaired surrogate is written as U+FFFD.
    const int length = static_cast<int>(wide.size());
    // Measure only; a result of 0 means the conversion failed, and the function answers empty
    // text.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide_from_utf8(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = static_cast<int>(utf8.size());
    // Invalid UTF-8 is not rejected, since no error flag is passed.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
    return out;
}

// Lower-casing may change the length, so the output is measured, not assumed equal to the input.
std::wstring system_lower_case(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int size = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), length, nullptr, 0,
                                     nullptr, nullptr, 0);
    // On failure the text comes back unchanged, not empty.
    if (size <= 0) return std::wstring(text);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, text.data(), length, out.data(), size, nullptr,
                    nullptr, 0);
    return out;
}

std::string system_lower_case_utf8(std::string_view utf8) {
    // The result goes through UTF-16 and back, so invalid UTF-8 in the input comes out as U+FFFD.
    return utf8_from_wide(system_lower_case(wide_from_utf8(utf8)));
}

}  // namespace zelvo::windows_host
