/*
 * Checks that preferences written through a PreferenceStore reach its file, and what happens when
 * that file is malformed, blocked or too widely readable. Each setter returns a task whose boolean
 * tells whether the write reached the disk, and waitFor() runs it to its end before the test looks
 * at the file. Reading the values through a second store on the same path shows what was really
 * saved, as opposed to what the first one holds in memory.
 */
#include "platform/storage/preference_store.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvanta;

namespace {

// A file that cannot be opened reads as empty, which still fails a comparison with expected
// content that is not empty.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns from this helper alone: the calling test goes on, though it is marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The mode bits of a path as the system reports them (0644, 0700, ...).
int modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // No masked mode is negative, so a missing path fails any comparison with an expected
        // mode.
        return -1;
    }
    // The mask drops the file type and the set-id and sticky bits.
    return static_cast<int>(info.st_mode & 0777);
}

} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveANewStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        {
            // The inner scope destroys this store before the file is opened again.
            const auto store = PreferenceStore::open(path);
            // The slash belongs to the key and has to come back as such.
            QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("a/b"), QStringLiteral("slash"))));
            QVERIFY(orvanta::waitFor(store->setBool(QStringLiteral("flag"), true)));
            QVERIFY(orvanta::waitFor(store->setInt(QStringLiteral("count"), -42)));
            QVERIFY(orvanta::waitFor(store->setStringList(QStringLiteral("list"), {"x", "y"})));
            // Written and then removed, so the check below covers a key that had already been
            // saved.
            QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("gone"), QStringLiteral("soon"))));
            QVERIFY(orvanta::waitFor(store->remove(QStringLiteral("gone"))));
        }
        const auto reopened = PreferenceStore::open(path);
        QCOMPARE(reopened->getString(QStringLiteral("a/b")), QStringLiteral("slash"));
        QCOMPARE(reopened->getBool(QStringLiteral("flag")), true);
        QCOMPARE(reopened->getInt(QStringLiteral("count")), qint64(-42));
        QCOMPARE(reopened->getStringList(QStringLiteral("list")), QStringList({"x", "y"}));
        QVERIFY(!reopened->containsKey(QStringLiteral("gone")));
        // The name beside the file is free again after the writes: no partial copy stays behind.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".writing")));
    }

    void aWriteAfterAMalformedFileReportsItsOwnOutcome()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        // The first entry is readable, while the section lacks its closing bracket and the last
        // line its closing quote.
        const QByteArray garbage("[General]\nkeep=1\n[broken\nother=2\n\"quoted\n");
        writeBytes(path, garbage);
        const auto store = PreferenceStore::open(path);
        QCOMPARE(store->getString(QStringLiteral("keep")), QStringLiteral("1"));

        QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("server"), QStringLiteral("10.0.0.7"))));
        // With a second write, the check of the copy below also shows that it still holds the
        // original bytes and was not replaced by the file the first write made.
        QVERIFY(orvanta::waitFor(store->setInt(QStringLiteral("n"), 3)));
        const auto reopened = PreferenceStore::open(path);
        QCOMPARE(reopened->getString(QStringLiteral("server")), QStringLiteral("10.0.0.7"));
        QCOMPARE(reopened->getString(QStringLiteral("keep")), QStringLiteral("1"));
        QCOMPARE(reopened->getInt(QStringLiteral("n")), qint64(3));
        // What could not be read is not lost: the file as it was stays beside the new one.
        QCOMPARE(readBytes(path + QStringLiteral(".damaged")), garbage);
        QCOMPARE(modeOf(path + QStringLiteral(".damaged")), 0600);
    }

    void aWriteThatCannotReachTheDiskSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("prefs.ini"));
        const auto store = PreferenceStore::open(path);
        // This write creates the file, which the removal below needs in order to succeed.
        QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("k"), QStringLiteral("1"))));
        // A folder now stands where the file was: no write can take its place.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        QVERIFY(!orvanta::waitFor(store->setString(QStringLiteral("k"), QStringLiteral("2"))));
        // The failed write still changed the value in memory, so the running application keeps the
        // user's choice.
        QCOMPARE(store->getString(QStringLiteral("k")), QStringLiteral("2"));
        QVERIFY(QDir().rmdir(path));
        // The failure does not stick: once the place is free, the same store writes again.
        QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("k"), QStringLiteral("3"))));
        QCOMPARE(PreferenceStore::open(path)->getString(QStringLiteral("k")), QStringLiteral("3"));
    }

    void theFileAndItsFolderAreOwnerOnly()
    {
        QTemporaryDir dir;
        // Mode 0705 differs from the 0700 a temporary folder starts with, so a store that
        // tightened this parent would be noticed.
        QVERIFY(QFile::setPermissions(
            dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadOther | QFileDevice::ExeOther));
        // Two levels are missing, config and Orvanta, and both have to be created with mode 0700.
        const QString folder = dir.filePath(QStringLiteral("config/Orvanta"));
        const QString path = QDir(folder).filePath(QStringLiteral("preferences.ini"));
        const auto store = PreferenceStore::open(path);
        QVERIFY(orvanta::waitFor(store->setString(QStringLiteral("user"), QStringLiteral("a@b.fr"))));
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(dir.filePath(QStringLiteral("config"))), 0700);
        QCOMPARE(modeOf(path), 0600);
        // A parent the store did not create is left as it was.
        QCOMPARE(modeOf(dir.path()), 0705);

        // A file and folder left readable by an earlier version are closed when opened.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadOther));
        // The folder goes to 0705, and the file was just set to 0604.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
        // The modes are checked before the next write, so opening alone has to correct them.
        const auto reopened = PreferenceStore::open(path);
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(folder), 0700);
        // A write may put a new file in place of the old one, so the mode is checked once more
        // after it.
        QVERIFY(orvanta::waitFor(reopened->setBool(QStringLiteral("b"), false)));
        QCOMPARE(modeOf(path), 0600);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
