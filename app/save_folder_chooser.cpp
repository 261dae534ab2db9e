#include "app/save_folder_chooser.h"

#include "app/shared_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>

namespace quorrin {
namespace {

constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsSpace(QChar character) { return character == u' ' || character == kIdeographicSpace; }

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
    return TrimSpaces(QDir::toNativeSeparators(chosen.first())).toLocal8Bit().toStdString();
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
