#include "app/application.h"

#include "app/dialog_translations.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "platform/qt/qt_message_pump.h"

#include <QApplication>

namespace quorrin {

int RunApplication()
{
    // The toolkit sees the program's name only: no argument reaches it.
    int argc = 1;
    char programName[] = "quorrin-photo";
    char* argv[] = {programName, nullptr};
    QApplication application(argc, argv);
    // Ties the windows to the installed menu entry (the task bar's icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORRIN_APP_ID));
    InstallDialogTranslations(DialogLocale(QLocale::system()));
    return RunMainWindow();
}

int RunMainWindow(const EventRoutines& routines)
{
    CreateSharedObjects();

    // The exit clean-up runs once, after the message loop has ended and before the window is destroyed (the
    // drop target unregisters from a live log view). It waits for a running batch first.
    WindowEvents* events = nullptr;
    const QMetaObject::Connection exitCleanUp = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&events] {
        if (events != nullptr) {
            events->ExitCleanUp();
        } else {
            ReleaseSharedObjects();
        }
    });

    StartGdiplus();
    // A long scan of a dropped folder runs on this thread and keeps the window answering through this pump.
    InstallQtMessagePump();

    MainWindow window;
    WindowEvents windowEvents(window, routines);
    events = &windowEvents;
    windowEvents.OnWindowCreated();
    window.show();

    const int code = QApplication::exec();
    QObject::disconnect(exitCleanUp);
    return code;
}

}  // namespace quorrin
