// The start button of the real window runs the real batch: the collected files are filed under the save folder,
// the status bar ends on "完成" and the log view on the run's summary, a drop while the run is under way changes
// neither the list nor the run, and a folder dropped where it and the save folder hold each other is filed but for
// the organiser's own copies.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_events.h"
#include "organiser/tests/exif_picture.h"
#include "tests/support/temp_dir.h"
#endif

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

// Every file below folder, relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& folder)
{
    std::vector<std::string> files;
    if (fs::exists(folder)) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_directory()) {
                files.push_back(fs::relative(entry.path(), folder).string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

class StartButtonTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        quorrin::CreateSharedObjects();
        window_ = std::make_unique<quorrin::MainWindow>();
        events_ = std::make_unique<quorrin::WindowEvents>(*window_);
        events_->OnWindowCreated();
    }

    void cleanup()
    {
        events_->ExitCleanUp();
        events_.reset();
        window_.reset();
    }

    void filesTheListIntoTheSaveFolderAndADropDuringTheRunChangesNothing()
    {
        const quorrin::testing::TempDir temp;
        const std::string save = temp.Text() + "/Sorted";
        const std::string otherSave = temp.Text() + "/Elsewhere";
        fs::create_directories(save);
        const std::string picture =
            quorrin::testing::WriteExifPicture(temp, "DCIM/IMG_0001.JPG", {"2019:05:04 13:02:11", "Alpha <7>, Mk#2"});
        const std::string video = temp.WriteFile("DCIM/VID_0007.mp4", "video");
        quorrin::testing::SetLastWriteTime(video, "2020-02-28 18:40:05");
        const std::string other = temp.WriteFile("Other/IMG_9999.JPG", "another picture");

        quorrin::FileList = {picture, video};
        quorrin::SaveFolder = save;
        // click() starts the run without serving the event loop, so the run is still on its first window call
        // (it waits for the UI thread to answer the option checks) when the drop arrives.
        window_->按钮_开始整理->click();
        QVERIFY(events_->BatchActive());
        QVERIFY(!window_->按钮_开始整理->isEnabled());

        events_->OnItemsDropped({temp.Text() + "/Other"});
        QCOMPARE(quorrin::FileList, (std::vector<std::string>{picture, video}));
        // Even a list and a save folder replaced behind the window's back do not reach the running batch.
        quorrin::FileList = {other};
        quorrin::SaveFolder = otherSave;

        QTRY_COMPARE_WITH_TIMEOUT(window_->StatusPart(5)->text(), QString("完成"), 20000);
        QTRY_VERIFY(window_->按钮_开始整理->isEnabled());
        QVERIFY(!events_->BatchActive());

        QCOMPARE(FilesBelow(save), (std::vector<std::string>{"2019/05/20190504_130211_Alpha 7 Mk2_C038B450.JPG",
                                                             "2020/02/20200228_184005_B90AFBD.mp4"}));
        QVERIFY(FilesBelow(otherSave).empty());
        QVERIFY(fs::exists(picture) && fs::exists(video) && fs::exists(other));
    }

    void foldersThatHoldEachOtherAreFiledButForTheOrganisersOwnCopies_data()
    {
        QTest::addColumn<QString>("dropped");  // relative to the temporary folder
        QTest::addColumn<QString>("save");
        QTest::addColumn<QStringList>("filed");  // the save folder's new files
        QTest::addColumn<int>("alreadyThere");
        QTest::addColumn<int>("skipped");
        // The earlier copy is skipped and its picture is already there; the user's own file is filed.
        QTest::newRow("the save folder inside the dropped folder")
            << "lib"
            << "lib/Sorted" << QStringList{"2018/03/20180302_100000_AA8AEED4.jpg"} << 1 << 1;
        QTest::newRow("an import folder inside the save folder")
            << "Pictures/Import"
            << "Pictures" << QStringList{"2020/02/20200228_184005_Cam_8798CE80.JPG"} << 0 << 0;
        QTest::newRow("the save folder dropped")
            << "Pictures"
            << "Pictures"
            << QStringList{"2018/03/20180302_100000_FA66626A.mp4", "2019/07/20190701_090000_FF300E8C.jpg",
                           "2020/02/20200228_184005_Cam_8798CE80.JPG"}
            << 0 << 1;
        QTest::newRow("a year folder of the save folder dropped")
            << "Pictures/2019"
            << "Pictures" << QStringList{"2019/07/20190701_090000_FF300E8C.jpg"} << 0 << 1;
    }

    void foldersThatHoldEachOtherAreFiledButForTheOrganisersOwnCopies()
    {
        QFETCH(QString, dropped);
        QFETCH(QString, save);
        QFETCH(QStringList, filed);
        QFETCH(int, alreadyThere);
        QFETCH(int, skipped);
        const quorrin::testing::TempDir temp;
        // A library with an earlier run's copy, the picture it came from, and the user's own files.
        const std::string one =
            quorrin::testing::WriteExifPicture(temp, "lib/DCIM/IMG_0001.JPG", {"2019:05:04 13:02:11", "Cam"}, 10);
        std::filesystem::create_directories(temp.Path() / "lib/Sorted/2019/05");
        // The earlier copy as the organiser leaves it: the source's content and last-write time.
        const std::filesystem::path copy = temp.Path() / "lib/Sorted/2019/05/20190504_130211_Cam_C038B450.JPG";
        std::filesystem::copy_file(one, copy);
        std::filesystem::last_write_time(copy, std::filesystem::last_write_time(one));
        quorrin::testing::SetLastWriteTime(temp.WriteFile("lib/Sorted/mine.jpg", "mine"), "2018-03-02 10:00:00");
        quorrin::testing::WriteExifPicture(temp, "Pictures/Import/IMG_0002.JPG", {"2020:02:28 18:40:05", "Cam"}, 20);
        quorrin::testing::SetLastWriteTime(temp.WriteFile("Pictures/loose.mp4", "loose"), "2018-03-02 10:00:00");
        quorrin::testing::WriteExifPicture(temp, "Pictures/2019/05/20190504_130211_Cam_C038B450.JPG",
                                           {"2019:05:04 13:02:11", "Cam"}, 30);
        quorrin::testing::SetLastWriteTime(temp.WriteFile("Pictures/2019/beach.jpg", "beach"), "2019-07-01 09:00:00");
        const std::string saveFolder = temp.Text() + "/" + save.toStdString();
        const std::string droppedFolder = temp.Text() + "/" + dropped.toStdString();
        const std::vector<std::string> before = FilesBelow(saveFolder);
        quorrin::SaveFolder = saveFolder;

        QVERIFY(Drop(droppedFolder));
        QVERIFY(RunToTheEnd());
        std::vector<std::string> expected = before;
        for (const QString& name : filed) {
            expected.push_back(name.toStdString());
        }
        std::sort(expected.begin(), expected.end());
        QCOMPARE(FilesBelow(saveFolder), expected);
        // The summary after the list's count, "共 n 个文件：".
        const QString summary = QStringLiteral(
                                    "个文件：已整理 %1 个，编号命名 0 个，已存在 %2 个，已更新 0 个，"
                                    "跳过已整理的 %3 个，失败 0 个。\r\n")
                                    .arg(filed.size())
                                    .arg(alreadyThere)
                                    .arg(skipped);
        QVERIFY2(LogText().startsWith(QStringLiteral("\r\n整理结束。共 ")), qPrintable(LogText().left(200)));
        QVERIFY2(LogText().contains(summary), qPrintable(LogText().left(200)));

        // Dropped and run again, the new copies among the files: nothing is added.
        QVERIFY(Drop(droppedFolder));
        QVERIFY(RunToTheEnd());
        QCOMPARE(FilesBelow(saveFolder), expected);
        QVERIFY2(LogText().startsWith(QStringLiteral("\r\n整理结束，没有需要新整理的文件。")),
                 qPrintable(LogText().left(200)));
    }

private:
    // A folder dropped on the log view, as the file manager delivers it; true once it has been scanned.
    bool Drop(const std::string& folder)
    {
        quorrin::FileList.clear();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder))});
        QWidget* viewport = window_->代码编辑框1->viewport();
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return QTest::qWaitFor([] { return !quorrin::FileList.empty(); });
    }

    // Presses the start button and waits for the run's end.
    bool RunToTheEnd()
    {
        window_->StatusPart(5)->clear();
        window_->按钮_开始整理->click();
        return QTest::qWaitFor([&] { return !events_->BatchActive() && window_->StatusPart(5)->text() == "完成"; },
                               20000);
    }

    QString LogText() const { return window_->代码编辑框1->text(); }

    std::unique_ptr<quorrin::MainWindow> window_;
    std::unique_ptr<quorrin::WindowEvents> events_;
};

QTEST_MAIN(StartButtonTest)
#include "start_button_qtest.moc"
