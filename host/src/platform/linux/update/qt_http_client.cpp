#include "platform/linux/update/qt_http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace zelvo::linux_host::update {

using core::Error;
using core::Result;
using ports::HttpResponseHead;

namespace {

/// Without a caller's time-out a stalled transfer still ends after this long without data.
constexpr int kDefaultTransferTimeoutMs = 30'000;

QByteArray bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

Result<int> QtHttpClient::get(const ports::HttpRequest& request,
                              const std::function<bool(const HttpResponseHead&)>& on_head,
                              const std::function<bool(std::span<const std::uint8_t>)>& on_chunk) {
    QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return Error{"not an HTTPS address: " + request.url};

    QNetworkRequest req(url);
    for (const auto& [name, value] : request.headers) req.setRawHeader(bytes(name), bytes(value));
    req.setTransferTimeout(request.timeout.count() > 0 ? static_cast<int>(request.timeout.count())
                                                       : kDefaultTransferTimeoutMs);
    if (!extra_authorities_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extra_authorities_);
        req.setSslConfiguration(tls);
    }

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(req);
    // Bounded buffering: the body is handed on in pieces of at most this size.
    reply->setReadBufferSize(64 * 1024);
    QEventLoop loop;
    bool head_seen = false;
    bool stopped = false;

    // Stopping from inside the reply's own signal confuses Qt; leave the loop first and
    // abort after it.
    auto stop = [&] {
        stopped = true;
        loop.quit();
    };
    auto deliver_head = [&] {
        if (head_seen) return;
        head_seen = true;
        HttpResponseHead head;
        head.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid()) head.content_length = length.toULongLong();
        if (!on_head(head)) stop();
    };
    auto drain = [&] {
        if (stopped) return;
        QByteArray chunk = reply->readAll();
        if (chunk.isEmpty()) return;
        if (!on_chunk({reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                       static_cast<std::size_t>(chunk.size())}))
            stop();
    };

    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // Redirect answers carry their own metadata; only the final answer counts.
        if (reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid()) return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) deliver_head();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        deliver_head();
        drain();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A quitting client must not wait for a long download to end.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled_) loop.quit();
    });
    watch.start(100);
    if (!reply->isFinished() && !cancelled_) loop.exec();
    if (cancelled_ && !reply->isFinished()) return Error{"the request was cancelled"};
    if (stopped && !reply->isFinished()) reply->abort();

    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    Result<int> result = Error{"the request failed"};
    if (!status.isValid()) {
        result = Error{reply->errorString().toStdString()};
    } else {
        int code = status.toInt();
        deliver_head();
        drain();
        // An HTTP error status is an answer; a broken transfer of a good answer is not.
        if (!stopped && code >= 200 && code <= 299 && reply->error() != QNetworkReply::NoError)
            result = Error{reply->errorString().toStdString()};
        else
            result = code;
    }
    return result;
}

}  // namespace zelvo::linux_host::update
