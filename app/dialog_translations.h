#pragma once
// The language of the toolkit's own texts: the buttons of message boxes, the folder dialog's labels and buttons.
// The window's texts are Chinese; the dialogs follow the system's language, and speak Chinese when no language
// is set, so that a window opened on a bare system does not mix Chinese and English.

#include <QLocale>
#include <QString>

namespace quorrin {

// The language for the toolkit's texts on a system whose locale is `system`: Chinese (zh_CN) when the locale
// is not set (the "C" or "POSIX" locale), else the system's own.
QLocale DialogLocale(const QLocale& system);

// Loads the toolkit's translations for `locale` from `folder` (by default the Qt installation's translations
// folder) and installs them into the running application, which must exist. Returns false, and leaves the
// English texts, when no translation for that language is found. Call once, before any window is shown.
bool InstallDialogTranslations(const QLocale& locale, const QString& folder = {});

}  // namespace quorrin
