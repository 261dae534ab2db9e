#include "platform/qt/window_messages.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace quorrin {

namespace {

// The local files a drag carries, in its order, as paths in the system code page.
std::vector<std::string> LocalFilePaths(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QByteArray path = QFile::encodeName(url.toLocalFile());
        // A path with a NUL byte names no file, and would reach the receiver cut short.
        if (path.isEmpty() || path.contains('\0')) {
            continue;
        }
        paths.push_back(path.toStdString());
    }
    return paths;
}

bool CarriesLocalFiles(const QMimeData* mime) { return !LocalFilePaths(mime).empty(); }

// What a drop handle stands for: the dropped paths, until the drop is finished.
struct DropRecord {
    std::vector<std::string> paths;
};

// One message being dispatched to a window's procedure. Dispatches nest when a procedure runs an event loop.
struct Dispatch {
    Dispatch* outer = nullptr;
    bool handedOn = false;  // the chain of procedures reached the widget's own processing
};

thread_local Dispatch* currentDispatch = nullptr;

// Sits in front of the widget's own event processing and routes its events to the window's procedure.
class WindowRoute : public QObject {
public:
    WindowRoute(QWidget* window, QWidget* target) : QObject(window), window_(window), target_(target)
    {
        target_->installEventFilter(this);
    }

    QWidget* Window() const { return window_; }
    bool Detached() const { return detached_; }
    const WindowProcedure& Procedure() const { return procedure_; }
    void SetProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }

    void SetAcceptFiles(bool accept)
    {
        if (accept == acceptFiles_ || target_.isNull()) {
            return;
        }
        acceptFiles_ = accept;
        if (accept) {
            targetAcceptedDrops_ = target_->acceptDrops();
            target_->setAcceptDrops(true);
        } else {
            target_->setAcceptDrops(targetAcceptedDrops_);
        }
    }

    bool Idle() const { return !acceptFiles_ && !procedure_; }

    // Stops routing at once; the object itself goes later, as it may be in the middle of dispatching.
    void Detach()
    {
        detached_ = true;
        if (!target_.isNull()) {
            target_->removeEventFilter(this);
        }
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (detached_ || watched != target_.data()) {
            return false;
        }
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDropEvent*>(event);
                if (acceptFiles_ && CarriesLocalFiles(drag->mimeData())) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                    return true;
                }
                break;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (acceptFiles_) {
                    auto record = std::make_shared<DropRecord>(DropRecord{LocalFilePaths(drop->mimeData())});
                    if (!record->paths.empty()) {
                        // The drop is taken at once and handed to the window afterwards, the way the shell posts
                        // it once the drag has ended: the drag source is not kept waiting while the window
                        // works through the paths.
                        drop->setDropAction(Qt::CopyAction);
                        drop->accept();
                        QMetaObject::invokeMethod(
                            this,
                            [this, record] {
                                if (!detached_) {
                                    DispatchMessage(kDropFilesMessage, reinterpret_cast<std::uintptr_t>(record.get()));
                                }
                            },
                            Qt::QueuedConnection);
                        return true;
                    }
                }
                break;
            }
            default:
                break;
        }
        if (!procedure_) {
            return false;
        }
        return DispatchMessage(kEventMessageBase + static_cast<std::uint32_t>(event->type()),
                               reinterpret_cast<std::uintptr_t>(event));
    }

private:
    // True when the procedure took the event (did not hand it on to the widget).
    bool DispatchMessage(std::uint32_t message, std::uintptr_t wParam)
    {
        Dispatch dispatch{currentDispatch, false};
        currentDispatch = &dispatch;
        // A copy: the procedure may replace itself while it runs.
        const WindowProcedure procedure = procedure_;
        CallWindowProcedure(procedure, window_, message, wParam, 0);
        currentDispatch = dispatch.outer;
        return !dispatch.handedOn;
    }

    QWidget* window_;
    QPointer<QWidget> target_;
    WindowProcedure procedure_;
    bool acceptFiles_ = false;
    bool targetAcceptedDrops_ = false;
    bool detached_ = false;
};

QWidget* RouteTarget(QWidget* window)
{
    if (auto* scrollArea = qobject_cast<QAbstractScrollArea*>(window); scrollArea && scrollArea->viewport()) {
        return scrollArea->viewport();
    }
    return window;
}

WindowRoute* FindRoute(QWidget* window)
{
    for (QObject* child : window->children()) {
        if (auto* route = dynamic_cast<WindowRoute*>(child); route && !route->Detached()) {
            return route;
        }
    }
    return nullptr;
}

WindowRoute* FindOrMakeRoute(QWidget* window)
{
    if (WindowRoute* route = FindRoute(window)) {
        return route;
    }
    return new WindowRoute(window, RouteTarget(window));
}

void RemoveIfIdle(WindowRoute* route)
{
    if (route->Idle()) {
        route->Detach();
    }
}

}  // namespace

void AcceptDroppedFiles(NativeWindowHandle window, bool accept)
{
    auto* widget = static_cast<QWidget*>(window);
    if (widget == nullptr) {
        return;
    }
    if (!accept) {
        if (WindowRoute* route = FindRoute(widget)) {
            route->SetAcceptFiles(false);
            RemoveIfIdle(route);
        }
        return;
    }
    FindOrMakeRoute(widget)->SetAcceptFiles(true);
}

WindowProcedure SetWindowProcedure(NativeWindowHandle window, WindowProcedure procedure)
{
    auto* widget = static_cast<QWidget*>(window);
    if (widget == nullptr) {
        return {};
    }
    WindowRoute* route = procedure ? FindOrMakeRoute(widget) : FindRoute(widget);
    if (route == nullptr) {
        return {};
    }
    WindowProcedure previous = route->Procedure();
    route->SetProcedure(std::move(procedure));
    RemoveIfIdle(route);
    return previous;
}

std::intptr_t CallWindowProcedure(const WindowProcedure& procedure, NativeWindowHandle window, std::uint32_t message,
                                  std::uintptr_t wParam, std::intptr_t lParam)
{
    if (procedure) {
        return procedure(window, message, wParam, lParam);
    }
    if (currentDispatch != nullptr) {
        currentDispatch->handedOn = true;
    }
    return 0;
}

std::uint32_t QueryDroppedFile(std::uintptr_t drop, std::uint32_t index, std::string* path)
{
    const auto* record = reinterpret_cast<const DropRecord*>(drop);
    if (record == nullptr) {
        return 0;
    }
    if (index == kDropQueryCount) {
        return static_cast<std::uint32_t>(record->paths.size());
    }
    if (index >= record->paths.size()) {
        return 0;
    }
    if (path != nullptr) {
        *path = record->paths[index];
    }
    return static_cast<std::uint32_t>(record->paths[index].size());
}

void FinishDrop(std::uintptr_t drop)
{
    auto* record = reinterpret_cast<DropRecord*>(drop);
    if (record != nullptr) {
        std::vector<std::string>().swap(record->paths);
    }
}

QObject* WindowObject(NativeWindowHandle window) { return static_cast<QWidget*>(window); }

}  // namespace quorrin
