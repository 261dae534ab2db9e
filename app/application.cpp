#include "app/application.h"

#include "app/command_line.h"
#include "app/main_window.h"
#include "app/shared_state.h"
#include "app/window_language.h"
#include "platform/qt/qt_message_pump.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace quorrin {
namespace {

// What the toolkit says while it brings up the window platform, held back until it is up. When the platform cannot
// start (a display that is named but cannot be reached), the toolkit gives up with a fatal message, a page about
// its plugins, and would abort with a core dump; instead the user gets one line and the exit status 1.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler toolkitHandler = nullptr;

void HoldStartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(DisplayUnreachableText(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                          std::getenv("WAYLAND_DISPLAY"))
                       .c_str(),
                   stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, QByteArray(context.category), text});
}

// The messages held while the platform came up, passed on as the toolkit would have shown them.
void ReleaseStartUpMessages()
{
    qInstallMessageHandler(toolkitHandler);
    for (const HeldMessage& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (toolkitHandler != nullptr) {
            toolkitHandler(message.type, context, message.text);
        }
    }
    heldMessages.clear();
}

}  // namespace

int RunApplication(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    const CommandLine commandLine = ReadCommandLine(arguments);
    switch (commandLine.request) {
        case StartRequest::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case StartRequest::Version:
            std::printf("quorrin-photo %s\n", QUORRIN_VERSION);
            return 0;
        case StartRequest::Unknown:
            std::fprintf(stderr, "quorrin-photo: unknown argument %s\n\n%s", commandLine.unknown.c_str(),
                         UsageText().c_str());
            return 2;
        case StartRequest::Window:
            break;
    }
    if (!DisplayAvailable(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"))) {
        std::fputs(NoDisplayText().c_str(), stderr);
        return 1;
    }

    // The toolkit sees the program's name only: no argument reaches it.
    int toolkitArgc = 1;
    char programName[] = "quorrin-photo";
    char* toolkitArgv[] = {programName, nullptr};
    toolkitHandler = qInstallMessageHandler(HoldStartUpMessage);
    QApplication application(toolkitArgc, toolkitArgv);
    ReleaseStartUpMessages();
    // Ties the windows to the installed menu entry (the task bar's icon and name on Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral(QUORRIN_APP_ID));
    InstallTranslations(ChooseWindowLanguage(QLocale::system()), QLocale::system());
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
