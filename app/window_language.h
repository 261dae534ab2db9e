#pragma once
// The language the window speaks, and the translations that make it do so: the program's own catalogue (its
// source texts are the window's Chinese texts; app/translations/ holds the English one) and the toolkit's (the
// buttons of message boxes, the folder dialog's labels and buttons). The window and its dialogs always speak one
// language: Chinese under a Chinese locale and when no locale is set, English under any other.

#include <QLocale>
#include <QString>

namespace quorrin {

enum class WindowLanguage { Chinese, English };

// Chinese for a Chinese locale (zh_*) and for no locale ("C", "POSIX", nothing set); English for any other. The
// locale is the one for messages (LC_ALL, else LC_MESSAGES, else LANG, with LANGUAGE before them), as QLocale::system
// gives it.
WindowLanguage ChooseWindowLanguage(const QLocale& system);

// The language for the toolkit's texts beside Chinese window texts on a system whose locale is `system`: the
// system's when it is Chinese (zh_TW keeps its script), else simplified Chinese (zh_CN).
QLocale DialogLocale(const QLocale& system);

// The folder of the program's catalogues: ../share/quorrin-photo/translations from the program's folder, where both
// the installed program and the one in the build folder find them.
QString ProgramTranslationsFolder();

// Installs the translations for `language` into the running application, which must exist: for English the
// program's English catalogue from `programFolder` (the toolkit's texts are English already); for Chinese the
// toolkit's Chinese catalogue from `qtFolder` (by default the Qt installation's; the program's texts are Chinese
// already). Returns the language the window will speak: Chinese when the English catalogue cannot be loaded, whose
// dialogs then speak Chinese too. Call once, before any window is made.
WindowLanguage InstallTranslations(WindowLanguage language, const QLocale& system,
                                   const QString& programFolder = ProgramTranslationsFolder(),
                                   const QString& qtFolder = {});

// Loads the toolkit's translations for `locale` from `folder` (by default the Qt installation's translations
// folder) and installs them into the running application, which must exist. Returns false, and leaves the
// English texts, when no translation for that language is found.
bool InstallDialogTranslations(const QLocale& locale, const QString& folder = {});

}  // namespace quorrin
