// The window's language follows the locale: Chinese under zh_* and when no locale is set, English under any other;
// the toolkit's own texts (message-box buttons, the folder dialog) speak the same language as the window.

#include "app/window_language.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

Q_DECLARE_METATYPE(quorrin::WindowLanguage)

namespace {

QString ButtonText(QMessageBox::StandardButton which)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    return box.button(which)->text();
}

}  // namespace

class WindowLanguageTest : public QObject {
    Q_OBJECT

private slots:
    void windowLanguageAndDialogLocale_data()
    {
        QTest::addColumn<QLocale>("system");
        QTest::addColumn<quorrin::WindowLanguage>("language");
        QTest::addColumn<QString>("dialogs");  // the toolkit's texts beside Chinese window texts
        const auto chinese = quorrin::WindowLanguage::Chinese;
        const auto english = quorrin::WindowLanguage::English;
        QTest::newRow("no locale set") << QLocale::c() << chinese << QStringLiteral("zh_CN");
        QTest::newRow("Chinese") << QLocale(QStringLiteral("zh_CN")) << chinese << QStringLiteral("zh_CN");
        QTest::newRow("traditional Chinese") << QLocale(QStringLiteral("zh_TW")) << chinese << QStringLiteral("zh_TW");
        QTest::newRow("Singapore Chinese") << QLocale(QStringLiteral("zh_SG")) << chinese << QStringLiteral("zh_SG");
        QTest::newRow("English") << QLocale(QStringLiteral("en_US")) << english << QString();
        QTest::newRow("British English") << QLocale(QStringLiteral("en_GB")) << english << QString();
        QTest::newRow("German") << QLocale(QStringLiteral("de_DE")) << english << QString();
        QTest::newRow("Japanese") << QLocale(QStringLiteral("ja_JP")) << english << QString();
    }

    void windowLanguageAndDialogLocale()
    {
        QFETCH(QLocale, system);
        QFETCH(quorrin::WindowLanguage, language);
        QFETCH(QString, dialogs);
        QCOMPARE(quorrin::ChooseWindowLanguage(system), language);
        if (language == quorrin::WindowLanguage::Chinese) {
            QCOMPARE(quorrin::DialogLocale(system).name(), dialogs);
        }
    }

    // Runs before any translation is installed: folders without catalogues change nothing.
    void missingToolkitTranslationsLeaveEnglishTexts()
    {
        QVERIFY(!quorrin::InstallDialogTranslations(QLocale(QStringLiteral("zh_CN")), EmptyFolder()));
        QCOMPARE(ButtonText(QMessageBox::Cancel), QStringLiteral("Cancel"));
    }

    // English asked for without its catalogue (a program copied away from its files): the window speaks Chinese,
    // and so do its dialogs, rather than Chinese texts inside English dialogs.
    void withoutTheEnglishCatalogueEverythingSpeaksChinese()
    {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!QFile::exists(folder + QStringLiteral("/qt_zh_CN.qm"))) {
            QSKIP("Qt's Chinese translations are not installed (Debian: qt6-translations-l10n)");
        }
        QCOMPARE(quorrin::InstallTranslations(quorrin::WindowLanguage::English, QLocale(QStringLiteral("en_US")),
                                              EmptyFolder()),
                 quorrin::WindowLanguage::Chinese);

        QCOMPARE(ButtonText(QMessageBox::Ok), QStringLiteral("确定"));
        QCOMPARE(ButtonText(QMessageBox::Cancel), QStringLiteral("取消"));
        // The folder dialog as the save-folder chooser sets it up.
        QFileDialog dialog(nullptr, QStringLiteral("保存目录"));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons != nullptr);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("选择(&C)"));
    }

private:
    static QString EmptyFolder() { return QDir::tempPath() + QStringLiteral("/quorrin-no-translations-here"); }
};

QTEST_MAIN(WindowLanguageTest)
#include "window_language_qtest.moc"
