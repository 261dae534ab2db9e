#include "app/save_folder_chooser.h"

#include "app/shared_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace quorrin {
namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsSpace(QChar character) { return character == u' ' || character == kIdeographicSpace; }

// Qt's file dialog keeps its history, last folder, side bar and view state in the "QtProject" settings of the
// user (~/.config/QtProject.conf), writes them when it closes and reads them back (the system's too) when it
// is made. The program keeps nothing between runs: the settings of both scopes are pointed at a place where no
// file can be, so that nothing is read and nothing written. The program has no settings of its own.
void KeepNoDialogState()
{
    static const bool pointedAway = [] {
        const QString nowhere = QStringLiteral("/dev/null");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
            for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
                QSettings::setPath(format, scope, nowhere);
            }
        }
        return true;
    }();
    (void)pointedAway;
}

// The dialog's path without the spaces at its ends, unless that names another folder than the dialog gave: here,
// unlike on Windows, a folder's name may end in a blank ("out  " beside "out").
QString TrimmedUnlessAnotherFolder(const QString& chosen)
{
    const QString trimmed = TrimSpaces(chosen);
    if (trimmed == chosen) {
        return trimmed;
    }
    const QFileInfo chosenInfo(chosen);
    const QFileInfo trimmedInfo(trimmed);
    if (chosenInfo.isDir() &&
        (!trimmedInfo.isDir() || trimmedInfo.canonicalFilePath() != chosenInfo.canonicalFilePath())) {
        return chosen;
    }
    return trimmed;
}

}  // namespace

bool ShowFolderDialog(QFileDialog& dialog) { return dialog.exec() == QDialog::Accepted; }

QString TrimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

std::string BrowseForFolder(const std::string& title, const std::string& startFolder, NativeWindowHandle owner,
                            const FolderDialogRunner& runDialog)
{
    KeepNoDialogState();
    QFileDialog dialog(static_cast<QWidget*>(owner), QString::fromLocal8Bit(title));
    // Qt's own dialog everywhere: it always has the field for typing a path.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);

    ChooserStartFolder = startFolder;
    // Opens in the parent folder with the start folder selected, so that accepting at once chooses it.
    dialog.selectFile(QDir::fromNativeSeparators(QString::fromLocal8Bit(ChooserStartFolder)));

    if (!runDialog(dialog)) {
        return {};
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) {
        return {};
    }
    return TrimmedUnlessAnotherFolder(QDir::toNativeSeparators(chosen.first())).toLocal8Bit().toStdString();
}

void OnChooseSaveFolderClicked(WindowOperations& window, const FolderDialogRunner& runDialog)
{
    const std::string programFolder =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toLocal8Bit().toStdString();
    const NativeWindowHandle owner = window.GetControlHandle(Control::主窗口);
    const std::string result = BrowseForFolder("保存目录", programFolder, owner, runDialog);
    SaveFolder = result;
    if (!result.empty()) {
        window.SetStatusText(kStatusPartSaveFolder, SaveFolder);
    }
}

}  // namespace quorrin
