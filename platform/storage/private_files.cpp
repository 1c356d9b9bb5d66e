/*
 * Creates folders and opens files with rights for their owner alone, passing the rights at
 * creation and setting them again on what already exists.
 */
#include "platform/storage/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace orvanta {

bool makePrivateFolder(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    QString walk = absolute;
    // Collects the missing folders outermost first, so each mkdir below finds its parent in place;
    // the root, being its own parent, ends the climb.
    while (!QFileInfo::exists(walk)) {
        missing.prepend(walk);
        const QString parent = QFileInfo(walk).absolutePath();
        if (parent == walk) {
            break;
        }
        walk = parent;
    }
    for (const QString& folder : missing) {
        // A folder made by another process in the meantime makes mkdir fail but is accepted.
        if (!QDir().mkdir(folder, kOwnerOnlyFolder) && !QFileInfo(folder).isDir()) {
            return false;
        }
    }
    const QFileInfo info(absolute);
    if (!info.isDir()) {
        return false;
    }
    QFile::setPermissions(absolute, kOwnerOnlyFolder);
    return true;
}

bool openPrivateFileForAppend(QFile& file)
{
    if (file.exists()) {
        QFile::setPermissions(file.fileName(), kOwnerOnlyFile);
    }
    return file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnlyFile);
}

} // namespace orvanta
