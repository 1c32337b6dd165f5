/*
 * Maps X11 window class and name values to readable application names taken from desktop entries,
 * and reads a process's executable name from /proc. DesktopEntries walks each data directory's
 * applications folder in precedence order and reads the [Desktop Entry] group of every .desktop
 * file. It fills three lookup tables, keyed in ASCII lower case: by desktop id, by the id's last
 * dotted part, and by StartupWMClass. The first folder to provide an id wins, and name_for
 * consults the tables in a fixed order.
 */
#include "platform/linux/capture/app_names.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <set>

namespace zelvo::linux_host::capture {

namespace fs = std::filesystem;

namespace {

// Only A to Z change, so UTF-8 bytes pass through untouched and matching ignores case for ASCII
// letters only.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// Desktop entry string escapes: \s \n \t \r \\.
std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept as is. An unknown escape keeps its character, so
        // "\\" gives "\", and "a\sb" gives "a b".
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                out += value[i];
        }
    }
    return out;
}

struct Entry {
    std::map<std::string, std::string> keys;  // of the [Desktop Entry] group only
};

Entry read_entry(const fs::path& file) {
    Entry entry;
    std::ifstream in(file);
    std::string line;
    bool in_main_group = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Any other group header ends the main group, so keys in [Desktop Action …] groups are
            // ignored.
            in_main_group = line == "[Desktop Entry]";
            continue;
        }
        if (!in_main_group) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Spaces around '=' are trimmed: "Name = Foo" yields the key "Name" and the value "Foo".
        auto key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        auto value = std::string_view(line).substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        entry.keys.emplace(std::move(key), unescape(value));  // the first of a key counts
    }
    return entry;
}

// Tries the languages in order, then the plain Name. Empty values are skipped, so nullopt means
// there is no usable name.
std::optional<std::string> localized_name(const Entry& entry, const std::vector<std::string>& languages) {
    for (const auto& language : languages)
        if (auto it = entry.keys.find("Name[" + language + "]");
            it != entry.keys.end() && !it->second.empty())
            return it->second;
    if (auto it = entry.keys.find("Name"); it != entry.keys.end() && !it->second.empty()) return it->second;
    return std::nullopt;
}

// Takes the last dotted part of an id: "org.gnome.nautilus" gives "nautilus", and an id without
// dots stays whole.
std::string tail_of(const std::string& id) {
    const auto dot = id.rfind('.');
    return dot == std::string::npos ? id : id.substr(dot + 1);
}

/// "ru_RU.UTF-8@euro" → {"ru_RU", "ru"}.
std::vector<std::string> languages_of(std::string_view locale) {
    // Also cuts at ':', so a LANGUAGE list "de_DE:en" keeps only "de_DE". "C.UTF-8" reduces to "C"
    // and yields no languages.
    locale = locale.substr(0, locale.find_first_of(".@:"));
    if (locale.empty() || locale == "C" || locale == "POSIX") return {};
    std::vector<std::string> out{std::string(locale)};
    if (auto underscore = locale.find('_'); underscore != std::string_view::npos)
        out.emplace_back(locale.substr(0, underscore));
    return out;
}

}  // namespace

DesktopEntries::DesktopEntries(const std::vector<fs::path>& data_dirs,
                               const std::vector<std::string>& languages) {
    // Earlier directories take precedence because by_id_ keeps the first entry of each id.
    for (const auto& dir : data_dirs) read_folder(dir / "applications", languages);
}

void DesktopEntries::read_folder(const fs::path& folder, const std::vector<std::string>& languages) {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    // An error while advancing ends the walk of this folder; entries already read are kept.
    for (; !ec && it != end; it.increment(ec)) {
        const auto& path = it->path();
        if (path.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        // The id of applications/kde/foo.desktop is kde-foo.
        auto relative = path.lexically_relative(folder).replace_extension().string();
        std::replace(relative.begin(), relative.end(), '/', '-');
        const std::string id = ascii_lower(relative);
        if (by_id_.contains(id)) continue;  // hidden by an earlier folder
        const Entry entry = read_entry(path);
        auto hidden = entry.keys.find("Hidden");
        auto name = localized_name(entry, languages);
        // A hidden entry still hides later ones of its id, but names nothing.
        by_id_.emplace(id, hidden != entry.keys.end() && hidden->second == "true" ? "" : name.value_or(""));
        if (!name || (hidden != entry.keys.end() && hidden->second == "true")) continue;
        // The tail and WM-class tables also keep the first name stored under a key.
        by_id_tail_.emplace(tail_of(id), *name);
        if (auto wm_class = entry.keys.find("StartupWMClass"); wm_class != entry.keys.end())
            by_wm_class_.emplace(ascii_lower(wm_class->second), *name);
    }
}

DesktopEntries DesktopEntries::from_environment() {
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    std::vector<fs::path> dirs;
    if (auto home = env("XDG_DATA_HOME"); !home.empty())
        dirs.emplace_back(home);
    else if (auto user = env("HOME"); !user.empty())
        dirs.emplace_back(fs::path(user) / ".local/share");
    std::string shared = env("XDG_DATA_DIRS");
    // This is the base-directory default, used when XDG_DATA_DIRS is unset or empty.
    if (shared.empty()) shared = "/usr/local/share/:/usr/share/";
    // Splits on ':' and skips empty pieces, so "a::b:" gives only a and b.
    for (std::size_t from = 0; from <= shared.size();) {
        auto colon = shared.find(':', from);
        if (colon == std::string::npos) colon = shared.size();
        if (colon > from) dirs.emplace_back(shared.substr(from, colon - from));
        from = colon + 1;
    }
    std::vector<std::string> languages;
    // The first non-empty variable decides, even when it yields no languages; for example,
    // LC_ALL=C leaves the list empty.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = env(variable); !value.empty()) {
            languages = languages_of(value);
            break;
        }
    }
    return DesktopEntries(dirs, languages);
}

std::optional<std::string> DesktopEntries::name_for(std::string_view res_class,
                                                    std::string_view res_name) const {
    const std::array<std::string, 2> keys{ascii_lower(res_class), ascii_lower(res_name)};
    // Tables are tried in the fixed order WM class, id, id tail, and within each table the class
    // comes before the name. Empty names, stored for hidden entries, fall through to later keys.
    for (const auto* table : {&by_wm_class_, &by_id_, &by_id_tail_})
        for (const auto& key : keys) {
            if (key.empty()) continue;
            if (auto it = table->find(key); it != table->end() && !it->second.empty()) return it->second;
        }
    return std::nullopt;
}

std::optional<std::string> executable_name(pid_t pid, const fs::path& proc) {
    if (pid <= 0) return std::nullopt;
    std::error_code ec;
    // The exe link may be unreadable, for example for another user's process or one that has
    // exited; that case yields nullopt.
    auto target = fs::read_symlink(proc / std::to_string(pid) / "exe", ec);
    if (ec) return std::nullopt;
    std::string name = target.filename().string();
    // The kernel marks a replaced executable; the mark is not part of its name.
    constexpr std::string_view kDeleted = " (deleted)";
    // For example, "/usr/bin/foo (deleted)" gives "foo".
    if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace zelvo::linux_host::capture
