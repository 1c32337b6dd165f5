#include "http/static_files.h"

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
        if (seg.empty() && slash != std::string::npos) return false;  // "//" anywhere
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

/// `inner` lies within `outer` (both absolute and normalised), compared segment by segment.
bool inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto mismatch = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return mismatch.first == outer.end();
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {
    if (root_.empty()) return;
    std::error_code ec;
    real_root_ = std::filesystem::weakly_canonical(std::filesystem::absolute(root_, ec), ec);
    if (ec) real_root_.clear();
}

std::string StaticFiles::content_type_for(const std::string& name) {
    auto dot = name.rfind('.');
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

std::optional<Response> StaticFiles::read_file(const std::filesystem::path& relative) const {
    if (root_.empty() || real_root_.empty() || relative.is_absolute()) return std::nullopt;
    std::error_code ec;
    // Resolve links too: a link inside the folder must not lead outside it.
    auto full = std::filesystem::canonical(real_root_ / relative, ec);
    if (ec || !inside(full, real_root_) || full == real_root_) return std::nullopt;
    if (!std::filesystem::is_regular_file(full, ec)) return std::nullopt;
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream data;
    data << in.rdbuf();
    Response r;
    r.content_type = content_type_for(full.filename().string());
    r.body = data.str();
    // Hashed assets never change; the page itself must be fetched fresh.
    bool hashed = relative.string().rfind("assets/", 0) == 0;
    r.headers.emplace_back("Cache-Control", hashed ? "public, max-age=31536000, immutable" : "no-cache");
    return r;
}

std::optional<Response> StaticFiles::serve(const std::string& path, const std::string& raw_path) const {
    // Never step outside the folder, whatever the path says: odd paths get no page at all.
    if (!plain_path(path, raw_path.empty() ? path : raw_path)) return std::nullopt;
    if (path.rfind("/api/", 0) == 0 || path == "/api" || path == "/ws") return std::nullopt;

    std::string relative = path.substr(1);
    if (!relative.empty() && relative.back() != '/')
        if (auto file = read_file(relative)) return file;
    for (const auto& doc : kDocuments)
        if (path == doc.path) {
            Response r;
            r.content_type = "text/html; charset=utf-8";
            r.body = document_page(doc);
            return r;
        }
    if (auto index = read_file("index.html")) return index;
    return std::nullopt;
}

}  // namespace zelvo::http
