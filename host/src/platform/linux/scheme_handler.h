#pragma once

#include <QWebEngineUrlSchemeHandler>

#include "core/embedded_assets.h"

namespace zelvo::linux_host {

/// The application's private scheme: `zelvo://localhost/…` answered from the table.
inline constexpr char kScheme[] = "zelvo";

/// Registers the scheme with the engine; must run before the QApplication exists.
void register_app_scheme();

/// Answers every request of the private scheme from the embedded files.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    SchemeHandler(core::AssetTable table, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    core::AssetTable table_;
};

}  // namespace zelvo::linux_host
