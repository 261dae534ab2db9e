// The save-folder chooser: the dialog it shows, and what a choice, a cancel and spaces around the path do.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/save_folder_chooser.h"
#include "app/shared_state.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#endif

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <filesystem>

class SaveFolderChooserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        std::filesystem::create_directories(root_.Path() / "photos");
        std::filesystem::create_directories(root_.Path() / "my photos");
        std::filesystem::create_directories(root_.Path() / "out  \u3000");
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

        const QString earlier = QStringLiteral("/earlier/choice");
        QTest::newRow("chosen") << Folder("photos") << Folder("photos") << Folder("photos");
        QTest::newRow("inner spaces stay") << Folder("my photos") << Folder("my photos") << Folder("my photos");
        QTest::newRow("spaces at the end go") << Folder("out  \u3000") << Folder("out") << Folder("out");
        QTest::newRow("cancelled") << QString() << QString() << earlier;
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

    // Types a path into the dialog's path field, as a user does, and accepts.
    static bool Choose(QFileDialog& dialog, const QString& path)
    {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) {
            return false;
        }
        auto* pathField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        pathField->setFocus();
        pathField->selectAll();
        pathField->insert(path);  // as typed (keyClicks cannot type an ideographic space)
        QTest::keyClick(pathField, Qt::Key_Return);
        return dialog.result() == QDialog::Accepted;
    }

    quorrin::testing::TempDir root_;
};

QTEST_MAIN(SaveFolderChooserTest)
#include "save_folder_chooser_qtest.moc"
