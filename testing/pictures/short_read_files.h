#pragma once

#include "platform/storage/regular_file.h"

#include <QString>

#include <functional>

namespace orvanta::testing {

// A file reader that reads every file as readRegularFile does, except that its read of cutPath
// comes out short, as when that file shrinks while it is read.
inline std::function<RegularFileRead(const QString&)> readerCuttingShort(const QString& cutPath)
{
    return [cutPath](const QString& path) {
        RegularFileRead read = readRegularFile(path);
        if (path == cutPath) {
            read.bytes.clear();
            read.failure = RegularFileRead::Failure::ShortRead;
        }
        return read;
    };
}

} // namespace orvanta::testing
