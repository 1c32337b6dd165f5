/*
 * Implements header lookup, the synchronous settling of deferred answers, JSON and error bodies,
 * and the URL decoding that runs before routing. parse_target splits a request target at '?' and
 * runs percent_decode on the path and on each query key and value. The router reuses
 * percent_decode on single path segments.
 */
#include "http/message.h"

#include <nlohmann/json.hpp>

namespace zelvo::http {

std::string Request::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    // An absent header and an empty one both yield an empty string.
    return it == headers.end() ? std::string{} : it->second;
}

Response settle(Response response) {
    if (!response.deferred) return response;
    std::function<Response()> make;
    auto deferred = std::move(response.deferred);
    // The Finish passed in only records the maker. If deferred returns without calling it, make
    // stays empty and the answer is a 500.
    deferred([&make](std::function<Response()> m) { make = std::move(m); });
    if (!make) return error_response(500, "Внутренняя ошибка сервера");
    // Recurses because the made answer may itself be deferred.
    return settle(make());
}

Response json_response(int status, std::string body) {
    Response r;
    r.status = status;
    r.content_type = "application/json";
    r.body = std::move(body);
    return r;
}

Response error_response(int status, const std::string& message) {
    nlohmann::json j = {{"error", {{"message", message}}}};
    return json_response(status, j.dump());
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool percent_decode(const std::string& in, std::string& out, bool plus_is_space) {
    out.clear();
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // An escape needs two more characters: in "%4" at i = 0, 0 + 2 >= 2, so decoding
            // fails.
            if (i + 2 >= in.size()) return false;
            int hi = hex_value(in[i + 1]);
            int lo = hex_value(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // For example "%2F" gives 2 * 16 + 15 = 47, a '/'. This is why the router decodes
            // segments only after splitting.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return true;
}

bool parse_target(const std::string& target, std::string& path, std::map<std::string, std::string>& query,
                  std::string* raw_out) {
    auto qpos = target.find('?');
    std::string raw_path = target.substr(0, qpos);
    // Filled in before any check, so the caller gets the raw path even when parsing fails.
    if (raw_out) *raw_out = raw_path;
    if (raw_path.empty() || raw_path.front() != '/') return false;
    if (!percent_decode(raw_path, path, false)) return false;
    query.clear();
    if (qpos == std::string::npos) return true;
    std::string rest = target.substr(qpos + 1);
    std::size_t start = 0;
    // Empty parts from "a=1&&b=2" or a trailing '&' are skipped. A key without '=' gets an empty
    // value. With a repeated key the first one is kept, because map::emplace does not overwrite.
    while (start <= rest.size()) {
        auto amp = rest.find('&', start);
        std::string part = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!part.empty()) {
            auto eq = part.find('=');
            std::string key, value;
            if (!percent_decode(part.substr(0, eq), key, true)) return false;
            if (eq != std::string::npos && !percent_decode(part.substr(eq + 1), value, true)) return false;
            query.emplace(std::move(key), std::move(value));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return true;
}

}  // namespace zelvo::http
