#include "core/desktop/downloads.h"

namespace zelvo::core {

namespace {

constexpr std::size_t kMaxNameBytes = 200;

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

/// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 sequence.
std::size_t utf8_prefix(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text.size();
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
    // Both separators: a name made on another system may carry either.
    const auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);

    std::string name;
    name.reserve(suggested.size());
    for (char c : suggested)
        if (!is_control(static_cast<unsigned char>(c))) name.push_back(c);

    const auto first = name.find_first_not_of(". ");
    name.erase(0, first == std::string::npos ? name.size() : first);
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    name.resize(utf8_prefix(name, kMaxNameBytes));

    if (name.empty()) return std::string(kFallbackDownloadName);
    return name;
}

std::string download_saved_notice(std::string_view file_name) {
    return "Файл «" + std::string(file_name) + "» сохранён";
}

std::string download_failed_notice(std::string_view file_name) {
    return "Не удалось сохранить файл «" + std::string(file_name) + "»";
}

}  // namespace zelvo::core
