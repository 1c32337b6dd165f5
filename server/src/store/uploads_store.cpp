// Uploaded files: what was sent under each random name.
#include "store/clock.h"
#include "store/store.h"

namespace zelvo::store {

// Stores only the upload's description under its name. The file bytes are kept elsewhere.
void Store::add_upload(const Upload& u, Id owner, std::int64_t now) {
    db_.prepare(
           "INSERT INTO uploads (name, owner_id, file_name, content_type, size_bytes, created_at) "
           "VALUES (?, ?, ?, ?, ?, ?)")
        .bind(u.name, owner, u.file_name, u.content_type, u.size_bytes, iso_time(now))
        .run();
}

// Returns nullopt for an unknown name. Otherwise the requested name is returned together with the
// stored fields.
std::optional<Upload> Store::upload(const std::string& name) {
    auto s = db_.prepare("SELECT file_name, content_type, size_bytes FROM uploads WHERE name = ?");
    s.bind(name);
    if (!s.step()) return std::nullopt;
    return Upload{name, s.text(0), s.text(1), s.integer(2)};
}

}  // namespace zelvo::store
