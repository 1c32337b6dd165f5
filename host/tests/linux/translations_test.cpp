/*
 * Loads the host's translation catalogues into the running Qt application and checks that the
 * locale becomes Russian and that strings from the web view's context menu and from the file
 * dialogs come out translated. It dereferences the application instance, so one must already exist
 * when the test runs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

#include "platform/linux/translations.h"

namespace {

// Looks a string up by context and source text, as Qt's own widgets do; an untranslated string
// comes back as its source text, so a missing catalogue shows up as a plain mismatch.
QString tr(const char* context, const char* text) { return QCoreApplication::translate(context, text); }

TEST(Translations, TheHostSpeaksRussian) {
    // The returned list must equal the declared catalogue list, so every catalogue has to load.
    const QStringList loaded = zelvo::linux_host::install_translations(*QCoreApplication::instance());
    EXPECT_EQ(loaded, zelvo::linux_host::kTranslationCatalogues);
    EXPECT_EQ(QLocale().language(), QLocale::Russian);

    // The web view's menu over a text field.
    EXPECT_EQ(tr("RenderViewContextMenuQt", "Undo"), QStringLiteral("Отменить"));
    EXPECT_EQ(tr("RenderViewContextMenuQt", "Paste and match style"),
              QStringLiteral("Вставить с соответствием стилю"));
    // The save and open dialogs.
    EXPECT_EQ(tr("QPlatformTheme", "Save"), QStringLiteral("Сохранить"));
    EXPECT_EQ(tr("QPlatformTheme", "Open"), QStringLiteral("Открыть"));
    EXPECT_EQ(tr("QFileDialog", "File &name:"), QStringLiteral("&Имя файла:"));
}

}  // namespace
