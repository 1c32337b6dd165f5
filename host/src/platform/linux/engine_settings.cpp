#include "platform/linux/engine_settings.h"

#include <QByteArray>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/app_config.h"

namespace zelvo::linux_host {

namespace {

constexpr std::string_view kDisableFeatures = "--disable-features=";

/// This host's own switches, each measured against the sign-in screen (bench/host).
constexpr std::string_view kOwnSwitches[] = {
    // The engine's own texts (form checks, its file picker's labels) in Russian.
    "--lang=ru",
    // The second zygote only forks helpers that run without a sandbox (GPU, utilities);
    // here the GPU and the network service run inside the main process, so it would sit
    // idle holding 15-20 MB. A helper that still needs one is started directly.
    "--no-unsandboxed-zygote",
};

/// Without a GPU the engine composites in software. On the machines this runs on that
/// is as fast for a page of text, and the software OpenGL (llvmpipe, which brings all of
/// LLVM: 40-80 MB in the main process) is never loaded.
constexpr std::string_view kSoftwareRendering = "--disable-gpu";

/// The page's tiles are drawn in software on the engine's raster threads: one per two
/// processors, at most four. On a two-core machine that is one thread for a whole window
/// of tiles (the sign-in screen's background is most of a first frame's cost) while the
/// page's own thread waits for it, so two or more processors get at least two. Nothing for
/// one processor or when the count is unknown (0): the engine's own choice then.
std::string raster_threads_switch(unsigned processors) {
    if (processors < 2) return {};
    return "--num-raster-threads=" + std::to_string(std::clamp(processors / 2, 2u, 4u));
}

/// Splits on spaces (switch values here never hold one).
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const auto end = std::min(text.find(' '), text.size());
        out.push_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return out;
}

/// True when the variable is set to anything, even empty.
bool is_set(const char* name) { return !qgetenv(name).isNull(); }

/// Set by apply_engine_settings for the window system's start only.
bool set_gl_integration = false;

}  // namespace

std::string engine_switches(std::string_view browser_args, std::string_view from_environment, bool gpu,
                            unsigned processors) {
    std::vector<std::string_view> all = words(browser_args);
    for (auto own : kOwnSwitches) all.push_back(own);
    const std::string raster_threads = raster_threads_switch(processors);
    if (!raster_threads.empty()) all.push_back(raster_threads);
    if (!gpu) all.push_back(kSoftwareRendering);
    for (auto word : words(from_environment)) all.push_back(word);

    // The merged list takes the place of the first one; the other switches keep their order.
    std::vector<std::string> out;
    std::size_t features_at = 0;
    std::string features;
    for (auto word : all) {
        if (!word.starts_with(kDisableFeatures)) {
            out.emplace_back(word);
            continue;
        }
        const auto list = word.substr(kDisableFeatures.size());
        if (list.empty()) continue;
        if (features.empty()) {
            features_at = out.size();
            out.emplace_back();
        } else {
            features += ',';
        }
        features += list;
    }
    if (!features.empty()) out[features_at] = std::string(kDisableFeatures) + features;

    std::string joined;
    for (const auto& word : out) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return joined;
}

void apply_engine_settings() {
    const bool gpu = qgetenv("ZELVO_GPU") == "1";
    const QByteArray environment = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string switches = engine_switches(
        core::main_window_config().browser_args,
        std::string_view(environment.constData(), static_cast<std::size_t>(environment.size())), gpu,
        std::thread::hardware_concurrency());
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(switches));
    if (gpu) return;
    // Qt's side of software rendering: no OpenGL for the window system (Qt would make a
    // context at start to share with the engine; read when the QApplication is made) and
    // Qt Quick's software renderer for the widget that shows the page.
    if (!is_set("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        set_gl_integration = true;
    }
    if (!is_set("QT_QUICK_BACKEND")) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void engine_settings_applied() {
    if (set_gl_integration) qunsetenv("QT_XCB_GL_INTEGRATION");
    set_gl_integration = false;
}

}  // namespace zelvo::linux_host
