/*
 * Builds the sorted, de-duplicated, lower-cased list of running program names from a process
 * snapshot. Each process is named by its executable path's last component when that is valid
 * UTF-8, otherwise by its reported name with bad bytes replaced. Wine loader processes also
 * contribute the Windows executable found in their command line. Lower-casing uses ICU's
 * root-locale rules, and a std::set supplies both uniqueness and byte order.
 */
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
    // U8_NEXT moves i past one sequence and sets c negative for an ill-formed one, so the loop
    // stops at the first bad byte.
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
    // Example: "/usr/bin/foo (deleted)" loses the mark to become "/usr/bin/foo", and the last
    // slash then leaves "foo".
    if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool ends_with_exe(std::string_view text) {
    if (text.size() < 4) return false;
    const auto tail = text.substr(text.size() - 4);
    // OR-ing with 0x20 folds ASCII upper case to lower, so ".EXE" and ".Exe" match as well.
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

}  // namespace

bool is_wine_loader(std::string_view file_name) {
    // The launcher scripts exec these; Proton ships the same files in its own folder.
    for (std::string_view loader : {"wine", "wine64", "wine-preloader", "wine64-preloader"})
        if (file_name == loader) return true;
    return false;
}

std::string windows_executable(const std::vector<std::string>& command_line) {
    for (const auto& argument : command_line) {
        if (!ends_with_exe(argument)) continue;
        // Example: "Z:/games/b.exe" yields "b.exe"; an argument with neither separator, such as
        // "game.exe", is returned whole.
        const auto separator = argument.find_last_of("\\/");
        return separator == std::string::npos ? argument : argument.substr(separator + 1);
    }
    return {};
}

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        // A whole ill-formed sequence becomes one U+FFFD; i has already moved past it, so copying
        // resumes after it.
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
        // An empty file name, such as a path ending in a slash, or one that is not valid UTF-8
        // falls back to the reported name.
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
        if (is_wine_loader(name)) {
            const std::string windows = valid_utf8(windows_executable(process.command_line));
            // More than four bytes means something precedes ".exe"; an empty result or a bare
            // ".exe" adds nothing.
            if (windows.size() > 4) names.insert(unicode_lower(windows));
        }
        // The loader's own name is still listed, so a Wine program appears under both names.
        names.insert(unicode_lower(name));
    }
    return {names.begin(), names.end()};
}

}  // namespace zelvo::core
