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

// An entry of a patient's picture folder that is not read, with the reason shown to the user.
struct LegacySkippedEntry {
    QString name;
    QString path;
    QString reason;

    bool operator==(const LegacySkippedEntry&) const = default;
};

// What one patient's picture folder holds: the files to consider and the entries left out with
// a reason (a link leading outside the picture folders, a link loop, an unreadable or vanished
// entry, a pipe or device; the patient's folder itself when it is a link leading outside, and
// then nothing else). Sub-folders and thumbnails are left out without a word.
struct LegacyFolderListing {
    QList<LegacyLocalFile> files;
    QList<LegacySkippedEntry> skipped;
};

// The picture folders of the previous version: "<root>/PhotoLibrary/<id padded to 5 digits>".
// Only ids made of digits name a folder, so that no value read from the old database can point
// a path anywhere else.
class LegacyPictureFolder {
public:
    static inline const QString kLibraryFolderName = QStringLiteral("PhotoLibrary");

    static inline const QString kOutsideLinkReason =
        QStringLiteral("Lien vers un fichier hors des dossiers d'images");
    static inline const QString kOutsideFolderLinkReason =
        QStringLiteral("Lien vers un dossier hors des dossiers d'images");
    static inline const QString kUnsupportedTypeReason =
        QStringLiteral("Type de fichier non supporté");

    // Whether the id may name a folder: one or more of the digits 0 to 9, nothing else.
    static bool isAcceptedId(const QString& id);
    // The id left-padded with "0" to 5 characters; 5 or more characters stay unchanged.
    static QString paddedId(const QString& id);
    // The patient's folder, none when the id is refused.
    static std::optional<QString> folderPath(const QString& rootPath, const QString& id);

    // Every file directly in the patient's folder (sub-folders are not read), in listing order,
    // except "Thumbs.db" and ".DS_Store" in any case and names that begin with "thumb_". Empty
    // when the id is refused or the folder does not exist. A symbolic link is followed only when
    // its target lies inside the picture library; a patient folder that is a link leading outside
    // it is listed as skipped, and none of its files is read. Throws LegacyDataException when the
    // folder exists but cannot be listed.
    static LegacyFolderListing listFiles(const QString& rootPath, const QString& id);

    // Whether the path, once every link in it is resolved, still names a file inside the
    // picture library "<root>/PhotoLibrary" of the file's own patient folder (the library being
    // the folder two levels above the path). The import checks this again just before it reads.
    static bool staysInsideLibrary(const QString& filePath);

    // Whether a file is a picture that the practice server keeps (a JPEG by its extension).
    static bool isImportablePicture(const QString& fileName);
    // The importable pictures whose modification time lies in [startUs, endUs], both bounds
    // included, in their order.
    static QList<LegacyLocalFile> picturesInPeriod(const QList<LegacyLocalFile>& files,
                                                   qint64 startUs, qint64 endUs);

    // The reason, in French, for a failure of the file system given by its errno value.
    static QString systemErrorText(int errorNumber);
};

} // namespace orvanta
