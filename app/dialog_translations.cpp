#include "app/dialog_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorrin {

QLocale DialogLocale(const QLocale& system)
{
    if (system.language() == QLocale::C) {
        return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    }
    return system;
}

bool InstallDialogTranslations(const QLocale& locale, const QString& folder)
{
    const QString searchFolder = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // "qt_<language>" is the toolkit's catalogue of catalogues: it pulls in qtbase_<language> beside it.
    // Owned by the application object, so it lives exactly as long as the texts that use it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), searchFolder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quorrin
