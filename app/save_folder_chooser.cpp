#include "app/save_folder_chooser.h"

#include "app/shared_state.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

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

// Makes the folder `path` with every level above it that is missing, unless something is there already; on failure
// makes nothing and gives the message that says why, else the empty text.
QString MakeFolder(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        return QCoreApplication::translate("SaveFolderChooser", "“%1”不是文件夹。").arg(shown);
    }
    // The levels this makes are removed again when one of them cannot be made, and errno names the cause: no right
    // to write in the level above, a read-only disk, a file where a folder should be.
    if (!MakeSureDirectoryPathExists(QFile::encodeName(path).toStdString() + "/")) {
        const int error = errno;
        return QCoreApplication::translate("SaveFolderChooser", "无法创建文件夹“%1”。\n原因：%2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
    return {};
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

// Qt's folder dialog, with its path field read as one path. Qt's own reading splits a field that holds a '"' into
// several quoted names and takes the first. Such a field also arises by itself: while keys reach the field of a
// dialog that is not the active window (the focus has not come back after the "not found" message), the dialog's
// completion selects each folder the typing passes ("/", then "/tmp") without dropping the earlier ones, and writes
// the selection back into the field quoted, "/" "tmp"/... . Accepting that chose "/".
class SaveFolderDialog : public QFileDialog {
public:
    SaveFolderDialog(QWidget* owner, const QString& title) : QFileDialog(owner, title)
    {
        // Qt's own dialog everywhere: it always has the field for typing a path.
        setOption(QFileDialog::DontUseNativeDialog, true);
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly, true);
        setAcceptMode(QFileDialog::AcceptOpen);
        field_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field_ != nullptr) {
            field_->installEventFilter(this);
        }
    }

    // The folder accepted; empty until the dialog is accepted.
    const QString& Chosen() const { return chosen_; }

    void accept() override
    {
        const QString text = field_ != nullptr ? field_->text() : QString();
        if (text.isEmpty() || text == QStringLiteral("..")) {
            // Qt's own: an empty field takes the folder selected or shown; ".." goes up a level.
            chosen_ = text.isEmpty() ? selectedFiles().value(0) : QString();
            QFileDialog::accept();
            return;
        }
        const QString path = PathOf(text);
        if (QFileInfo(path).isDir() || QFileInfo(PathOf(TrimSpaces(text))).isDir()) {
            chosen_ = path;
            QDialog::accept();
            return;
        }
        // A folder that is not there yet is made, as the batch tool makes a missing save folder: the name without
        // the spaces at its ends, which is what the dialog gives back.
        const QString made = PathOf(TrimSpaces(text));
        if (const QString problem = MakeFolder(made); !problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), problem);
            return;
        }
        chosen_ = made;
        QDialog::accept();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A key that reaches the field makes this dialog the one the user works in, so that the completion sees
        // the field as focused and leaves the typed text alone.
        if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod) &&
            isVisible() && !field_->hasFocus()) {
            QApplication::setActiveWindow(this);
            field_->setFocus(Qt::OtherFocusReason);
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // The field's text as a path: absolute, in the home folder ("~", "~/..."), or relative to the folder shown.
    QString PathOf(const QString& text) const
    {
        if (text == QStringLiteral("~") || text.startsWith(QStringLiteral("~/"))) {
            return QDir::homePath() + text.mid(1);
        }
        return QDir::isAbsolutePath(text) ? text : directory().absolutePath() + QLatin1Char('/') + text;
    }

    QLineEdit* field_ = nullptr;
    QString chosen_;
};

bool IsInstalledProgramsFolder(const std::string& folder)
{
    std::string name = folder;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    name = name.substr(name.rfind('/') + 1);
    return name == "bin" || name == "sbin";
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
    SaveFolderDialog dialog(static_cast<QWidget*>(owner), QString::fromLocal8Bit(title));

    ChooserStartFolder = startFolder;
    // Opens in the parent folder with the start folder selected, so that accepting at once chooses it.
    dialog.selectFile(QDir::fromNativeSeparators(QString::fromLocal8Bit(ChooserStartFolder)));

    if (!runDialog(dialog) || dialog.Chosen().isEmpty()) {
        return {};
    }
    return TrimmedUnlessAnotherFolder(QDir::toNativeSeparators(dialog.Chosen())).toLocal8Bit().toStdString();
}

std::string SaveDialogStartFolder(const StartFolderFacts& facts)
{
    if (!facts.programFolder.empty() && facts.programFolderWritable &&
        !IsInstalledProgramsFolder(facts.programFolder)) {
        return facts.programFolder;
    }
    return facts.picturesFolder.empty() ? facts.homeFolder : facts.picturesFolder;
}

StartFolderFacts CurrentStartFolderFacts()
{
    const auto text = [](const QString& path) { return QDir::toNativeSeparators(path).toLocal8Bit().toStdString(); };
    StartFolderFacts facts;
    facts.programFolder = text(QCoreApplication::applicationDirPath());
    facts.programFolderWritable = MayChangeFolder(facts.programFolder);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) {
        facts.picturesFolder = text(pictures);
    }
    facts.homeFolder = text(QDir::homePath());
    return facts;
}

void OnChooseSaveFolderClicked(WindowOperations& window, const FolderDialogRunner& runDialog)
{
    const NativeWindowHandle owner = window.GetControlHandle(Control::主窗口);
    const std::string title = QCoreApplication::translate("SaveFolderChooser", "保存目录").toLocal8Bit().toStdString();
    const std::string result =
        BrowseForFolder(title, SaveDialogStartFolder(CurrentStartFolderFacts()), owner, runDialog);
    SaveFolder = result;
    window.SetStatusText(kStatusPartSaveFolder, SaveFolder);
}

}  // namespace quorrin
