#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

// One file found directly in a patient's picture folder.
struct LegacyLocalFile {
    // The file name with its extension.
    QString name;
    QString path;
    qint64 sizeBytes = 0;
    // The modification time, in microseconds since the epoch.
    qint64 modifiedUs = 0;

    bool operator==(const LegacyLocalFile&) const = default;
};

// The picture folders of the previous version: "<root>/PhotoLibrary/<id padded to 5 digits>".
// Only ids made of digits name a folder, so that no value read from the old database can point
// a path anywhere else.
class LegacyPictureFolder {
public:
    static inline const QString kLibraryFolderName = QStringLiteral("PhotoLibrary");

    // Whether the id may name a folder: one or more of the digits 0 to 9, nothing else.
    static bool isAcceptedId(const QString& id);
    // The id left-padded with "0" to 5 characters; 5 or more characters stay unchanged.
    static QString paddedId(const QString& id);
    // The patient's folder, none when the id is refused.
    static std::optional<QString> folderPath(const QString& rootPath, const QString& id);

    // Every file directly in the patient's folder (sub-folders are not read), in listing order,
    // except "Thumbs.db" and ".DS_Store" in any case and names that begin with "thumb_". Empty
    // when the id is refused or the folder does not exist. Throws LegacyDataException when the
    // folder exists but cannot be listed.
    static QList<LegacyLocalFile> listFiles(const QString& rootPath, const QString& id);

    // Whether a file is a picture that the practice server keeps (a JPEG by its extension).
    static bool isImportablePicture(const QString& fileName);
    // The importable pictures whose modification time lies in [startUs, endUs], both bounds
    // included, in their order.
    static QList<LegacyLocalFile> picturesInPeriod(const QList<LegacyLocalFile>& files,
                                                   qint64 startUs, qint64 endUs);
};

} // namespace orvanta
