// The start button of the real window runs the real batch: the collected files are filed under the save folder,
// the status bar ends on "完成", and a drop while the run is under way changes neither the list nor the run.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_events.h"
#include "organiser/tests/exif_picture.h"
#include "tests/support/temp_dir.h"
#endif

#include <QLabel>
#include <QPushButton>
#include <QTest>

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

        events_->OnFolderDropped((temp.Text() + "/Other").c_str());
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

private:
    std::unique_ptr<quorrin::MainWindow> window_;
    std::unique_ptr<quorrin::WindowEvents> events_;
};

QTEST_MAIN(StartButtonTest)
#include "start_button_qtest.moc"
