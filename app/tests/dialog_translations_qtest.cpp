// The toolkit's own texts (message-box buttons, the folder dialog) follow the system's language, and are Chinese
// when no language is set.

#include "app/dialog_translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

// Builds a new box for each call and never shows it. The standard buttons take their texts when
// they are made, so the answer reflects the translators installed at the time of the call.
QString ButtonText(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The box holds no buttons but Ok and Cancel; for another one button() returns null and this
    // line would crash.
    return box.button(which)->text();
}

}  // namespace

// Qt Test runs the slots in the order they are declared, and an installed translator stays with
// the application. The test that expects English therefore has to stand before the one that
// installs Chinese.
class DialogTranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void dialogLocale_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<QString>("expected");
        // QLocale::c() is the locale Qt reports when the environment names no language. It is the
        // one input here whose name is changed, from "C" to "zh_CN".
        QTest::newRow("no language set") << QLocale::c() << QStringLiteral("zh_CN");
        QTest::newRow("Chinese") << QLocale(QStringLiteral("zh_CN")) << QStringLiteral("zh_CN");
        QTest::newRow("traditional Chinese") << QLocale(QStringLiteral("zh_TW")) << QStringLiteral("zh_TW");
        QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << QStringLiteral("de_DE");
        QTest::newRow("English") << QLocale(QStringLiteral("en_US")) << QStringLiteral("en_US");
    }

    void dialogLocale()
    {
        QFETCH(QLocale, system);
        QFETCH(QString, expected);
        QCOMPARE(quorrin::DialogLocale(system).name(), expected);
    }

    // Runs before any translation is installed: a folder without catalogues changes nothing.
    void missingTranslationsLeaveEnglishTexts()
    {
        const QString emptyFolder = QDir::tempPath() + QStringLiteral("/quorrin-no-translations-here");
        // An installation that finds no catalogue reports false, and the button read next must
        // still have the toolkit's built-in text.
        QVERIFY(!quorrin::InstallDialogTranslations(QLocale(QStringLiteral("zh_CN")), emptyFolder));
        QCOMPARE(ButtonText(QMessageBox::Cancel), QStringLiteral("Cancel"));
    }

    void chineseTextsInMessageBoxAndFolderDialog()
    {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + QStringLiteral("/qt_zh_CN.qm"))) {
            QSKIP("Qt's Chinese translations are not installed (Debian: qt6-translations-l10n)");
        }
        // Passing the C locale through DialogLocale() covers both steps together: no language
        // becomes zh_CN, and zh_CN loads the catalogue.
        QVERIFY(quorrin::InstallDialogTranslations(quorrin::DialogLocale(QLocale::c())));

        QCOMPARE(ButtonText(QMessageBox::Ok), QStringLiteral("确定"));
        QCOMPARE(ButtonText(QMessageBox::Cancel), QStringLiteral("取消"));

        // The folder dialog as the save-folder chooser sets it up.
        QFileDialog dialog(nullptr, QStringLiteral("保存目录"));
        // A native dialog has no Qt child widgets, so findChild() below would have no button box
        // to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        // In Directory mode Qt labels the Open button "Choose" instead of "Open", which is why the
        // expected text is the one for choosing, with its shortcut letter.
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("选择(&C)"));
    }
};

QTEST_MAIN(DialogTranslationsTest)
#include "dialog_translations_qtest.moc"
