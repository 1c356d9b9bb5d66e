#pragma once

#include "platform/storage/regular_file.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

// A picture file read whole for its upload, or the French reason it is not sent.
struct PictureFileRead {
    QByteArray bytes;
    // The size and modification time the file had when it was read.
    RegularFileStamp stamp;
    // Why the file is not sent; nothing when it can be.
    std::optional<QString> refusal;

    bool ok() const { return !refusal.has_value(); }
};

// Reads the picture files that an import sends: only a regular file, opened without blocking
// (a pipe named .jpg never holds the window), read to its end (a read cut short is refused,
// never sent truncated), whose name is fit to send and whose content is the picture its
// extension says.
class PictureFileReader {
public:
    static inline const QString kFileNotFound = QStringLiteral("Fichier non trouvé");
    static inline const QString kUnsupportedType = QStringLiteral("Type de fichier non supporté");
    static inline const QString kInvalidName = QStringLiteral("Nom de fichier invalide");
    static inline const QString kUnreadable = QStringLiteral("Fichier illisible");
    static inline const QString kShortRead =
        QStringLiteral("Lecture du fichier incomplète : le fichier n'a pas été envoyé");

    // Whether the file name can be sent as it is: not empty, no control character (newline and
    // tab included), and no character the name's bytes could not give (an undecodable name).
    static bool isSendableFileName(const QString& fileName);

    // The refusal for a path before anything is read: an unfit name, a missing file, or
    // something other than a regular file. Nothing when the file may be read.
    static std::optional<QString> refusalBeforeReading(const QString& path);

    static PictureFileRead read(const QString& path);

    // The reading of files; tests put a reader that cuts a read short.
    using Reader = std::function<RegularFileRead(const QString& path)>;
    static void setReaderForTesting(Reader reader);
};

} // namespace orvanta
