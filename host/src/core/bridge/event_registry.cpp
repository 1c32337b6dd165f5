/*
 * Keeps the listeners of one document as (event, id) pairs in registration order, so `listeners`
 * can answer in that order. The stored document token decides whether a `listen` starts afresh and
 * whether an `unlisten` counts.
 */
#include "core/bridge/event_registry.h"

#include <algorithm>

namespace zelvo::core::bridge {

void EventRegistry::listen(std::string_view doc, std::string_view event, std::uint32_t id) {
    if (doc != doc_) {
        entries_.clear();
        doc_ = doc;
    }
    // Removing the id first keeps each id listed once. Listening again with a known id moves it to
    // the end, possibly under another event.
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
    entries_.push_back({std::string(event), id});
}

void EventRegistry::unlisten(std::string_view doc, std::uint32_t id) {
    // A token other than the stored one is a stale document, so the request is ignored.
    if (doc != doc_) return;
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

std::vector<std::uint32_t> EventRegistry::listeners(std::string_view event) const {
    std::vector<std::uint32_t> ids;
    for (const auto& e : entries_)
        if (e.event == event) ids.push_back(e.id);
    return ids;
}

}  // namespace zelvo::core::bridge
