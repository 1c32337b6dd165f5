/*
 * Sets Russian as the default locale and installs one Qt translator per listed catalogue,
 * answering the names that loaded.
 */
#include "platform/linux/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zelvo::linux_host {

QStringList install_translations(QCoreApplication& app) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QStringList loaded;
    for (const QString& catalogue : kTranslationCatalogues) {
        auto* translator = new QTranslator(&app);
        // A translator that fails to load or install is deleted; the others stay parented to the
        // application.
        if (translator->load(russian, catalogue, QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            loaded << catalogue;
        else
            delete translator;
    }
    return loaded;
}

}  // namespace zelvo::linux_host
