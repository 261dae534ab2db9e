/*
 * Connects the program's message pump to Qt: InstallQtMessagePump registers PumpQtEvents, which
 * looks for the application object at each call.
 */
#include "platform/qt/qt_message_pump.h"

#include "platform/message_pump.h"

#include <QCoreApplication>

namespace quorrin {

namespace {

void PumpQtEvents()
{
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace

void InstallQtMessagePump() { SetMessagePump(&PumpQtEvents); }

}  // namespace quorrin
