/*
 * Serves the application's private scheme. register_app_scheme declares it before the engine
 * starts, and SchemeHandler then takes each request job it receives: the bridge endpoint's path
 * goes to the bridge callback along with the requesting document's origin. Any other path is
 * looked up in the embedded asset table, decompressed, and answered with a content type taken from
 * the file's path.
 */
#include "platform/linux/scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "core/bridge/protocol.h"
#include "platform/linux/qt_text.h"

namespace zelvo::linux_host {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

SchemeHandler::SchemeHandler(core::AssetTable table, BridgeEndpoint bridge, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), table_(table), bridge_(std::move(bridge)) {}

namespace {

// The body is copied into a buffer owned by the job, so the caller's string may go once this
// returns.
void reply(QWebEngineUrlRequestJob* job, std::string_view type, const std::string& body) {
    // The buffer lives as long as the job; the engine reads it asynchronously.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
}

}  // namespace

void SchemeHandler::answer_bridge(QWebEngineUrlRequestJob* job) {
    // The initiator is the origin of the document that sent the request; the core
    // refuses everything but the application's own.
    const std::string origin = origin_of(job->initiator());
    if (job->requestMethod() != "POST") {
        reply(job, "application/json", core::bridge::error_answer("bridge requests are POST"));
        return;
    }
    // The request text rides in the URL's query and is percent-decoded once: a query of
    // %7B%22a%22%3A1%7D reaches the bridge as {"a":1}.
    const QByteArray query = job->requestUrl().query(QUrl::FullyEncoded).toLatin1();
    const std::string request = QByteArray::fromPercentEncoding(query).toStdString();
    reply(job, "application/json", bridge_(origin, request));
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QString path = job->requestUrl().path();
    if (path == qstr(core::bridge::kEndpointPath)) {
        answer_bridge(job);
        return;
    }
    const core::EmbeddedFile* file = table_.resolve(path.toStdString());
    if (!file) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A path the table does not know fails as UrlNotFound; a stored file that will not decompress
    // fails as RequestFailed.
    auto body = core::brotli_decompress(file->data, file->size);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    reply(job, core::content_type_for(file->path), body.value());
}

}  // namespace zelvo::linux_host
