/*
 * Reads both folders from the environment at each call; only the bin folder has a fallback, the
 * running program's own folder.
 */
#include "testing/test_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace orvanta::testing {

QString sourceDir()
{
    return qEnvironmentVariable("ORVANTA_SOURCE_DIR");
}

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("ORVANTA_BIN_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

} // namespace orvanta::testing
