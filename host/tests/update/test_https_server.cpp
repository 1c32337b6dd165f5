#include "update/test_https_server.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <stdexcept>

#include "update/minisign_fixture.h"

namespace zelvo::test {
namespace fs = std::filesystem;

TestCertificates make_test_certificates(const fs::path& dir) {
    TestCertificates c{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    auto q = [](const fs::path& p) { return "'" + p.string() + "'"; };
    // Uses P-256 EC keys, and `-nodes` writes the private keys without a passphrase.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    // The self-signed CA is valid for two days and marked as a CA that may sign certificates.
    run_or_throw(
        "openssl req -x509" + ec + " -keyout " + q(dir / "ca.key") + " -out " + q(c.ca_pem) +
        " -days 2 -subj '/CN=Zelvo Update Test CA'"
        " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
    run_or_throw("openssl req" + ec + " -keyout " + q(c.server_key) + " -out " + q(dir / "server.csr") +
                 " -subj '/CN=127.0.0.1'");
    write_file(dir / "server.ext",
               "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
    // `-CAcreateserial` writes a serial-number file beside ca.pem in the same folder.
    run_or_throw("openssl x509 -req -in " + q(dir / "server.csr") + " -CA " + q(c.ca_pem) + " -CAkey " +
                 q(dir / "ca.key") + " -CAcreateserial -days 2 -out " + q(c.server_pem) + " -extfile " +
                 q(dir / "server.ext"));
    return c;
}

TestHttpsServer::TestHttpsServer(const TestCertificates& certificates) {
    QFile key_file(QString::fromStdString(certificates.server_key.string()));
    if (!key_file.open(QIODevice::ReadOnly)) throw std::runtime_error("server key missing");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(
        QSslCertificate::fromPath(QString::fromStdString(certificates.server_pem.string())));
    // `QSsl::Ec` matches the EC key made by `make_test_certificates`.
    tls.setPrivateKey(QSslKey(&key_file, QSsl::Ec));
    server_.setSslConfiguration(tls);
    // The loop drains every queued connection, since one signal can stand for several.
    QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
        while (auto* socket = server_.nextPendingConnection()) serve(socket);
    });
    // Port 0 lets the system choose a free port, which `url` and `plain_url` read back with
    // `serverPort`.
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on 127.0.0.1");
}

std::string TestHttpsServer::url(const char* path) const {
    return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

std::string TestHttpsServer::plain_url(const char* path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
}

void TestHttpsServer::serve(QTcpSocket* socket) {
    // The socket is freed once it disconnects.
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The shared buffer collects bytes across readyRead calls, because a request's headers may
    // arrive in pieces.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        auto end = buffer->indexOf("\r\n\r\n");
        // Work starts only once the blank line ending the headers is present. Any request body is
        // ignored.
        if (end < 0) return;
        auto lines = buffer->left(end).split('\n');
        RecordedRequest request;
        // "GET /path HTTP/1.1" splits into method, path and version. `value(1)` gives an empty
        // path if the line is short.
        auto first = lines.value(0).trimmed().split(' ');
        request.path = first.value(1);
        for (const auto& line : lines) {
            auto colon = line.indexOf(':');
            // The header name is compared case-insensitively, and only the last Accept line is
            // kept.
            if (colon > 0 && line.left(colon).trimmed().toLower() == "accept")
                request.accept = line.mid(colon + 1).trimmed();
        }
        requests_.push_back(request);

        // Paths with no registered answer get 404 "not found".
        TestAnswer a = answers_.value(request.path, TestAnswer{404, "not found"});
        // A stalled answer is still recorded, but nothing is sent and the connection stays open,
        // leaving the client waiting.
        if (a.stall) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Test\r\nConnection: close\r\n";
        // A 204 has no body, so neither Content-Length nor a body is written.
        if (a.status != 204) head += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
        socket->write(head + "\r\n");
        if (a.status != 204) socket->write(a.body);
        // `disconnectFromHost` closes only after pending writes are sent, which matches the
        // `Connection: close` header above.
        socket->disconnectFromHost();
    });
}

}  // namespace zelvo::test
