/*
 * Reads a process's memory map from Linux's /proc and collects the distinct names of its mapped
 * libraries, or an empty set when the map cannot be opened.
 */
#include "testing/mapped_libraries.h"

#include <QFile>

namespace orvanta::testing {

QSet<QString> mappedLibraries(qint64 pid)
{
    QSet<QString> libraries;
    QFile maps(pid > 0 ? QStringLiteral("/proc/%1/maps").arg(pid)
                       : QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return libraries;
    }
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype fileStart = line.indexOf('/');
        const QString name = QFile::decodeName(line.mid(fileStart)).trimmed().section('/', -1);
        // Anonymous mappings hold no slash and are passed over.
        if (fileStart >= 0 && name.contains(QLatin1String(".so"))) {
            libraries.insert(name);
        }
    }
    return libraries;
}

} // namespace orvanta::testing
