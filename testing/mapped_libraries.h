#pragma once

#include <QSet>
#include <QString>

namespace orvanta::testing {

// The file names of the shared libraries a process has mapped: this process when `pid` is 0.
QSet<QString> mappedLibraries(qint64 pid = 0);

} // namespace orvanta::testing
