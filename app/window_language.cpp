#include "app/window_language.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

namespace quorrin {
namespace {

// The program's catalogue of English texts, as built beside the program (lrelease) and installed.
constexpr char kEnglishCatalogue[] = "quorrin-photo_en";

// Loads a catalogue into a translator owned by the application object, so it lives exactly as long as the texts
// that use it; false when it cannot be loaded.
bool Install(const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(name, folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace

WindowLanguage ChooseWindowLanguage(const QLocale& system)
{
    return system.language() == QLocale::C || system.language() == QLocale::Chinese ? WindowLanguage::Chinese
                                                                                    : WindowLanguage::English;
}

QLocale DialogLocale(const QLocale& system)
{
    if (system.language() == QLocale::Chinese) {
        return system;
    }
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString ProgramTranslationsFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" QUORRIN_TRANSLATIONS_FROM_PROGRAM))
        .absolutePath();
}

WindowLanguage InstallTranslations(WindowLanguage language, const QLocale& system, const QString& programFolder,
                                   const QString& qtFolder)
{
    if (language == WindowLanguage::English) {
        if (Install(QString::fromLatin1(kEnglishCatalogue), programFolder)) {
            return WindowLanguage::English;
        }
        std::fprintf(stderr, "quorrin-photo: no English texts in %s; the window speaks Chinese\n",
                     qPrintable(QDir::toNativeSeparators(programFolder)));
    }
    InstallDialogTranslations(DialogLocale(system), qtFolder);
    return WindowLanguage::Chinese;
}

bool InstallDialogTranslations(const QLocale& locale, const QString& folder)
{
    const QString searchFolder = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qt_<language>" is the toolkit's catalogue of catalogues: it pulls in qtbase_<language> beside it.
    if (!translator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), searchFolder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace quorrin
