#pragma once
// Small conversions between the core's UTF-8 texts and Qt's types.

#include <QString>
#include <QUrl>
#include <string>
#include <string_view>

namespace zelvo::linux_host {

inline QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

/// "scheme://host[:port]" of a URL, the form the core compares origins in.
inline std::string origin_of(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) return "null";
    QString origin = url.scheme() + QStringLiteral("://") + url.host();
    if (url.port() != -1) origin += QLatin1Char(':') + QString::number(url.port());
    return origin.toStdString();
}

}  // namespace zelvo::linux_host
