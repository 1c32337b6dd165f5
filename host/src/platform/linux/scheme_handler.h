#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <string>
#include <string_view>

#include "core/embedded_assets.h"

namespace zelvo::linux_host {

/// The application's private scheme: `zelvo://localhost/…` answered from the table.
inline constexpr char kScheme[] = "zelvo";

/// Registers the scheme with the engine; must run before the QApplication exists.
void register_app_scheme();

/// Answers one bridge request text from a document of the given origin.
using BridgeEndpoint = std::function<std::string(std::string_view origin, std::string_view request)>;

/// Answers every request of the private scheme: the bridge endpoint, else the embedded files.
class SchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    SchemeHandler(core::AssetTable table, BridgeEndpoint bridge, QObject* parent);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    void answer_bridge(QWebEngineUrlRequestJob* job);

    core::AssetTable table_;
    BridgeEndpoint bridge_;
};

}  // namespace zelvo::linux_host
