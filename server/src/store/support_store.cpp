// Support tickets and their messages.
#include "store/clock.h"
#include "store/store.h"

namespace zelvo::store {

// Each field is read with at() and get<std::string>(), so a missing key or a non-string value
// throws. The "message" field is read only after the ticket row has been inserted. A new ticket
// starts as 'open', with the opening text as its first message.
void Store::create_ticket(const std::string& token, const json& f, std::int64_t now) {
    Transaction tx(db_);
    db_.prepare(
           "INSERT INTO support_tickets (public_token, email, name, category, subject, status, created_at) "
           "VALUES (?, ?, ?, ?, ?, 'open', ?)")
        .bind(token, f.at("email").get<std::string>(), f.at("name").get<std::string>(),
              f.at("category").get<std::string>(), f.at("subject").get<std::string>(), iso_time(now))
        .run();
    Id id = db_.last_insert_id();
    db_.prepare(
           "INSERT INTO support_messages (ticket_id, author_kind, body, created_at) VALUES (?, 'user', ?, ?)")
        .bind(id, f.at("message").get<std::string>(), iso_time(now))
        .run();
    tx.commit();
}

// Looks the ticket up by its public token, not its id. The messages come in insertion order. The
// internal id is used only to fetch them and never appears in the view.
std::optional<json> Store::ticket_view(const std::string& token) {
    auto s = db_.prepare("SELECT id, status, subject FROM support_tickets WHERE public_token = ?");
    s.bind(token);
    if (!s.step()) return std::nullopt;
    Id id = s.integer(0);
    json view = {{"ticket", {{"public_token", token}, {"status", s.text(1)}, {"subject", s.text(2)}}},
                 {"messages", json::array()}};
    auto m =
        db_.prepare("SELECT id, author_kind, body FROM support_messages WHERE ticket_id = ? ORDER BY id");
    m.bind(id);
    while (m.step())
        view["messages"].push_back(
            {{"id", id_text(m.integer(0))}, {"author_kind", m.text(1)}, {"body", m.text(2)}});
    return view;
}

// An unknown token returns false before anything is written. Any author_kind other than "staff"
// sets the status back to "open". The message and the status change are committed together.
bool Store::add_ticket_message(const std::string& token, const std::string& author_kind,
                               const std::string& body, std::int64_t now) {
    auto s = db_.prepare("SELECT id FROM support_tickets WHERE public_token = ?");
    s.bind(token);
    if (!s.step()) return false;
    Id id = s.integer(0);
    Transaction tx(db_);
    db_.prepare("INSERT INTO support_messages (ticket_id, author_kind, body, created_at) VALUES (?, ?, ?, ?)")
        .bind(id, author_kind, body, iso_time(now))
        .run();
    // A staff reply answers the ticket; a user's reply puts it back in the queue.
    db_.prepare("UPDATE support_tickets SET status = ? WHERE id = ?")
        .bind(author_kind == "staff" ? "answered" : "open", id)
        .run();
    tx.commit();
    return true;
}

}  // namespace zelvo::store
