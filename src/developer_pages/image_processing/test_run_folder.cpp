#include "src/developer_pages/image_processing/test_run_folder.h"

#include "platform/storage/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace orvanta {

namespace {

// The base folder is made (0700) before the run folder's template is handed out.
QString runFolderTemplate()
{
    const QString base = TestRunFolder::baseFolder();
    makePrivateFolder(base);
    return QDir(base).filePath(QStringLiteral("run-XXXXXX"));
}

} // namespace

// QTemporaryDir makes the folder with the rights 0700.
TestRunFolder::TestRunFolder()
    : m_dir(runFolderTemplate())
{}

QString TestRunFolder::baseFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    return QDir(base).filePath(QStringLiteral("orvanta-image-tests"));
}

QString TestRunFolder::write(const QString& fileName, const QByteArray& bytes)
{
    if (!m_dir.isValid()) {
        throw std::runtime_error("Cannot create a private folder under " +
                                 baseFolder().toStdString() + ": " +
                                 m_dir.errorString().toStdString());
    }
    // Only the base name: a name never leads out of the folder.
    const QString path = m_dir.filePath(QFileInfo(fileName).fileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    file.setPermissions(kOwnerOnlyFile);
    file.write(bytes);
    if (!file.commit()) {
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return path;
}

} // namespace orvanta
