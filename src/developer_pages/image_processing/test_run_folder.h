#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace orvanta {

// A folder of one test run's picture copies, private to the user: a new folder (mode 0700)
// under the user's runtime folder, or the cache folder when there is none, removed with all it
// holds when the object goes. Two runs never share a folder.
class TestRunFolder {
public:
    TestRunFolder();
    TestRunFolder(const TestRunFolder&) = delete;
    TestRunFolder& operator=(const TestRunFolder&) = delete;

    QString path() const { return m_dir.path(); }
    // Writes the bytes to a file of that name in the folder, readable by the user only, and
    // answers its path; throws when the folder or the file cannot be written.
    QString write(const QString& fileName, const QByteArray& bytes);

    // Where the run folders are made.
    static QString baseFolder();

private:
    QTemporaryDir m_dir;
};

} // namespace orvanta
