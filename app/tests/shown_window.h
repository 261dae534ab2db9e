#pragma once
// The program's window as it starts, for the tests of the real window: the shared objects made, the window created
// with the program's own event handlers and shown; closed through the exit clean-up.
// moc cannot parse the enum of the form's control names, and needs none of these headers.
#ifndef Q_MOC_RUN
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_events.h"
#endif

#include <QTest>

#include <memory>

namespace quorrin::testing {

class ShownWindow {
public:
    // Shows the window; false when it does not appear.
    bool Open()
    {
        CreateSharedObjects();
        window_ = std::make_unique<MainWindow>();
        events_ = std::make_unique<WindowEvents>(*window_);
        events_->OnWindowCreated();
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get());
    }

    void Close()
    {
        events_->ExitCleanUp();
        events_.reset();
        window_.reset();
    }

    MainWindow* Window() const { return window_.get(); }
    WindowEvents* Events() const { return events_.get(); }

private:
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<WindowEvents> events_;
};

}  // namespace quorrin::testing
