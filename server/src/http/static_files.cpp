#include "http/static_files.h"

#include <array>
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

bool has_dot_segment(const std::string& path) {
    std::size_t start = 0;
    while (start < path.size()) {
        auto slash = path.find('/', start);
        auto seg = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg == "." || seg == "..") return true;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return false;
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}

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
    if (root_.empty()) return std::nullopt;
    std::error_code ec;
    auto full = root_ / relative;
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

std::optional<Response> StaticFiles::serve(const std::string& path) const {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    if (path.rfind("/api/", 0) == 0 || path == "/api" || path == "/ws") return std::nullopt;
    // Never step outside the folder, whatever the path says.
    if (has_dot_segment(path) || path.find('\\') != std::string::npos) return std::nullopt;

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
