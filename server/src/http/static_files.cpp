/*
 * Serves the built web interface from a folder, plus three built-in documents. The constructor
 * resolves the folder and starts pack_all on a background thread, which fills packed_ with brotli
 * and gzip copies of text files. Request threads read packed_ under mutex_, and the destructor
 * sets stopping_ and joins the thread. serve screens the path, then tries a file, then a built-in
 * document, and finally falls back to index.html. read_file uses a packed copy only while the
 * file's time and size still match it.
 */
#include "http/static_files.h"

#include <brotli/encode.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string_view>

namespace zelvo::http {

namespace {

struct Document {
    std::string_view path;
    std::string_view title;
    std::string_view text;
};

// Short account documents the registration form links to.
constexpr std::array<Document, 3> kDocuments{{
    {"/terms.html", "Пользовательское соглашение",
     "Зельво — сервис для общения. Пользуясь им, вы соглашаетесь соблюдать правила сервиса "
     "и законы своей страны."},
    {"/privacy.html", "Политика приватности",
     "Мы храним только то, что нужно для работы сервиса: адрес почты, профиль и ваши "
     "сообщения. Мы не продаём данные третьим лицам."},
    {"/rules.html", "Правила сервиса",
     "Уважайте собеседников, не рассылайте спам и не публикуйте чужие личные данные."},
}};

// Title and text go into the HTML as they are, so they must stay plain text with no markup
// characters.
std::string document_page(const Document& doc) {
    std::ostringstream out;
    out << "<!doctype html><html lang=\"ru\"><head><meta charset=\"utf-8\"><title>" << doc.title
        << " — Зельво</title></head><body style=\"font-family:sans-serif;max-width:680px;"
           "margin:40px auto;line-height:1.5\"><h1>"
        << doc.title << "</h1><p>" << doc.text << "</p></body></html>";
    return out.str();
}

/// True when the path may name something inside the folder: no empty segment (except a
/// trailing slash, which only the page fallback answers), no "." or "..", no backslash or
/// NUL, and no separator that arrived percent-encoded.
bool plain_path(const std::string& path, const std::string& raw) {
    if (path.empty() || path.front() != '/') return false;
    if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
    // Encoded separators are caught in the raw path, case-insensitively, so "%2F" and "%2f" are
    // both refused before decoding could hide them.
    for (std::size_t i = 0; i + 2 < raw.size(); ++i)
        if (raw[i] == '%') {
            std::string hex{static_cast<char>(std::tolower(static_cast<unsigned char>(raw[i + 1]))),
                            static_cast<char>(std::tolower(static_cast<unsigned char>(raw[i + 2])))};
            if (hex == "2f" || hex == "5c" || hex == "00") return false;
        }
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto seg = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "." || seg == "..") return false;
        // "/a//b" fails at its empty middle segment. "/a/" passes, because the empty segment there
        // is the last one.
        if (seg.empty() && slash != std::string::npos) return false;  // "//" anywhere
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

/// `inner` lies within `outer` (both absolute and normalised), compared segment by segment.
bool inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    // Compares whole path components, so "/srv/www2/x" is not inside "/srv/www", as a
    // string-prefix test would claim. outer itself also counts as inside.
    auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end();
}

// Only text is worth compressing; fonts and pictures are compressed already.
bool compressible(const std::string& content_type) {
    return content_type.starts_with("text/") || content_type == "application/json" ||
           content_type == "image/svg+xml";
}

// What the packer takes on: the built interface is a few hundred kilobytes; anything far
// beyond that is not an interface build and is served as it is.
constexpr std::uintmax_t kMaxPackedFile = std::uintmax_t{16} << 20;
// Every visited entry counts toward this, directories included, so packing stops after 512 entries
// of any kind.
constexpr std::size_t kMaxPackedFiles = 512;

std::optional<std::string> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::string brotli(const std::string& in) {
    // The output is sized to the encoder's worst-case bound, and size then receives the real
    // length. An empty result means failure, and read_file skips empty copies.
    std::string out(BrotliEncoderMaxCompressedSize(in.size()), '\0');
    std::size_t size = out.size();
    // Quality 9 of 11: within a few per cent of the best, in a tenth of its time.
    if (out.empty() || !BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, in.size(),
                                              reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                                              reinterpret_cast<std::uint8_t*>(out.data())))
        return {};
    out.resize(size);
    return out;
}

std::string gzip(const std::string& in) {
    z_stream z{};
    // 15 window bits + 16: a gzip wrapper rather than a raw zlib one.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // With deflateBound's worst-case size, a single deflate with Z_FINISH should finish the
    // stream; any result other than Z_STREAM_END gives an empty string.
    std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {
    // With an empty root, or one that fails to resolve, real_root_ stays empty, no packer thread
    // starts and read_file serves nothing.
    if (root_.empty()) return;
    std::error_code ec;
    real_root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root_, ec), ec);
    if (ec) {
        real_root_.clear();
        return;
    }
    // Set before the thread starts, so wait_until_packed blocks until pack_all has run to its end.
    packing_done_ = false;
    packer_ = std::thread([this] { pack_all(); });
}

StaticFiles::~StaticFiles() {
    {
        // stopping_ is checked between files, so the destructor waits at most for the file being
        // packed.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    if (packer_.joinable()) packer_.join();
}

void StaticFiles::pack_all() {
    // Below the event loops' priority: serving goes on uncompressed meanwhile.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
    std::error_code ec;
    std::size_t seen = 0;
    for (std::filesystem::recursive_directory_iterator it(real_root_, ec), end; !ec && it != end;
         it.increment(ec)) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        if (++seen > kMaxPackedFiles) break;
        std::error_code fe;
        if (!it->is_regular_file(fe) || fe) continue;
        // Keyed by the canonical path string, the same key read_file looks up.
        auto full = std::filesystem::canonical(it->path(), fe);
        if (fe || !compressible(content_type_for(full.filename().string()))) continue;
        auto packed = std::make_shared<Packed>();
        packed->written = std::filesystem::last_write_time(full, fe);
        packed->size = std::filesystem::file_size(full, fe);
        if (fe || packed->size > kMaxPackedFile) continue;
        auto data = read_all(full);
        // Changed while it was read: it is packed when the service next starts.
        if (!data || data->size() != packed->size) continue;
        packed->brotli = brotli(*data);
        packed->gzip = gzip(*data);
        // Each file is published as soon as it is packed, so compressed answers start before the
        // whole folder is done.
        std::lock_guard lock(mutex_);
        packed_[full.string()] = std::move(packed);
    }
    std::lock_guard lock(mutex_);
    // Reached on a normal end, on stopping, on an iteration error or at the entry cap, so waiters
    // are always woken.
    packing_done_ = true;
    packed_cv_.notify_all();
}

void StaticFiles::wait_until_packed() const {
    std::unique_lock lock(mutex_);
    packed_cv_.wait(lock, [this] { return packing_done_; });
}

// The first item whose name matches decides. With "gzip;q=0, br", asking for "gzip" gives false
// and asking for "br" gives true. Names are compared with blanks removed and lower-cased, and "*"
// does not stand for a coding.
bool StaticFiles::accepts(const std::string& accept_encoding, const std::string& coding) {
    std::size_t start = 0;
    while (start <= accept_encoding.size()) {
        auto comma = accept_encoding.find(',', start);
        std::string item =
            accept_encoding.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Past the last item, start moves beyond the end and the loop stops.
        start = comma == std::string::npos ? accept_encoding.size() + 1 : comma + 1;
        std::string name, rest;
        auto semi = item.find(';');
        name = item.substr(0, semi);
        if (semi != std::string::npos) rest = item.substr(semi + 1);
        auto strip = [](std::string v) {
            v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == ' ' || c == '\t'; }),
                    v.end());
            for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return v;
        };
        if (strip(name) != coding) continue;
        rest = strip(rest);
        // "q=0", "q=0.0", "q=0.000": refused; any other weight accepts.
        if (rest.starts_with("q=")) {
            auto q = rest.substr(2);
            // "q=0", "q=00" and "q=0.000" count as zero; "q=0.5" and "q=1" do not.
            bool zero = !q.empty() && q[0] == '0' &&
                        std::all_of(q.begin() + 1, q.end(), [](char c) { return c == '.' || c == '0'; });
            return !zero;
        }
        return true;
    }
    return false;
}

std::string StaticFiles::content_type_for(const std::string& name) {
    auto dot = name.rfind('.');
    // Only the last extension counts and the match is case-sensitive: "app.min.js" is JavaScript,
    // while "logo.PNG" becomes octet-stream.
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "js" || ext == "mjs") return "text/javascript; charset=utf-8";
    if (ext == "css") return "text/css; charset=utf-8";
    if (ext == "json") return "application/json";
    if (ext == "png") return "image/png";
    if (ext == "svg") return "image/svg+xml";
    if (ext == "ico") return "image/x-icon";
    if (ext == "woff2") return "font/woff2";
    if (ext == "txt") return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

std::optional<Response> StaticFiles::read_file(const std::filesystem::path& relative,
                                               const std::string& accept_encoding) const {
    // An absolute path would replace real_root_ when joined with '/', so it is refused first.
    if (root_.empty() || real_root_.empty() || relative.is_absolute()) return std::nullopt;
    std::error_code ec;
    // Resolve links too: a link inside the folder must not lead outside it.
    auto full = std::filesystem::canonical(real_root_ / relative, ec);
    // canonical fails for a missing file, so that case also ends here as nullopt.
    if (ec || !inside(full, real_root_) || full == real_root_) return std::nullopt;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    Response r;
    r.content_type = content_type_for(full.filename().string());
    // Hashed assets never change; the page itself must be fetched fresh.
    bool hashed = relative.string().rfind("assets/", 0) == 0;
    r.headers.emplace_back("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
    if (compressible(r.content_type)) {
        r.headers.emplace_back("Vary", "Accept-Encoding");
        std::shared_ptr<const Packed> packed;
        {
            std::lock_guard lock(mutex_);
            auto it = packed_.find(full.string());
            if (it != packed_.end()) packed = it->second;
        }
        // Only a copy of the file as it is now: a rebuilt interface is served as built.
        if (packed && packed->written == std::filesystem::last_write_time(full, ec) && !ec &&
            packed->size == std::filesystem::file_size(full, ec) && !ec) {
            // brotli is tried before gzip, and an empty copy from a failed compression is skipped.
            for (auto [coding, body] : {std::pair{"br", &packed->brotli}, std::pair{"gzip", &packed->gzip}})
                if (!body->empty() && accepts(accept_encoding, coding)) {
                    r.body = *body;
                    r.headers.emplace_back("Content-Encoding", coding);
                    return r;
                }
        }
    }
    auto data = read_all(full);
    if (!data) return std::nullopt;
    r.body = std::move(*data);
    return r;
}

std::optional<Response> StaticFiles::serve(const std::string& path, const std::string& raw_path,
                                           const std::string& accept_encoding) const {
    // Never step outside the folder, whatever the path says: odd paths get no page at all.
    if (!plain_path(path, raw_path.empty() ? path : raw_path)) return std::nullopt;
    // API and WebSocket paths never fall back to the page.
    if (path.rfind("/api/", 0) == 0 || path == "/api" || path == "/ws") return std::nullopt;

    std::string relative = path.substr(1);
    // "/" and paths ending in '/' skip the file lookup and go on to the documents and the page.
    if (!relative.empty() && relative.back() != '/')
        if (auto file = read_file(relative, accept_encoding)) return file;
    // Checked after the file lookup, so a "terms.html" in the folder is served in place of the
    // built-in text.
    for (const auto& doc : kDocuments)
        if (path == doc.path) {
            Response r;
            r.content_type = "text/html; charset=utf-8";
            r.body = document_page(doc);
            return r;
        }
    // Any other plain path, including one naming a missing file such as "/channels/5", gets
    // index.html.
    if (auto index = read_file("index.html", accept_encoding)) return index;
    return std::nullopt;
}

}  // namespace zelvo::http
