#pragma once
// A small HTTPS/1.1 server on 127.0.0.1 for the update tests: fixed answers per path,
// every request recorded. It runs on the thread that creates it, served by whatever
// event loop that thread spins while the test waits.

#include <QByteArray>
#include <QMap>
#include <QSslServer>
#include <QString>
#include <filesystem>
#include <vector>

namespace zelvo::test {

/// A throwaway certificate authority and a certificate it issued for 127.0.0.1, made by
/// the openssl program in `dir`.
struct TestCertificates {
    std::filesystem::path ca_pem;
    std::filesystem::path server_pem;
    std::filesystem::path server_key;
};
TestCertificates make_test_certificates(const std::filesystem::path& dir);

struct TestAnswer {
    int status = 200;
    QByteArray body;
    /// Never answers: the request hangs until the client gives up.
    bool stall = false;
};

struct RecordedRequest {
    QByteArray path;
    QByteArray accept;
};

class TestHttpsServer {
public:
    explicit TestHttpsServer(const TestCertificates& certificates);

    /// https://127.0.0.1:PORT + path
    std::string url(const char* path) const;
    /// Same address with the http scheme.
    std::string plain_url(const char* path) const;

    void answer(const QByteArray& path, TestAnswer answer) { answers_[path] = std::move(answer); }
    const std::vector<RecordedRequest>& requests() const { return requests_; }

private:
    void serve(QTcpSocket* socket);

    QSslServer server_;
    QMap<QByteArray, TestAnswer> answers_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace zelvo::test
