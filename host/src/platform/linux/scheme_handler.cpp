#include "platform/linux/scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace zelvo::linux_host {

void register_app_scheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

SchemeHandler::SchemeHandler(core::AssetTable table, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), table_(table) {}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const std::string path = job->requestUrl().path().toStdString();
    const core::EmbeddedFile* file = table_.resolve(path);
    if (!file) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto body = core::brotli_decompress(file->data, file->size);
    if (!body) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    // The buffer lives as long as the job; the engine reads it asynchronously.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(body.value()));
    buffer->open(QIODevice::ReadOnly);
    const auto type = core::content_type_for(file->path);
    job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
}

}  // namespace zelvo::linux_host
