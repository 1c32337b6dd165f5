#pragma once

#include <QStringList>

class QCoreApplication;

namespace zelvo::linux_host {

/// Qt's translation catalogues the host loads: dialogs and the web view's menus.
inline const QStringList kTranslationCatalogues = {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")};

/// Makes the host speak the interface's language: Russian as the default locale (the
/// web engine takes its own texts from it) and Qt's Russian translations for its dialogs
/// and the text-field menu of the web view. Answers the catalogues that were loaded;
/// one that is missing leaves its texts in English.
QStringList install_translations(QCoreApplication& app);

}  // namespace zelvo::linux_host
