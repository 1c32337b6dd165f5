#pragma once
// The name of a window's application on Linux: the desktop entry's name for the
// window's class when one is installed, else the file name of the process's executable.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::linux_host::capture {

/// The installed desktop entries, read once per listing.
class DesktopEntries {
public:
    /// Reads the `applications` folders under `data_dirs`, earlier folders first (an
    /// entry found earlier hides one of the same id found later). `languages` are the
    /// locale's names to try for the localized Name, best first ("ru_RU", "ru").
    DesktopEntries(const std::vector<std::filesystem::path>& data_dirs,
                   const std::vector<std::string>& languages);

    /// Reads the folders and the language from the environment: $XDG_DATA_HOME (or
    /// ~/.local/share), then $XDG_DATA_DIRS (or /usr/local/share:/usr/share), and
    /// $LANGUAGE / $LC_ALL / $LC_MESSAGES / $LANG.
    static DesktopEntries from_environment();

    /// The Name of the entry for a window of class `res_class` / `res_name` (the two
    /// parts of WM_CLASS): an entry whose StartupWMClass is one of them, else one whose
    /// id is one of them (ignoring case and, for reverse-DNS ids, all but the last part).
    std::optional<std::string> name_for(std::string_view res_class, std::string_view res_name) const;

private:
    void read_folder(const std::filesystem::path& folder, const std::vector<std::string>& languages);
    std::map<std::string, std::string> by_wm_class_;  // lower-cased StartupWMClass → Name
    std::map<std::string, std::string> by_id_;        // lower-cased id → Name
    std::map<std::string, std::string> by_id_tail_;   // lower-cased last part of an id → Name
};

/// The file name of the executable of process `pid`, from /proc; empty when unreadable.
std::optional<std::string> executable_name(pid_t pid, const std::filesystem::path& proc = "/proc");

}  // namespace zelvo::linux_host::capture
