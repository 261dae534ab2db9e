// The drop target on a real log view: synthetic drag-and-drop events sent to the editor's viewport, where the
// window system delivers them.
// moc cannot read the control names of the window's operations; it needs nothing from these headers.
#ifndef Q_MOC_RUN
#include "intake/drop_target.h"
#include "platform/message_filter.h"
#include "platform/windows_version_facts.h"
#endif

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

using namespace quorrin;

namespace {

// The caller owns the returned object: DragAndDrop takes it over, and a test that sends its events
// itself holds it in a unique_ptr. The paths need not exist, because QUrl::fromLocalFile merely
// turns the text into a file URL. An empty vector still gives an object, with an empty URL list.
QMimeData* FileDrag(const std::vector<QString>& paths)
{
    auto* mime = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
    }
    mime->setUrls(urls);
    return mime;
}

QMimeData* TextDrag(const QString& text)
{
    auto* mime = new QMimeData;
    mime->setText(text);
    return mime;
}

// What the receiver answered, read back from the enter and drop events once they were sent; the
// answer to the move in between is not kept.
struct DropOutcome {
    bool enterAccepted = false;
    bool dropAccepted = false;
    Qt::DropAction dropAction = Qt::IgnoreAction;
};

// One drag over the widget and a drop on it, as the window system delivers them.
DropOutcome DragAndDrop(QWidget* target, QMimeData* mimeData)
{
    // The events hold a bare pointer to the mime data, so it must stay alive until the last of
    // them is handled. It is freed on return, after the queued work has run.
    std::unique_ptr<QMimeData> mime(mimeData);
    const QPoint at(10, 10);
    DropOutcome outcome;
    // Copy and move are both on offer, so the action read back at the end tells which of the two
    // was settled on.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    outcome.enterAccepted = enter.isAccepted();
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    outcome.dropAccepted = drop.isAccepted();
    outcome.dropAction = drop.dropAction();
    // The dropped paths are handed on from the event loop.
    QCoreApplication::processEvents();
    return outcome;
}

// Takes a lower-case letter a to z, because the key code is counted from Qt::Key_A: 'x' is 23
// after 'a', which gives Qt::Key_X. The character travels along as the event's text. No key
// release follows.
void TypeKey(QWidget* target, char c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c - 'a'), Qt::NoModifier, QString(QChar(c)));
    QCoreApplication::sendEvent(target, &press);
}

// Facts as a successful query leaves them. The test that needs a failed query clears
// versionQuerySucceeded on the result.
WindowsVersionFacts Version(std::uint32_t major, std::uint32_t minor, std::uint16_t productType = 1,
                            std::uint16_t architecture = 0)
{
    WindowsVersionFacts facts;
    facts.versionQuerySucceeded = true;
    facts.major = major;
    facts.minor = minor;
    facts.productType = productType;
    facts.processorArchitecture = architecture;
    facts.productCode = 48;
    return facts;
}

}  // namespace

// Qt Test calls init before and cleanup after each test function, and for each data row, so no
// editor and no recorded path carries over from one to the next. The recorder callbacks append to
// received_, which the tests compare with the paths they dropped.
class DropTargetTest : public QObject {
    Q_OBJECT

private slots:
    // The editor is never shown; the events are sent to it directly. Its size makes room for the
    // point (10, 10) at which DragAndDrop drops.
    void init()
    {
        editor_ = std::make_unique<QsciScintilla>();
        editor_->resize(400, 300);
        received_.clear();
    }

    // Some tests destroy the editor themselves; resetting the empty pointer again does nothing.
    void cleanup() { editor_.reset(); }

    // Each item in order, then the end of the drop once, so that the items of one drop can be taken together.
    void handsEveryDroppedItemToTheCallbackInOrderThenTheEnd()
    {
        DropTarget target;
        target.Register(editor_.get(), Recorder(), EndRecorder());
        const QString folder = QString::fromUtf8("/照片/2019");
        // Counts the file drops the editor handles itself, by the signal it emits for them.
        QSignalSpy editorDrops(editor_.get(), &QsciScintillaBase::SCN_URIDROPPED);
        const DropOutcome outcome =
            DragAndDrop(editor_->viewport(), FileDrag({folder, "/photos/a.jpg", "/photos/sub folder"}));
        QVERIFY(outcome.enterAccepted);
        QVERIFY(outcome.dropAccepted);
        QCOMPARE(outcome.dropAction, Qt::CopyAction);
        // The expected paths are in the file system's encoding, as QFile::encodeName gives it, and
        // the end marker stands once after all three, not after each.
        const std::vector<std::string> expected = {QFile::encodeName(folder).toStdString(), "/photos/a.jpg",
                                                   "/photos/sub folder", kEnd};
        QCOMPARE(received_, expected);
        DragAndDrop(editor_->viewport(), FileDrag({"/one"}));
        // The first drop left four entries; the second adds its one path and an end marker of its
        // own, six in all.
        QCOMPARE(received_.size(), expected.size() + 2);
        QCOMPARE(received_.back(), std::string(kEnd));
        // The drop never reaches the editor.
        QCOMPARE(editorDrops.count(), 0);
    }

    // Sends the events itself instead of through DragAndDrop, which runs the event loop before it
    // returns and so hides the moment between taking the drop and handing on its paths.
    void takesTheDropAtOnceAndHandsThePathsOnAfterwards()
    {
        DropTarget target;
        // The end callback may be left out; received_ then holds paths alone.
        target.Register(editor_.get(), Recorder());
        std::unique_ptr<QMimeData> mime(FileDrag({"/photos"}));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor_->viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(editor_->viewport(), &drop);
        // The drag source learns at once that the drop was taken, before any path is worked on.
        QVERIFY(drop.isAccepted());
        QVERIFY(received_.empty());
        QCoreApplication::processEvents();
        QCOMPARE(received_, std::vector<std::string>{"/photos"});

        // A drop still on its way when the window goes is dropped with it.
        QCoreApplication::sendEvent(editor_->viewport(), &enter);
        QCoreApplication::sendEvent(editor_->viewport(), &drop);
        editor_.reset();
        QCoreApplication::processEvents();
        // The one entry is still that of the first drop, so the second, whose editor was destroyed
        // before the event loop ran, has added nothing.
        QCOMPARE(received_.size(), std::size_t{1});
    }

    void makesNoCallForADropWithoutLocalFiles()
    {
        DropTarget target;
        // An end callback is registered too, so an empty received_ also proves that neither drag
        // was reported as a drop that ended.
        target.Register(editor_.get(), Recorder(), EndRecorder());
        QSignalSpy editorDrops(editor_.get(), &QsciScintillaBase::SCN_URIDROPPED);
        DragAndDrop(editor_->viewport(), FileDrag({}));
        auto* remote = new QMimeData;
        remote->setUrls({QUrl("https://example.org/a.jpg")});
        DragAndDrop(editor_->viewport(), remote);
        QVERIFY(received_.empty());
        // An address that names no local file is the editor's to handle.
        QCOMPARE(editorDrops.count(), 1);
    }

    void deliversAPathLongerThan999BytesWhole()
    {
        DropTarget target;
        target.Register(editor_.get(), Recorder());
        QString longPath;
        // One part is 21 UTF-16 units, so the loop stops after 72 parts at 1512 units. In UTF-8 a
        // part takes 41 bytes (1 + 10 * 3 + 10), which makes 2952, well beyond the 999 in
        // question.
        while (longPath.size() < 1500) {
            longPath += QString::fromUtf8("/一个很长的文件夹名字abcdefghij");
        }
        DragAndDrop(editor_->viewport(), FileDrag({longPath}));
        QCOMPARE(received_.size(), std::size_t{1});
        QVERIFY(received_[0].size() > 1000);
        QCOMPARE(received_[0], QFile::encodeName(longPath).toStdString());
    }

    void leavesTextDropsAndTypingToTheEditor()
    {
        DropTarget target;
        target.Register(editor_.get(), Recorder());
        const DropOutcome outcome = DragAndDrop(editor_->viewport(), TextDrag("dropped text"));
        QVERIFY(outcome.enterAccepted);
        QCOMPARE(editor_->text(), QString("dropped text"));
        // Puts the caret at the start, so that the typed letter has a known place in front of the
        // dropped text.
        editor_->setCursorPosition(0, 0);
        TypeKey(editor_.get(), 'x');
        QCOMPARE(editor_->text(), QString("xdropped text"));
        QVERIFY(received_.empty());
    }

    void unregisterGivesTheEditorItsOwnHandlingBack()
    {
        // Noted before Register, because Unregister has to restore whatever the viewport had, not
        // a fixed value.
        const bool acceptedDropsBefore = editor_->viewport()->acceptDrops();
        QSignalSpy editorDrops(editor_.get(), &QsciScintillaBase::SCN_URIDROPPED);
        DropTarget target;
        target.Register(editor_.get(), Recorder());
        target.Unregister();
        QCOMPARE(editor_->viewport()->acceptDrops(), acceptedDropsBefore);

        DragAndDrop(editor_->viewport(), FileDrag({"/photos"}));
        QVERIFY(received_.empty());
        QCOMPARE(editorDrops.count(), 1);
        TypeKey(editor_.get(), 'y');
        QCOMPARE(editor_->text(), QString("y"));
        target.Unregister();  // a second time is harmless
    }

    // The inner block ends the target's life while the editor lives on; the drop after it must
    // find the editor's own handling, just as after a call to Unregister.
    void destroyingTheObjectUnregisters()
    {
        QSignalSpy editorDrops(editor_.get(), &QsciScintillaBase::SCN_URIDROPPED);
        {
            DropTarget target;
            target.Register(editor_.get(), Recorder());
        }
        DragAndDrop(editor_->viewport(), FileDrag({"/photos"}));
        QVERIFY(received_.empty());
        QCOMPARE(editorDrops.count(), 1);
    }

    // There is nothing to compare: the test passes if no step crashes. The second target goes
    // through Unregister and then its destructor after its editor is gone.
    void outlivingTheWindowOrNeverRegisteringIsHarmless()
    {
        {
            DropTarget neverRegistered;
        }
        DropTarget target;
        target.Register(editor_.get(), Recorder());
        editor_.reset();
        target.Unregister();
    }

    // A route left over from the first Register would show as a path recorded twice.
    void registeringTwiceRoutesEachDropOnce()
    {
        DropTarget target;
        target.Register(editor_.get(), Recorder());
        target.Register(editor_.get(), Recorder());
        DragAndDrop(editor_->viewport(), FileDrag({"/a", "/b"}));
        QCOMPARE(received_, (std::vector<std::string>{"/a", "/b"}));
        DragAndDrop(editor_->viewport(), TextDrag("t"));
        QCOMPARE(editor_->text(), QString("t"));
    }

    // A plain widget has no viewport, so the events go to the widget itself. QWidget starts with
    // drops refused, which is why Register must switch them on and Unregister off again.
    void takesDropsOnAPlainWidgetItself()
    {
        QWidget plain;
        DropTarget target;
        target.Register(&plain, Recorder());
        QVERIFY(plain.acceptDrops());
        DragAndDrop(&plain, FileDrag({"/one"}));
        QCOMPARE(received_, std::vector<std::string>{"/one"});
        target.Unregister();
        QVERIFY(!plain.acceptDrops());
    }

    // Qt Test finds these rows by the _data ending of the name. Of the systems listed, 5.1 and the
    // 5.2 row with product type 1 and architecture 9 expect no filter change. 5.0 does expect
    // them, and so does a query that failed.
    void letsTheDropMessagesThroughTheFilterUnlessTheSystemIsWindowsXp_data()
    {
        QTest::addColumn<bool>("queried");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("productType");
        QTest::addColumn<int>("architecture");
        QTest::addColumn<bool>("filtered");
        QTest::newRow("Windows 7") << true << 6 << 1 << 1 << 0 << true;
        QTest::newRow("Windows 10") << true << 10 << 0 << 1 << 0 << true;
        QTest::newRow("empty name") << false << 0 << 0 << 0 << 0 << true;
        QTest::newRow("Windows 2000") << true << 5 << 0 << 1 << 0 << true;
        QTest::newRow("Windows XP") << true << 5 << 1 << 1 << 0 << false;
        QTest::newRow("Windows XP Professional x64 Edition") << true << 5 << 2 << 1 << 9 << false;
    }

    void letsTheDropMessagesThroughTheFilterUnlessTheSystemIsWindowsXp()
    {
        QFETCH(bool, queried);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, productType);
        QFETCH(int, architecture);
        QFETCH(bool, filtered);
        // Built as a successful query first; the row's own flag then replaces that, which is how
        // the failed query comes about.
        WindowsVersionFacts facts = Version(major, minor, productType, architecture);
        facts.versionQuerySucceeded = queried;
        ScopedWindowsVersionFacts version(facts);
        // Cleared just before Register, so that the comparison sees no changes recorded for an
        // earlier row or test.
        ClearRecordedMessageFilterChanges();

        DropTarget target;
        target.Register(editor_.get(), Recorder());

        // The vectors are compared element by element, so the order of the three changes counts as
        // well as their values.
        const std::vector<MessageFilterChange> expected =
            filtered ? std::vector<MessageFilterChange>{{0x0233, 1}, {0x004A, 1}, {0x0049, 1}}
                     : std::vector<MessageFilterChange>{};
        QVERIFY(RecordedMessageFilterChanges() == expected);
    }

private:
    // Stands in received_ among the paths. The local paths dropped in these tests begin with "/",
    // so none can be mistaken for it.
    static constexpr const char* kEnd = "(end of the drop)";

    // The callback copies the text into a std::string, so the pointer need be valid just for the
    // call; it must not be null. It captures this, so it may not be called after the test object
    // is gone.
    DropCallback Recorder()
    {
        return [this](const char* path) { received_.emplace_back(path); };
    }

    // Appends to the same vector as Recorder, which makes the order of paths and end visible.
    DropEnded EndRecorder()
    {
        return [this] { received_.emplace_back(kEnd); };
    }

    // Null between tests, and within a test once that test has destroyed the window.
    std::unique_ptr<QsciScintilla> editor_;
    std::vector<std::string> received_;
};

// Provides main with the application object that widgets need. The generated source is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(DropTargetTest)
#include "drop_target_qtest.moc"
