/*
 * Hushes Qt by putting a filter in front of the message handler in use, which drops debug, info
 * and warning messages and hands the rest on. The displaced handler is kept in qtHandler for the
 * filter to call and for a later call to put back.
 */
#include "imaging/library/library_warnings.h"

#include <tiffio.h>

#include <QtGlobal>

namespace quorrin {

namespace {

QtMessageHandler qtHandler = nullptr;  // the one in place before the filter
bool filterInstalled = false;

void WithoutWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) {
        return;
    }
    if (qtHandler != nullptr) {
        qtHandler(type, context, message);
    }
}

TIFFErrorHandler TiffDefaultWarnings()
{
    static const TIFFErrorHandler handler = [] {
        const TIFFErrorHandler current = TIFFSetWarningHandler(nullptr);
        TIFFSetWarningHandler(current);
        return current;
    }();
    return handler;
}

}  // namespace

void ShowLibraryWarnings(bool shown)
{
    TIFFSetWarningHandler(shown ? TiffDefaultWarnings() : nullptr);
    // Repeated calls must not install the filter twice: Qt would return the filter itself as the
    // earlier handler, and it would then call itself without end.
    if (!shown && !filterInstalled) {
        qtHandler = qInstallMessageHandler(WithoutWarnings);
        filterInstalled = true;
    } else if (shown && filterInstalled) {
        qInstallMessageHandler(qtHandler);
        filterInstalled = false;
    }
}

}  // namespace quorrin
