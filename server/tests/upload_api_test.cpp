// Uploaded files: who may upload, what is refused, how names and types come back, that
// the bytes outlive a restart, and the size limit over a real socket.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <set>
#include <thread>

#include "api_fixture.h"
#include "handlers/routes.h"
#include "http/static_files.h"
#include "net/server.h"

namespace zelvo::testing {
namespace {

namespace fs = std::filesystem;

// The explicit length 16 keeps the zero bytes in the head, at which a plain string-literal
// constructor would stop; 300 filler bytes follow.
const std::string kPicture = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(300, '\x7f');

// Adds helpers that send uploads and fetches as raw header maps and bodies straight into the app's
// router.
class UploadApi : public ApiTest {
public:
    UploadApi() = default;
    // Lets the restart test choose the database and data folder.
    UploadApi(const std::string& db, handlers::Config config) : ApiTest(db, std::move(config)) {}

    /// A request with raw headers and body, answered by the router as the network layer would.
    http::Response send(const std::string& method, const std::string& target, std::string body,
                        std::map<std::string, std::string> headers) {
        http::Request r;
        r.method = method;
        // parse_target also keeps the undecoded path in raw_path, as the network layer would.
        EXPECT_TRUE(http::parse_target(target, r.path, r.query, &r.raw_path)) << target;
        r.headers = std::move(headers);
        r.body = std::move(body);
        return app->router().handle(r);
    }

    http::Response upload(const std::string& token, std::string bytes, const std::string& type,
                          const std::string& encoded_name) {
        std::map<std::string, std::string> headers{{"content-type", type}, {"x-file-name", encoded_name}};
        // An empty token sends no Authorization header at all.
        if (!token.empty()) headers["authorization"] = "Bearer " + token;
        return send("POST", "/api/v1/uploads", std::move(bytes), headers);
    }

    /// The upload's address from a 201 answer.
    static std::string address(const http::Response& r) {
        // Any status other than 201 is reported, with the body as the error text.
        EXPECT_EQ(r.status, 201) << r.body;
        return json::parse(r.body).at("storage_url");
    }

    // Without a token the fetch is anonymous, which uploads allow.
    http::Response fetch(const std::string& address, const std::string& token = {}) {
        std::map<std::string, std::string> headers;
        if (!token.empty()) headers["authorization"] = "Bearer " + token;
        return send("GET", address, "", headers);
    }
};

std::string header(const http::Response& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
        if (n == name) return v;
    return {};
}

// Reads error.message from a JSON error answer; nlohmann's parse throws if the body is not JSON.
std::string message_of(const http::Response& r) { return json::parse(r.body)["error"]["message"]; }

TEST_F(UploadApi, AnotherMemberAndAPictureWithoutTokenGetTheSameBytes) {
    auto anna = signup("anna");
    auto boris = signup("boris");
    auto [server, channel] = make_server(anna);
    join(boris, server, anna);

    // The file name travels percent-encoded in x-file-name and is stored decoded.
    auto answer = upload(anna.access, kPicture, "image/png", "%D1%84%D0%BE%D1%82%D0%BE%201.png");
    auto url = address(answer);
    EXPECT_EQ(json::parse(answer.body)["file_name"], "фото 1.png");
    EXPECT_EQ(json::parse(answer.body)["size_bytes"], kPicture.size());
    // rfind with position 0 tests whether the address starts with the uploads prefix.
    ASSERT_EQ(url.rfind("/api/v1/uploads/", 0), 0u) << url;
    EXPECT_GE(url.size() - std::string("/api/v1/uploads/").size(), 32u);  // 192 random bits

    // Boris as a member and a caller with no token both receive the same bytes and headers.
    for (const auto& token : {boris.access, std::string()}) {
        auto file = fetch(url, token);
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(file.body, kPicture);
        EXPECT_EQ(file.content_type, "image/png");
        // In the quoted fallback each non-ASCII character becomes an underscore, four for the four
        // Cyrillic letters, while filename* keeps the exact UTF-8 name encoded.
        EXPECT_EQ(header(file, "Content-Disposition"),
                  "inline; filename=\"____ 1.png\"; filename*=UTF-8''%D1%84%D0%BE%D1%82%D0%BE%201.png");
        EXPECT_EQ(header(file, "X-Content-Type-Options"), "nosniff");
        EXPECT_NE(header(file, "Content-Security-Policy").find("sandbox"), std::string::npos);
    }

    // The client sends the address resolved against the service; the message keeps it.
    std::string absolute = "http://127.0.0.1:8787" + url;
    // The attachment names the upload by its absolute URL, and the stored message keeps that text
    // unchanged.
    auto sent = call("POST", "/api/v1/channels/" + channel + "/messages",
                     {{"content", ""},
                      {"client_nonce", "n-1"},
                      {"reply_to_message_id", nullptr},
                      {"attachments",
                       {{{"file_name", "фото 1.png"},
                         {"content_type", "image/png"},
                         {"size_bytes", kPicture.size()},
                         {"storage_url", absolute},
                         {"kind", "image"}}}}},
                     anna.access);
    ASSERT_EQ(sent.status, 200) << sent.body;
    auto seen = get("/api/v1/channels/" + channel + "/messages", boris.access);
    EXPECT_EQ(seen.body[0]["attachments"][0]["storage_url"], absolute);
}

TEST_F(UploadApi, RefusalsCarryAStatusAndAText) {
    auto anna = signup("anna");
    struct Case {
        std::string what, token, name, body;
        int status;
        std::string message_part;
    };
    // 256 characters, one past the 255 the message names.
    const std::string too_long(256, 'x');
    // Each refusal is checked for its status and for a fragment of its Russian message; the
    // oversize body is (8 << 20) + 1 bytes, one past 8 MiB.
    const std::vector<Case> cases = {
        {"no token", "", "a.txt", "x", 401, "авторизация"},
        {"bad token", "not-a-token", "a.txt", "x", 401, "Сессия"},
        {"over the limit", anna.access, "a.bin", std::string((8 << 20) + 1, 'x'), 413, "8 МБ"},
        {"no name", anna.access, "", "x", 400, "имя файла"},
        {"bad escape", anna.access, "a%zz.txt", "x", 400, "имя файла"},
        {"not UTF-8", anna.access, "a%FF.txt", "x", 400, "имя файла"},
        {"only spaces", anna.access, "%20%20", "x", 400, "имя файла"},
        {"256 characters", anna.access, too_long, "x", 400, "255"},
    };
    for (const auto& c : cases) {
        auto r = upload(c.token, c.body, "text/plain", c.name);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_NE(message_of(r).find(c.message_part), std::string::npos) << c.what << ": " << message_of(r);
    }
    // No refused upload may leave a file in the upload folder.
    EXPECT_TRUE(fs::is_empty(app->files().folder())) << "a refused upload left a file";
}

TEST_F(UploadApi, EmptyFileIsKeptLikeAnyOther) {
    auto anna = signup("anna");
    // An empty body with an empty type is kept and served back as application/octet-stream.
    auto url = address(upload(anna.access, "", "", "empty.txt"));
    auto file = fetch(url);
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, "");
    EXPECT_EQ(file.content_type, "application/octet-stream");
}

TEST_F(UploadApi, NamesAndTypesAreServedSafely) {
    auto anna = signup("anna");
    struct Case {
        std::string encoded_name, type;
        std::string stored_name, served_type, disposition;
    };
    // Slashes, backslashes, CR and LF in a name become underscores in the stored name; quotes and
    // percent signs are kept there and replaced only in the quoted header fallback. HTML goes out
    // as an attachment, SVG and video inline, a type is lowercased with its parameters dropped,
    // and an unparsable type becomes application/octet-stream.
    const std::vector<Case> cases = {
        {"..%2F..%2Fetc%2Fpasswd", "text/plain", ".._.._etc_passwd", "text/plain",
         "attachment; filename=\".._.._etc_passwd\"; filename*=UTF-8''.._.._etc_passwd"},
        {"a%5Cb.txt", "text/plain", "a_b.txt", "text/plain",
         "attachment; filename=\"a_b.txt\"; filename*=UTF-8''a_b.txt"},
        {"x%0D%0ASet-Cookie%3A%20s%3D1.txt", "text/plain", "x__Set-Cookie: s=1.txt", "text/plain",
         "attachment; filename=\"x__Set-Cookie: s=1.txt\"; filename*=UTF-8''x__Set-Cookie%3A%20s%3D1.txt"},
        {"say%22hi%22%20100%25.txt", "text/plain", "say\"hi\" 100%.txt", "text/plain",
         "attachment; filename=\"say_hi_ 100_.txt\"; filename*=UTF-8''say%22hi%22%20100%25.txt"},
        {"page.html", "text/html", "page.html", "text/html",
         "attachment; filename=\"page.html\"; filename*=UTF-8''page.html"},
        {"pic.svg", "image/svg+xml", "pic.svg", "image/svg+xml",
         "inline; filename=\"pic.svg\"; filename*=UTF-8''pic.svg"},
        {"clip.webm", "Video/WebM; codecs=vp9", "clip.webm", "video/webm",
         "inline; filename=\"clip.webm\"; filename*=UTF-8''clip.webm"},
        {"noise", "not a type", "noise", "application/octet-stream",
         "attachment; filename=\"noise\"; filename*=UTF-8''noise"},
    };
    std::set<std::string> names;
    for (const auto& c : cases) {
        // Every case uploads the same script-like body, so only the type and name decide how it is
        // served.
        auto answer = upload(anna.access, "<svg onload=alert(1)>", c.type, c.encoded_name);
        auto url = address(answer);
        // The last segment of the address is the file's name on disk.
        names.insert(url.substr(url.rfind('/') + 1));
        EXPECT_EQ(json::parse(answer.body)["file_name"], c.stored_name) << c.encoded_name;
        auto file = fetch(url);
        EXPECT_EQ(file.content_type, c.served_type) << c.encoded_name;
        EXPECT_EQ(header(file, "Content-Disposition"), c.disposition) << c.encoded_name;
        // Opened on its own, nothing uploaded may run script in the service's origin.
        EXPECT_EQ(header(file, "Content-Security-Policy").rfind("default-src 'none'", 0), 0u);
    }
    // On disk only the random names exist, one file each, nothing outside the folder.
    std::set<std::string> on_disk;
    // The folder must hold exactly the names from the addresses: one file per upload, none named
    // after the client's name.
    for (const auto& entry : fs::directory_iterator(app->files().folder()))
        on_disk.insert(entry.path().filename().string());
    EXPECT_EQ(on_disk, names);
}

TEST_F(UploadApi, UnknownOrMalformedNamesAreNotFound) {
    auto anna = signup("anna");
    address(upload(anna.access, "x", "text/plain", "a.txt"));
    // A well-formed but unknown name, a too-short one, and encoded traversal and dot names all get
    // the same 404 message.
    for (const std::string target :
         {"/api/v1/uploads/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "/api/v1/uploads/short",
          "/api/v1/uploads/..%2F..%2Fzelvo.sqlite3", "/api/v1/uploads/%2E%2E"}) {
        auto r = fetch(target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(message_of(r), "Файл не найден") << target;
    }
}

TEST(UploadRestart, TheFileOutlivesTheServiceWithTheSameDataFolder) {
    // The fixture is derived here so it can be built directly; gtest's TestBody is pure virtual
    // and must be given a body.
    struct Instance : UploadApi {
        explicit Instance(const handlers::Config& config)
            : UploadApi(database_path(config.data_dir), config) {}
        void TestBody() override {}
    };
    TempDir dir;
    handlers::Config config;
    config.data_dir = dir.path.string();
    std::string url;
    {
        // The first instance is destroyed at the end of this block, before the second opens the
        // same data folder.
        Instance first(config);
        url = UploadApi::address(first.upload(first.signup("anna").access, kPicture, "image/png", "p.png"));
        // Uploads are stored under the data folder's uploads directory by their random name.
        EXPECT_TRUE(fs::exists(dir.path / "uploads" / url.substr(url.rfind('/') + 1)));
    }
    Instance second(config);
    auto file = second.fetch(url);
    ASSERT_EQ(file.status, 200);
    EXPECT_EQ(file.body, kPicture);
    EXPECT_EQ(file.content_type, "image/png");
}

// --- over a real socket: the session's body limit answers 413 instead of dropping the line

std::string exchange(std::uint16_t port, const std::string& head, const std::string& body) {
    // Connects to the loopback address, sends the whole request, half-closes and reads until the
    // server closes; an empty string means the connection failed.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return {};
    }
    std::string request = head + body;
    for (std::size_t sent = 0; sent < request.size();) {
        // MSG_NOSIGNAL keeps a server that closes early from raising SIGPIPE; the write loop
        // simply stops.
        auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// Runs a real network server in front of the app's router with a 64 KiB body limit.
class UploadSocket : public UploadApi {
public:
    static constexpr std::uint64_t kLimit = 64 * 1024;

    UploadSocket() {
        // The app's own limit is set to the same value so the handler's 413 text names 64 KiB.
        app->context().config.upload_limit = kLimit;
        // Port 0 lets the system choose a free port, which post reads back through server->port().
        server = std::make_unique<net::Server>(net::ServerConfig{"127.0.0.1", 0, kLimit, app->http_policy()},
                                               app->router(), files);
        server->start();
        loop = std::thread([this] { server->run(false); });
    }
    // The server must stop before the thread is joined, or run would never return.
    ~UploadSocket() override {
        server->stop();
        loop.join();
    }

    // The declared Content-Length may differ from the bytes actually sent.
    std::string post(const std::string& token, std::size_t declared, const std::string& body) {
        return exchange(server->port(),
                        "POST /api/v1/uploads HTTP/1.1\r\nHost: x\r\nOrigin: zelvo://localhost\r\n"
                        "Authorization: Bearer " +
                            token + "\r\nContent-Type: text/plain\r\nX-File-Name: a.txt\r\nContent-Length: " +
                            std::to_string(declared) + "\r\nConnection: close\r\n\r\n",
                        body);
    }

    // Declared before server, so it is built before the constructor body hands it to the server.
    http::StaticFiles files{fs::path{}};
    std::unique_ptr<net::Server> server;
    std::thread loop;
};

TEST_F(UploadSocket, OverTheLimitIsAnsweredWith413AndTheServiceText) {
    auto anna = signup("anna");
    struct Case {
        std::string what;
        std::size_t declared;
        std::string body;
        int status;
    };
    // Exactly the limit is accepted; one byte over is refused; a gigabyte announced with only 1000
    // bytes sent is refused too.
    const std::vector<Case> cases = {
        {"at the limit", kLimit, std::string(kLimit, 'a'), 201},
        {"one byte over, all sent", kLimit + 1, std::string(kLimit + 1, 'a'), 413},
        {"a gigabyte announced, little sent", std::size_t{1} << 30, std::string(1000, 'a'), 413},
    };
    for (const auto& c : cases) {
        auto reply = post(anna.access, c.declared, c.body);
        // The status line must be the first thing in the reply.
        ASSERT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << c.what << "\n" << reply;
        // The application's page reads the refusal too.
        EXPECT_NE(reply.find("Access-Control-Allow-Origin: zelvo://localhost"), std::string::npos) << c.what;
        if (c.status == 413) {
            // The JSON body starts right after the blank line that ends the headers.
            auto body = json::parse(reply.substr(reply.find("\r\n\r\n") + 4));
            EXPECT_EQ(body["error"]["message"], handlers::upload_too_large_message(kLimit));
            EXPECT_NE(body["error"]["message"].get<std::string>().find("64 КБ"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace zelvo::testing
