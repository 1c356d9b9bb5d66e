/*
 * Looks at and reads regular files through POSIX calls. The stamp functions query the path alone,
 * while the full read opens it once and takes type, size, time and bytes from that single
 * descriptor, so they all describe the same file. The descriptor is closed on each way out, and a
 * failed read carries its reason.
 */
#include "platform/storage/regular_file.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

qint64 modifiedMsecs(const struct stat& info)
{
    // The rest below a millisecond is dropped: 5 s and 250999999 ns give 5250.
    return qint64(info.st_mtim.tv_sec) * 1000 + qint64(info.st_mtim.tv_nsec) / 1000000;
}

} // namespace

std::optional<RegularFileStamp> regularFileStamp(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return RegularFileStamp{qint64(info.st_size), modifiedMsecs(info)};
}

bool isRegularFile(const QString& path)
{
    return regularFileStamp(path).has_value();
}

RegularFileRead readRegularFile(const QString& path, qint64 maxBytes)
{
    RegularFileRead result;
    const QByteArray encoded = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a pipe that has no writer would wait for one.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.failure = errno == ENOENT ? RegularFileRead::Failure::Missing
                                         : RegularFileRead::Failure::Unreadable;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.failure = RegularFileRead::Failure::NotRegular;
        return result;
    }
    result.sizeBytes = qint64(info.st_size);
    result.modifiedMsecsSinceEpoch = modifiedMsecs(info);
    if (maxBytes > 0 && result.sizeBytes > maxBytes) {
        ::close(fd);
        result.failure = RegularFileRead::Failure::TooLarge;
        return result;
    }
    result.bytes.resize(result.sizeBytes);
    qint64 readBytes = 0;
    while (readBytes < result.sizeBytes) {
        const ssize_t got =
            ::read(fd, result.bytes.data() + readBytes, size_t(result.sizeBytes - readBytes));
        // A signal that interrupts the read is no failure; the same stretch is asked for again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 means the file ended early, for instance because it was shortened after fstat.
        if (got <= 0) {
            break;
        }
        readBytes += got;
    }
    ::close(fd);
    if (readBytes != result.sizeBytes) {
        result.bytes.clear();
        result.failure = RegularFileRead::Failure::ShortRead;
    }
    return result;
}

} // namespace orvanta
