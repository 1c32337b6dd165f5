// Uploaded files. Anyone signed in may upload; the answer's address is the only key to
// the file (a random name of 192 bits), because pictures and players in the client load
// it without a token. Files are served so that none of them can act as a page of the
// service: no type sniffing, no scripts, and only media shown in place.
#include "handlers/routes.h"
#include "log.h"

namespace zelvo::handlers {

namespace {

constexpr std::size_t kNameBytes = 24;  // 192 random bits, 32 characters
constexpr std::size_t kMaxFileNameChars = 255;
constexpr const char* kOctetStream = "application/octet-stream";

std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool token_char(char c) {
    return ascii_alnum(c) || std::string_view("!#$&^_.+-").find(c) != std::string_view::npos;
}

/// The media type's essence ("type/subtype", lower case); anything malformed, or no type
/// at all, is kept as plain bytes. Parameters are dropped: nothing here reads them.
std::string media_type(const std::string& header) {
    std::string essence = lower(trim(header.substr(0, header.find(';'))));
    auto slash = essence.find('/');
    if (essence.size() > 127 || slash == std::string::npos || slash == 0 || slash + 1 == essence.size())
        return kOctetStream;
    for (std::size_t i = 0; i < essence.size(); ++i)
        if (i != slash && !token_char(essence[i])) return kOctetStream;
    return essence;
}

bool valid_utf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        std::uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

/// The original file name from the percent-encoded header. The name is only ever shown
/// and offered for saving, never used as a path; separators and control characters
/// still become '_' so that no client is tempted to read folders into it.
std::string file_name_of(const Call& c) {
    auto header = c.request.header("x-file-name");
    if (header.empty()) fail(400, "Не указано имя файла (заголовок X-File-Name)");
    std::string decoded;
    if (!http::percent_decode(header, decoded, false) || !valid_utf8(decoded))
        fail(400, "Некорректное имя файла");
    for (auto& ch : decoded) {
        auto u = static_cast<unsigned char>(ch);
        if (u < 0x20 || u == 0x7F || ch == '/' || ch == '\\') ch = '_';
    }
    auto name = trim(decoded);
    if (name.empty()) fail(400, "Некорректное имя файла");
    if (char_count(name) > kMaxFileNameChars) fail(400, "Имя файла длиннее 255 символов");
    return name;
}

bool shown_in_place(const std::string& type) {
    for (const char* prefix : {"image/", "video/", "audio/"})
        if (type.rfind(prefix, 0) == 0) return true;
    return false;
}

/// `inline` or `attachment` with the name twice: an ASCII stand-in for old readers and
/// the exact UTF-8 name, percent-encoded.
std::string disposition(const std::string& type, const std::string& name) {
    std::string ascii, exact;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : name) {
        auto u = static_cast<unsigned char>(ch);
        if (u >= 0x80) {
            if ((u & 0xC0) != 0x80) ascii.push_back('_');  // one stand-in per character
        } else if (u < 0x20 || u == 0x7F || ch == '"' || ch == '\\' || ch == '%') {
            ascii.push_back('_');
        } else {
            ascii.push_back(ch);
        }
        if (ascii_alnum(ch) || std::string_view("!#$&+-.^_`|~").find(ch) != std::string_view::npos) {
            exact.push_back(ch);
        } else {
            exact.push_back('%');
            exact.push_back(kHex[u >> 4]);
            exact.push_back(kHex[u & 0xF]);
        }
    }
    return std::string(shown_in_place(type) ? "inline" : "attachment") + "; filename=\"" + ascii +
           "\"; filename*=UTF-8''" + exact;
}

std::string mib_text(std::int64_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " МБ";
    return std::to_string((bytes + 1023) >> 10) + " КБ";
}

}  // namespace

std::string upload_too_large_message(std::int64_t limit) {
    return "Файл слишком большой: можно загрузить не больше " + mib_text(limit);
}

http::Policy http_policy(const Config& config) {
    static const std::string kUploads = "/api/v1/uploads";
    std::int64_t upload_limit = config.upload_limit;
    http::Policy p;
    p.body_limit = [upload_limit](const std::string& path) -> std::uint64_t {
        return path == kUploads ? static_cast<std::uint64_t>(upload_limit) : kJsonBodyLimit;
    };
    p.too_large_message = [upload_limit](const std::string& path) {
        return path == kUploads ? upload_too_large_message(upload_limit)
                                : std::string("Слишком большой запрос");
    };
    p.log_path = [](const std::string& path) {
        // A file's name and a ticket's token are the only keys to them: never logged.
        for (const std::string& prefix : {kUploads + "/", std::string("/api/v1/support/tickets/")})
            if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size()) {
                auto rest = path.find('/', prefix.size());
                return prefix + "***" + (rest == std::string::npos ? "" : path.substr(rest));
            }
        return path;
    };
    return p;
}

void add_upload_routes(http::Router& router, Context& ctx) {
    route(
        router, ctx, "POST", "/uploads", Auth::bearer,
        [&ctx](Call& c) {
            const std::string& bytes = c.request.body;
            if (static_cast<std::int64_t>(bytes.size()) > ctx.config.upload_limit)
                fail(413, upload_too_large_message(ctx.config.upload_limit));
            store::Upload upload{auth::random_token(kNameBytes), file_name_of(c),
                                 media_type(c.request.header("content-type")),
                                 static_cast<std::int64_t>(bytes.size())};
            try {
                ctx.files.write(upload.name, bytes);
            } catch (const std::exception& e) {
                log_event("upload_failed", {{"error", e.what()}});
                fail(500, "Не удалось сохранить файл");
            }
            try {
                ctx.store.add_upload(upload, c.user, ctx.now_ms());
            } catch (...) {
                ctx.files.remove(upload.name);
                throw;
            }
            auto res = ok({{"storage_url", "/api/v1/uploads/" + upload.name},
                           {"file_name", upload.file_name},
                           {"content_type", upload.content_type},
                           {"size_bytes", upload.size_bytes}});
            res.status = 201;
            return res;
        },
        Body::bytes);

    route(router, ctx, "GET", "/uploads/{name}", Auth::none, [&ctx](Call& c) {
        const auto& name = c.param("name");
        auto upload = store::FileStore::valid_name(name) ? ctx.store.upload(name) : std::nullopt;
        auto bytes = upload ? ctx.files.read(name) : std::nullopt;
        if (!bytes) fail(404, "Файл не найден");
        http::Response res;
        res.status = 200;
        res.content_type = upload->content_type;
        res.body = std::move(*bytes);
        res.headers = {
            {"Content-Disposition", disposition(upload->content_type, upload->file_name)},
            {"X-Content-Type-Options", "nosniff"},
            // Opened directly, an uploaded page or SVG stays inert and origin-less.
            {"Content-Security-Policy",
             "default-src 'none'; img-src 'self'; media-src 'self'; "
             "style-src 'unsafe-inline'; sandbox"},
            // The content under a name never changes; the name is private to those given it.
            {"Cache-Control", "private, max-age=31536000, immutable"},
        };
        return res;
    });
}

}  // namespace zelvo::handlers
