/*
 * Decides whether two file names and sizes belong to the same picture: split() separates the
 * extension, namesMatch() compares the parts, and areCounterparts() adds the size.
 */
#include "src/features/legacy_import/domain/counterpart_rule.h"

namespace orvanta {

CounterpartRule::NameParts CounterpartRule::split(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0): "README" and ".jpg" keep their whole name as
    // the base.
    if (dot <= 0) {
        return {fileName, QString()};
    }
    return {fileName.left(dot), fileName.mid(dot).toLower()};
}

QString CounterpartRule::remoteFileName(const QString& mediaId)
{
    return mediaId.section(QLatin1Char('/'), -1);
}

bool CounterpartRule::namesMatch(const QString& localFileName, const QString& remoteFileName)
{
    const NameParts local = split(localFileName);
    const NameParts remote = split(remoteFileName);
    if (local.extension != remote.extension) {
        return false;
    }
    const QString localPrefix = local.baseName + QLatin1Char('_');
    const QString remotePrefix = remote.baseName + QLatin1Char('_');
    // "IMG" matches "IMG_x1" because of the added "_", while "IMG1" does not match "IMG12". Two
    // equal base names do not match, and case counts.
    return remote.baseName.startsWith(localPrefix) || local.baseName.startsWith(remotePrefix);
}

bool CounterpartRule::areCounterparts(const QString& localFileName, qint64 localSizeBytes,
                                      const QString& remoteFileName, qint64 remoteSizeBytes)
{
    return localSizeBytes == remoteSizeBytes && namesMatch(localFileName, remoteFileName);
}

} // namespace orvanta
