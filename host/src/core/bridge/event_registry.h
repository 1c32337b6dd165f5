#pragma once
// Which listeners of the current document want which host event.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::core::bridge {

class EventRegistry {
public:
    /// Adds listener `id` of document `doc` for `event`. A new document token means the
    /// page was reloaded: every listener of the old document is dropped first.
    void listen(std::string_view doc, std::string_view event, std::uint32_t id);

    /// Removes listener `id`; requests of an older document change nothing.
    void unlisten(std::string_view doc, std::uint32_t id);

    /// The listeners of `event`, in the order they were registered.
    [[nodiscard]] std::vector<std::uint32_t> listeners(std::string_view event) const;

private:
    struct Entry {
        std::string event;
        std::uint32_t id;
    };
    std::string doc_;
    std::vector<Entry> entries_;
};

}  // namespace zelvo::core::bridge
