/*
 * Decides whether a picture file can be sent and, if so, reads it whole. The name and file type
 * are checked first, then the bytes are read, then the content is compared with the extension; the
 * first check that fails sets the refusal and ends the work. The actual reading can be swapped
 * through one process-wide slot.
 */
#include "src/features/media/domain/utils/picture_file_reader.h"

#include "platform/image/picture_limits.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvanta {

namespace {

// An empty function in this slot means that the default readRegularFile is used; setting an empty
// reader restores that default.
PictureFileReader::Reader& readerSlot()
{
    static PictureFileReader::Reader reader;
    return reader;
}

// Failures without a message of their own, such as a file that is too large, fall to the general
// unreadable text.
QString messageFor(RegularFileRead::Failure failure)
{
    switch (failure) {
    case RegularFileRead::Failure::Missing:
        return PictureFileReader::kFileNotFound;
    case RegularFileRead::Failure::NotRegular:
        return PictureFileReader::kUnsupportedType;
    case RegularFileRead::Failure::ShortRead:
        return PictureFileReader::kShortRead;
    case RegularFileRead::Failure::Unreadable:
    case RegularFileRead::Failure::TooLarge:
    case RegularFileRead::Failure::None:
        break;
    }
    return PictureFileReader::kUnreadable;
}

} // namespace

bool PictureFileReader::isSendableFileName(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return false;
    }
    for (const QChar c : fileName) {
        // U+FFFD stands for bytes the name's encoding could not give: that name cannot be
        // opened again from its text.
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter) {
            return false;
        }
    }
    return true;
}

std::optional<QString> PictureFileReader::refusalBeforeReading(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (!isSendableFileName(fileName)) {
        return kInvalidName;
    }
    struct stat info {};
    // Links are followed: one that leads nowhere is a missing file.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return kFileNotFound;
    }
    if (!S_ISREG(info.st_mode)) {
        return kUnsupportedType;
    }
    return std::nullopt;
}

PictureFileRead PictureFileReader::read(const QString& path)
{
    PictureFileRead result;
    if (const std::optional<QString> refusal = refusalBeforeReading(path)) {
        result.refusal = refusal;
        return result;
    }
    // The path is opened after the earlier check, so the file may have changed or gone since; the
    // read's own failure is therefore handled as well.
    RegularFileRead file = readerSlot() ? readerSlot()(path) : readRegularFile(path);
    if (!file.ok()) {
        result.refusal = messageFor(file.failure);
        return result;
    }
    // An empty file, or one whose bytes are not the picture its name says, is not a picture.
    const QString fileName = QFileInfo(path).fileName();
    // The jpe suffix is tested straight against the JPEG content check; the other extensions go
    // through contentMatchesPictureExtension.
    const bool jpe =
        QFileInfo(fileName).suffix().compare(QLatin1String("jpe"), Qt::CaseInsensitive) == 0;
    if (jpe ? !looksLikeJpeg(file.bytes) : !contentMatchesPictureExtension(fileName, file.bytes)) {
        result.refusal = kUnsupportedType;
        return result;
    }
    result.bytes = std::move(file.bytes);
    // The stamp comes from the read itself, not from a second look at the path, so it describes
    // the file whose bytes are held here.
    result.stamp = RegularFileStamp{file.sizeBytes, file.modifiedMsecsSinceEpoch};
    return result;
}

void PictureFileReader::setReaderForTesting(Reader reader)
{
    readerSlot() = std::move(reader);
}

} // namespace orvanta
