#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// What reading a picture file gave: its bytes, or why it could not be read.
struct RegularFileRead {
    enum class Failure { None, Missing, NotRegular, Unreadable, ShortRead, TooLarge };

    QByteArray bytes;
    Failure failure = Failure::None;
    qint64 sizeBytes = 0;               // the size the file had when it was opened
    qint64 modifiedMsecsSinceEpoch = 0; // its modification time then

    bool ok() const { return failure == Failure::None; }
};

// The size and modification time of a regular file, read without following it into a pipe,
// socket or device; nothing for anything else.
struct RegularFileStamp {
    qint64 sizeBytes = 0;
    qint64 modifiedMsecsSinceEpoch = 0;
    friend bool operator==(const RegularFileStamp&, const RegularFileStamp&) = default;
};
std::optional<RegularFileStamp> regularFileStamp(const QString& path);

// Whether the path names a regular file (links followed). A pipe, socket, device or folder is
// not one, so nothing that reads pictures ever waits on a pipe that has no writer.
bool isRegularFile(const QString& path);

// Reads a whole regular file. The file is opened without blocking and checked to be regular
// once open (so a pipe swapped in after a check is refused too), then read to its end: fewer
// bytes than its size is a failure, never a short picture. maxBytes bounds what is read
// (0: no bound).
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes = 0);

} // namespace orvanta
