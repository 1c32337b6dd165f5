#include "core/processes/process_names.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <set>

namespace zelvo::core {

namespace {

bool is_valid_utf8(std::string_view bytes) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string_view last_component(std::string_view path) {
    // The kernel marks a replaced or removed executable; the mark is not its file name.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0)
            out += "\xEF\xBF\xBD";
        else
            out.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::string unicode_lower(std::string_view utf8) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string process_name(const ports::ProcessInfo& process) {
    if (process.executable_path) {
        const auto file = last_component(*process.executable_path);
        if (!file.empty() && is_valid_utf8(file)) return std::string(file);
    }
    return valid_utf8(process.name);
}

std::vector<std::string> running_process_names(ports::ProcessSnapshot& snapshot) {
    // std::string orders by unsigned bytes, which is the UTF-8 byte order.
    std::set<std::string> names;
    for (const auto& process : snapshot.take()) {
        std::string name = process_name(process);
        if (name.empty()) continue;
        names.insert(unicode_lower(name));
    }
    return {names.begin(), names.end()};
}

}  // namespace zelvo::core
