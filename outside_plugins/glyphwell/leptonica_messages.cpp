/*
 * Routes the image library's messages into a Qt logging category, installing the handler once per
 * process however many threads call, and trims each message because Qt ends its own lines.
 */
#include "outside_plugins/glyphwell/leptonica_messages.h"

#include <QByteArray>
#include <QLoggingCategory>

#include <leptonica/allheaders.h>

#include <mutex>

namespace orvanta {

namespace {

// Off unless asked for (QT_LOGGING_RULES="glyphwell.leptonica.debug=true").
Q_LOGGING_CATEGORY(leptonicaLog, "glyphwell.leptonica", QtInfoMsg)

void toDebugLog(const char* message)
{
    qCDebug(leptonicaLog, "%s", QByteArray(message).trimmed().constData());
}

} // namespace

void sendLeptonicaMessagesToTheDebugLog()
{
    static std::once_flag once;
    std::call_once(once, [] { leptSetStderrHandler(toDebugLog); });
}

} // namespace orvanta
