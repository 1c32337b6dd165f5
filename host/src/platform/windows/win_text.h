#pragma once
// Text conversions between the system's UTF-16 and the core's UTF-8.

#include <string>
#include <string_view>

namespace zelvo::windows_host {

/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8_from_wide(std::wstring_view wide);
/// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

/// Lower-cases with the system's own Unicode case mapping (the invariant locale, so the
/// result does not depend on the user's language).
std::wstring system_lower_case(std::wstring_view text);
/// The same for UTF-8 text.
std::string system_lower_case_utf8(std::string_view utf8);

}  // namespace zelvo::windows_host
