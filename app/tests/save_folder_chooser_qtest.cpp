// The save-folder chooser: the dialog it shows and where it opens, and what a choice, a typed path, a cancel and
// spaces around the path do.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/save_folder_chooser.h"
#include "app/shared_state.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#endif

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <unistd.h>

class SaveFolderChooserTest : public QObject {
    Q_OBJECT

public:
    explicit SaveFolderChooserTest(std::filesystem::path home) : home_(std::move(home)) {}

private slots:
    void initTestCase()
    {
        std::filesystem::create_directories(root_.Path() / "photos");
        std::filesystem::create_directories(root_.Path() / "my photos");
        std::filesystem::create_directories(root_.Path() / "out  \u3000");
        std::filesystem::create_directories(root_.Path() / "out");
        std::filesystem::create_directories(root_.Path() / "lone  ");
        std::filesystem::create_directories(root_.Path() / "same");
        std::filesystem::create_directory_symlink(root_.Path() / "same", root_.Path() / "same  \u3000");
        std::filesystem::create_directories(root_.Path() / "say \"cheese\"");
        std::ofstream(root_.Path() / "a file") << "x";
        std::filesystem::create_directories(home_ / "typed");
    }

    // Every opening shows the same dialog: folders only, a field to type a path, the program's folder selected
    // (also after an earlier choice).
    void dialogOpensOnTheProgramFolderEveryTime()
    {
        quorrin::testing::RecordingWindow window;
        for (const char* chosen : {"photos", "my photos"}) {
            int openings = 0;
            quorrin::OnChooseSaveFolderClicked(window, [&](QFileDialog& dialog) {
                ++openings;
                CheckDialogSettings(dialog);
                return Choose(dialog, Folder(chosen));
            });
            QCOMPARE(openings, 1);
            QCOMPARE(QString::fromStdString(quorrin::SaveFolder), Folder(chosen));
        }
    }

    void choiceSetsTheSaveFolderAndACancelEmptiesItOnly_data()
    {
        QTest::addColumn<QString>("typed");  // null: the dialog is cancelled
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QString>("statusPart3");

        QTest::newRow("chosen") << Folder("photos") << Folder("photos") << Folder("photos");
        QTest::newRow("inner spaces stay") << Folder("my photos") << Folder("my photos") << Folder("my photos");
        QTest::newRow("spaces at the end go when the rest is the same folder")
            << Folder("same  \u3000") << Folder("same") << Folder("same");
        // A folder name here can really end in blanks: trimming must not send the run into another folder.
        QTest::newRow("a name ending in blanks beside the trimmed one")
            << Folder("out  \u3000") << Folder("out  \u3000") << Folder("out  \u3000");
        QTest::newRow("a name ending in blanks alone") << Folder("lone  ") << Folder("lone  ") << Folder("lone  ");
        // The window never shows a save folder that is not set.
        QTest::newRow("cancelled") << QString() << QString() << QString();
    }

    void choiceSetsTheSaveFolderAndACancelEmptiesItOnly()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saveFolder);
        QFETCH(QString, statusPart3);
        quorrin::testing::RecordingWindow window;
        window.SetStatusText(3, "/earlier/choice");
        quorrin::SaveFolder = "/earlier/choice";

        quorrin::OnChooseSaveFolderClicked(
            window, [&](QFileDialog& dialog) { return !typed.isNull() && Choose(dialog, typed); });

        QCOMPARE(QString::fromStdString(quorrin::SaveFolder), saveFolder);
        QCOMPARE(QString::fromStdString(window.StatusText(3)), statusPart3);
    }

    // The field is read as one path, as the user left it, also where Qt's dialog would read several quoted names.
    void aTypedPathComesBackAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("afterNotFound");  // typed again after a message, the dialog inactive
        QTest::addColumn<QString>("saveFolder");
        QTest::newRow("typed after the cannot-make message") << Folder("photos") << true << Folder("photos");
        QTest::newRow("a name holding quotes") << Folder("say \"cheese\"") << false << Folder("say \"cheese\"");
        QTest::newRow("in the home folder")
            << QStringLiteral("~/typed") << false << QString::fromStdString((home_ / "typed").string());
    }

    void aTypedPathComesBackAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, afterNotFound);
        QFETCH(QString, saveFolder);
        quorrin::testing::RecordingWindow window;
        // Every message is answered (a field read wrongly would bring another one).
        const QStringList messages = ChooseByTyping(window, [&](QLineEdit* field) {
            if (afterNotFound) {
                QTest::keyClicks(field, Folder("a file/missing"));
                QTest::keyClick(field, Qt::Key_Return);
                // The message box took the focus; the keys that follow reach the field before it has it back.
                QApplication::setActiveWindow(nullptr);
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, typed);
            } else {
                field->insert(typed);
            }
        });
        QCOMPARE(QString::fromStdString(quorrin::SaveFolder), saveFolder);
        QCOMPARE(QString::fromStdString(window.StatusText(3)), saveFolder);
        QCOMPARE(messages.size(), afterNotFound ? 1 : 0);
        if (afterNotFound) {
            QVERIFY2(messages.front().startsWith(
                         QStringLiteral("无法创建文件夹“%1”。\n原因：").arg(Folder("a file/missing"))),
                     qPrintable(messages.front()));
        }
    }

    // A typed folder that is not there yet is made, with the levels above it that are missing; one that cannot be made
    // leaves nothing behind, and the dialog says why and stays open.
    void aTypedNewFolderIsMadeOrTheDialogSaysWhyNot_data()
    {
        QTest::addColumn<QString>("typed");  // relative to the test's folder
        QTest::addColumn<QString>("made");   // empty: nothing can be made
        QTest::addColumn<QString>("message");
        QTest::newRow("a new folder") << "new"
                                      << "new" << QString();
        QTest::newRow("a new folder two levels down") << "deeper/new "
                                                      << "deeper/new" << QString();
        QTest::newRow("below a file") << "a file/new" << QString() << QStringLiteral("无法创建文件夹“%1”。\n原因：");
        QTest::newRow("a file") << "a file" << QString() << QStringLiteral("“%1”不是文件夹。");
        QTest::newRow("below a read-only folder")
            << "read-only/new" << QString() << QStringLiteral("无法创建文件夹“%1”。\n原因：");
    }

    void aTypedNewFolderIsMadeOrTheDialogSaysWhyNot()
    {
        QFETCH(QString, typed);
        QFETCH(QString, made);
        QFETCH(QString, message);
        if (typed.startsWith(QStringLiteral("read-only")) && geteuid() == 0) {
            QSKIP("root may write into any folder");
        }
        const quorrin::testing::TempDir scratch;
        std::filesystem::create_directory(scratch.Path() / "read-only");
        std::filesystem::permissions(scratch.Path() / "read-only",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        std::ofstream(scratch.Path() / "a file") << "x";
        const QString path = QString::fromStdString(scratch.Text()) + "/" + typed;
        const auto before = Contents(scratch.Path());
        quorrin::testing::RecordingWindow window;
        const QStringList messages = ChooseByTyping(window, [&](QLineEdit* field) { field->insert(path); });
        std::filesystem::permissions(scratch.Path() / "read-only", std::filesystem::perms::owner_all);
        if (made.isEmpty()) {
            QCOMPARE(quorrin::SaveFolder, std::string());
            QCOMPARE(messages.size(), 1);
            const QString shown = QString::fromStdString(scratch.Text()) + "/" + typed;
            QVERIFY2(messages.front().startsWith(message.arg(shown)), qPrintable(messages.front()));
            QVERIFY(Contents(scratch.Path()) == before);
        } else {
            const std::string expected = scratch.Text() + "/" + made.toStdString();
            QCOMPARE(quorrin::SaveFolder, expected);
            QVERIFY(std::filesystem::is_directory(expected));
            QVERIFY(messages.isEmpty());
        }
    }

    void startFolderIsTheProgramFolderOnlyWhereAUserFilesIntoIt_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QString>("pictures");
        QTest::addColumn<QString>("start");
        const QString pictures = QStringLiteral("/home/u/Pictures");
        const QString build = QStringLiteral("/home/u/src/build/app");
        QTest::newRow("a build or unpacked folder") << build << true << pictures << build;
        QTest::newRow("one the user cannot write to") << build << false << pictures << pictures;
        QTest::newRow("installed, as a user") << QStringLiteral("/usr/bin") << false << pictures << pictures;
        QTest::newRow("installed, as root") << QStringLiteral("/usr/bin") << true << pictures << pictures;
        QTest::newRow("installed for one user")
            << QStringLiteral("/home/u/.local/bin/") << true << pictures << pictures;
        QTest::newRow("sbin") << QStringLiteral("/usr/local/sbin") << true << pictures << pictures;
        QTest::newRow("a folder merely ending in bin")
            << QStringLiteral("/opt/robin") << true << pictures << QStringLiteral("/opt/robin");
        QTest::newRow("no pictures folder")
            << QStringLiteral("/usr/bin") << false << QString() << QStringLiteral("/home/u");
    }

    void startFolderIsTheProgramFolderOnlyWhereAUserFilesIntoIt()
    {
        QFETCH(QString, programFolder);
        QFETCH(bool, writable);
        QFETCH(QString, pictures);
        QFETCH(QString, start);
        const quorrin::StartFolderFacts facts{programFolder.toStdString(), writable, pictures.toStdString(), "/home/u"};
        QCOMPARE(QString::fromStdString(quorrin::SaveDialogStartFolder(facts)), start);
    }

    // Qt's dialog would restore its history, side bar and last folder from the settings an earlier run left,
    // and write them back when it closes. Nothing of it is read, and nothing is written.
    void dialogNeitherReadsNorWritesStateKeptBetweenRuns()
    {
        const std::string url = "file://" + root_.Text() + "/my photos\n";
        const std::string earlierRun =
            "[FileDialog]\nhistory=" + url + "lastVisited=" + url + "shortcuts=" + url + "viewMode=List\n";
        std::filesystem::create_directories(home_ / ".config");
        std::filesystem::create_directories(home_ / "xdg");
        WriteText(home_ / ".config/QtProject.conf", earlierRun);
        WriteText(home_ / "xdg/QtProject.conf", earlierRun);
        const auto before = Contents(home_);

        quorrin::testing::RecordingWindow window;
        for (int opening = 1; opening <= 2; ++opening) {
            quorrin::OnChooseSaveFolderClicked(window, [&](QFileDialog& dialog) {
                const QString earlier = QString::fromStdString(root_.Text() + "/my photos");
                [&] {
                    QVERIFY2(!dialog.history().contains(earlier), qPrintable(dialog.history().join(", ")));
                    QVERIFY(!dialog.sidebarUrls().contains(QUrl::fromLocalFile(earlier)));
                    QCOMPARE(dialog.viewMode(), QFileDialog::Detail);
                }();
                dialog.setViewMode(QFileDialog::List);
                return Choose(dialog, Folder("photos"));
            });
            QCOMPARE(QString::fromStdString(quorrin::SaveFolder), Folder("photos"));
        }
        QVERIFY(Contents(home_) == before);
    }

    void trimmingRemovesAsciiAndIdeographicSpacesAtBothEndsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("none") << QStringLiteral("/a/b") << QStringLiteral("/a/b");
        QTest::newRow("ascii both ends") << QStringLiteral("  /a/b ") << QStringLiteral("/a/b");
        QTest::newRow("ideographic both ends") << QStringLiteral("\u3000/a/b\u3000\u3000") << QStringLiteral("/a/b");
        QTest::newRow("mixed") << QStringLiteral(" \u3000 /a/b \u3000") << QStringLiteral("/a/b");
        QTest::newRow("inside stays") << QStringLiteral(" /a b/c\u3000d ") << QStringLiteral("/a b/c\u3000d");
        QTest::newRow("tab is not a space") << QStringLiteral("\t/a ") << QStringLiteral("\t/a");
        QTest::newRow("only spaces") << QStringLiteral(" \u3000 ") << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void trimmingRemovesAsciiAndIdeographicSpacesAtBothEndsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, trimmed);
        QCOMPARE(quorrin::TrimSpaces(text), trimmed);
    }

private:
    QString Folder(const char* name) const { return QString::fromStdString((root_.Path() / name).string()); }

    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }

    // Every path below folder with the content of its files.
    static std::map<std::string, std::string> Contents(const std::filesystem::path& folder)
    {
        std::map<std::string, std::string> contents;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            contents[entry.path().string()] =
                entry.is_regular_file() ? quorrin::testing::ReadFile(entry.path()) : std::string("(folder)");
        }
        return contents;
    }

    static void CheckDialogSettings(QFileDialog& dialog)
    {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("保存目录"));
        QCOMPARE(dialog.fileMode(), QFileDialog::Directory);
        QVERIFY(dialog.testOption(QFileDialog::ShowDirsOnly));
        auto* pathField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(pathField != nullptr);
        QVERIFY(!pathField->isReadOnly());
        const QString programFolder = QCoreApplication::applicationDirPath();
        QCOMPARE(dialog.selectedFiles(), QStringList{programFolder});
        QCOMPARE(QString::fromStdString(quorrin::ChooserStartFolder), QDir::toNativeSeparators(programFolder));
    }

    // Shows the dialog as the active window with its path field focused and its text selected, ready for typing;
    // null when the dialog does not become active.
    static QLineEdit* Show(QFileDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) {
            return nullptr;
        }
        auto* pathField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        pathField->setFocus();
        pathField->selectAll();
        return pathField;
    }

    // Runs the chooser: `type` types into the shown dialog's path field, Enter accepts, and every message the dialog
    // shows is answered. The messages' texts.
    QStringList ChooseByTyping(quorrin::WindowOperations& window, const std::function<void(QLineEdit*)>& type)
    {
        QStringList messages;
        quorrin::OnChooseSaveFolderClicked(window, [&](QFileDialog& dialog) {
            QLineEdit* field = Show(dialog);
            if (field == nullptr) {
                return false;
            }
            QTimer answer;
            connect(&answer, &QTimer::timeout, &dialog, [&] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    messages << box->text();
                    box->accept();
                }
            });
            answer.start(10);
            type(field);
            QTest::keyClick(field, Qt::Key_Return);
            return dialog.result() == QDialog::Accepted;
        });
        return messages;
    }

    // Types a path into the dialog's path field, as a user does, and accepts.
    static bool Choose(QFileDialog& dialog, const QString& path)
    {
        QLineEdit* pathField = Show(dialog);
        if (pathField == nullptr) {
            return false;
        }
        pathField->insert(path);  // as typed (keyClicks cannot type an ideographic space)
        QTest::keyClick(pathField, Qt::Key_Return);
        return dialog.result() == QDialog::Accepted;
    }

    std::filesystem::path home_;
    quorrin::testing::TempDir root_;
};

int main(int argc, char** argv)
{
    // A home and configuration folders of the test's own, set before the toolkit reads any: whatever a dialog
    // keeps would land there, never in the developer's configuration.
    const quorrin::testing::TempDir home;
    qputenv("HOME", QByteArray::fromStdString(home.Text()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.Text() + "/.config"));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(home.Text() + "/xdg"));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.Text() + "/.local/share"));
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(home.Text() + "/.cache"));
    QApplication application(argc, argv);
    SaveFolderChooserTest test(home.Path());
    return QTest::qExec(&test, argc, argv);
}

#include "save_folder_chooser_qtest.moc"
