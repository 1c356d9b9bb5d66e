/*
 * Checks the reading side of the legacy import: the rule that pairs a local file name with its
 * name on the server, the mapping from a patient id to a picture folder, the listing and period
 * filter of that folder, and the rows read from the old patient table. A table-driven slot takes
 * its rows from the slot of the same name ending in _data. Tests that need files build a
 * LegacyFixture in a temporary folder of their own, so none depends on what another left behind.
 * Where a database is read, its hash is taken after writing and compared after reading, because
 * the reader must leave the file unchanged.
 */
#include "src/features/legacy_import/data/legacy_database_reader.h"
#include "src/features/legacy_import/data/legacy_picture_folder.h"
#include "src/features/legacy_import/domain/counterpart_rule.h"
#include "src/features/legacy_import/domain/legacy_data_exception.h"
#include "tests/features/legacy_import/legacy_fixture.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using orvanta::testing::LegacyFixture;

namespace {

// The result is in local time, so its distance from the epoch depends on the machine's time zone.
// Expected values are therefore built with the same function and not written as numbers.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// QDateTime stops at milliseconds, so the last three digits here are zero. Tests add single
// microseconds to this value to check finer times.
qint64 us(const QDateTime& dateTime)
{
    return dateTime.toMSecsSinceEpoch() * 1000;
}

// Keeps the order of the list, so a caller can check the order too or turn the result into a set
// when it does not matter.
QStringList names(const QList<LegacyLocalFile>& files)
{
    QStringList list;
    for (const LegacyLocalFile& file : files) {
        list.append(file.name);
    }
    return list;
}

} // namespace

class TestLegacyImportReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A pair needs equal sizes, extensions equal apart from case, and one base name that is the
    // other one followed by an underscore and more.
    void counterparts_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<qint64>("localSize");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<qint64>("remoteSize");
        QTest::addColumn<bool>("expected");

        QTest::newRow("server suffix, other case of extension")
            << "IMG_7.JPG" << qint64(100) << "IMG_7_3.jpg" << qint64(100) << true;
        QTest::newRow("sizes differ")
            << "IMG_7.JPG" << qint64(100) << "IMG_7_3.jpg" << qint64(101) << false;
        // With the suffix absent on both sides the bases are identical, and that alone does not
        // make a pair, even at the same size.
        QTest::newRow("equal base names are not counterparts")
            << "IMG_7.JPG" << qint64(100) << "IMG_7.jpg" << qint64(100) << false;
        // The rule works in both directions: here the local base IMG_7_3 extends the server's
        // IMG_7.
        QTest::newRow("local name holds the suffix")
            << "IMG_7_3.jpg" << qint64(5) << "IMG_7.jpg" << qint64(5) << true;
        // IMG_70 does begin with IMG_7, but the next character is 0 and not an underscore, so
        // these are two different pictures.
        QTest::newRow("prefix without underscore")
            << "IMG_7.jpg" << qint64(5) << "IMG_70.jpg" << qint64(5) << false;
        QTest::newRow("base names compared with case")
            << "img_7.jpg" << qint64(5) << "IMG_7_1.jpg" << qint64(5) << false;
        QTest::newRow("extensions differ")
            << "a.jpg" << qint64(5) << "a_1.jpeg" << qint64(5) << false;
        QTest::newRow("server id with a path")
            << "a.jpg" << qint64(5) << "folder/a_1.jpg" << qint64(5) << true;
        QTest::newRow("no extension on either side")
            << "scan" << qint64(5) << "scan_2" << qint64(5) << true;
        // The whole of .hidden is the base and the extension is empty. Taken as extensions,
        // .hidden and .hidden_1 would differ and the pair would be lost.
        QTest::newRow("a leading dot is no extension")
            << ".hidden" << qint64(5) << ".hidden_1" << qint64(5) << true;
        QTest::newRow("only the last dot starts the extension")
            << "a.b.jpg" << qint64(5) << "a.b_1.jpg" << qint64(5) << true;
    }

    void counterparts()
    {
        QFETCH(QString, local);
        QFETCH(qint64, localSize);
        QFETCH(QString, remote);
        QFETCH(qint64, remoteSize);
        QFETCH(bool, expected);
        // The rule compares file names, so a server id is first reduced to its last path part:
        // folder/a_1.jpg becomes a_1.jpg.
        const QString remoteName = CounterpartRule::remoteFileName(remote);
        QCOMPARE(CounterpartRule::areCounterparts(local, localSize, remoteName, remoteSize),
                 expected);
    }

    // The extension comes back in lower case with its dot, while the base keeps its case, which is
    // why only extensions compare without case.
    void nameParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "IMG_7.JPG"
                               << "IMG_7"
                               << ".jpg";
        QTest::newRow("none") << "README"
                              << "README"
                              << "";
        QTest::newRow("leading dot") << ".DS_Store"
                                     << ".DS_Store"
                                     << "";
        QTest::newRow("two dots") << "a.tar.GZ"
                                  << "a.tar"
                                  << ".gz";
        // A final dot still counts as the start of an extension, which is then the dot alone and
        // not empty.
        QTest::newRow("trailing dot") << "a."
                                      << "a"
                                      << ".";
    }

    void nameParts()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        // The parentheses keep the comma inside the braces from being read as a separator between
        // macro arguments.
        QCOMPARE(CounterpartRule::split(name), (CounterpartRule::NameParts{base, extension}));
    }

    // The column padded holds the expected folder name: ids are filled with zeros to five digits
    // and longer ones are not cut. It stays empty for refused ids, where it is not read.
    void folderNames_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("padded");
        QTest::newRow("two digits") << "42" << true << "00042";
        QTest::newRow("five digits") << "12345" << true << "12345";
        QTest::newRow("six digits") << "123456" << true << "123456";
        QTest::newRow("zero") << "0" << true << "00000";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("parent folder") << ".." << false << "";
        QTest::newRow("path") << "../../etc" << false << "";
        QTest::newRow("slash") << "1/2" << false << "";
        QTest::newRow("negative") << "-1" << false << "";
        QTest::newRow("real number") << "4.5" << false << "";
        QTest::newRow("blank") << " 42" << false << "";
        // These are decimal digits to Unicode, so a check by character category would accept them.
        // Only 0 to 9 may name a folder.
        QTest::newRow("other digits") << QString::fromUtf8("٤٢") << false << "";
    }

    void folderNames()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QFETCH(QString, padded);
        QCOMPARE(LegacyPictureFolder::isAcceptedId(id), accepted);
        // folderPath() has to agree with isAcceptedId(): a refused id yields no path at all, so no
        // caller can join it to the root.
        const std::optional<QString> folder = LegacyPictureFolder::folderPath("/root", id);
        QCOMPARE(folder.has_value(), accepted);
        if (accepted) {
            QCOMPARE(*folder, "/root/PhotoLibrary/" + padded);
        }
    }

    // Thumbnails and system files are skipped, sub-folders are not read, the times are exact.
    void listsTheFilesOfOneFolder()
    {
        QTemporaryDir dir;
        LegacyFixture fixture(dir.path());
        const QDateTime when = at(2021, 3, 4, 10, 0);
        const QStringList kept = {"IMG_1.jpg", "Thumb_1.jpg", "notes.txt", "scan.png"};
        for (const QString& name : kept) {
            fixture.addJpeg("00042", name, when);
        }
        // The two system file names are skipped in any case, but the thumbnail prefix is matched
        // with case: thumb_1.jpg goes, Thumb_1.jpg above stays.
        for (const QString& name :
             QStringList{"Thumbs.db", "THUMBS.DB", ".DS_Store", ".ds_store", "thumb_1.jpg"}) {
            fixture.addJpeg("00042", name, when);
        }
        fixture.addJpeg("00042/sub", "deep.jpg", when);
        // Adds 7 microseconds to the file's time. A reader going through QDateTime would lose
        // them.
        LegacyFixture::setModified(fixture.folder("00042") + "/IMG_1.jpg", when, 7);

        const LegacyFolderListing listing = LegacyPictureFolder::listFiles(dir.path(), "42");
        QVERIFY(listing.skipped.isEmpty());
        const QList<LegacyLocalFile>& files = listing.files;
        const QStringList found = names(files);
        // Compared as sets, so the listing is free to return the files in any order.
        QCOMPARE(QSet<QString>(found.begin(), found.end()),
                 QSet<QString>(kept.begin(), kept.end()));
        for (const LegacyLocalFile& file : files) {
            QCOMPARE(file.path, fixture.folder("00042") + "/" + file.name);
            QCOMPARE(file.sizeBytes, QFileInfo(file.path).size());
            QCOMPARE(file.modifiedUs, us(when) + (file.name == "IMG_1.jpg" ? 7 : 0));
        }
        // A patient without a folder is an ordinary case and gives an empty list, not an
        // exception.
        QVERIFY(LegacyPictureFolder::listFiles(dir.path(), "43").files.isEmpty());
    }

    // An id that is not made of digits never names a folder, even one that exists.
    void refusesAnIdThatIsNotDigits()
    {
        QTemporaryDir dir;
        LegacyFixture fixture(dir.path());
        // Both folders are created with a picture inside, so an empty listing shows that the id
        // was refused and not that nothing was there.
        fixture.addJpeg("../outside", "a.jpg", at(2021, 1, 1));
        fixture.addJpeg("abc", "a.jpg", at(2021, 1, 1));
        QVERIFY(LegacyPictureFolder::listFiles(dir.path(), "../outside").files.isEmpty());
        QVERIFY(LegacyPictureFolder::listFiles(dir.path(), "abc").files.isEmpty());
    }

    // Only JPEG pictures count, and the period holds both of its bounds to the microsecond.
    void keepsTheJpegPicturesOfThePeriod()
    {
        const qint64 start = us(at(2021, 1, 1));
        const qint64 end = us(at(2021, 6, 1));
        const QList<LegacyLocalFile> files = {
            {"start.jpg", "", 1, start},      {"before.jpg", "", 1, start - 1},
            {"end.JPEG", "", 1, end},         {"after.jpg", "", 1, end + 1},
            {"inside.png", "", 1, start + 5}, {"inside.txt", "", 1, start + 5},
            {"inside.Jpg", "", 1, start + 5}, {"noextension", "", 1, start + 5},
        };
        // The pictures at start and end stay, those one microsecond outside fall out, and the
        // order of the input is kept.
        QCOMPARE(names(LegacyPictureFolder::picturesInPeriod(files, start, end)),
                 (QStringList{"start.jpg", "end.JPEG", "inside.Jpg"}));
        // Bounds given the wrong way round are not swapped; they hold no picture.
        QVERIFY(LegacyPictureFolder::picturesInPeriod(files, end, start).isEmpty());
    }

    // Number ids become plain text without padding, a NULL name becomes an empty string, and the
    // case of the names is left alone.
    void readsThePatientRows()
    {
        QTemporaryDir dir;
        LegacyFixture fixture(dir.path());
        fixture.writeDatabase(
            {{42, "jean", "dupont"}, {7, QVariant(), "Martin"}, {123456, "Émile", QVariant()}});
        const QByteArray hash = fixture.databaseHash();
        QList<int> progress;
        const QList<LegacyPatient> patients = LegacyDatabaseReader::readPatients(
            fixture.databasePath(),
            [&](int row, int count, const LegacyPatient&) { progress.append(row * 10 + count); });
        QCOMPARE(patients,
                 (QList<LegacyPatient>{
                     {"42", "jean", "dupont"}, {"7", "", "Martin"}, {"123456", "Émile", ""}}));
        // Each call is packed into one number, row times ten plus count. Rows count from 1, so
        // three rows give 13, 23 and 33.
        QCOMPARE(progress, (QList<int>{13, 23, 33}));
        QCOMPARE(fixture.databaseHash(), hash);
    }

    // The exception must carry the database driver's own words, since the analysis shows them to
    // the user as part of its status message.
    void reportsTheDriversTextOnFailure()
    {
        QTemporaryDir dir;
        LegacyFixture fixture(dir.path());
        fixture.writeDatabaseWithoutPatientTable();
        const QByteArray hash = fixture.databaseHash();
        try {
            LegacyDatabaseReader::readPatients(fixture.databasePath());
            QFAIL("a database without the table was read");
        } catch (const LegacyDataException& error) {
            QVERIFY2(QString::fromUtf8(error.what()).contains("no such table"), error.what());
        }
        QCOMPARE(fixture.databaseHash(), hash);

        // A missing file is never created.
        const QString missing = dir.path() + "/missing/brisklens.db";
        QVERIFY_THROWS_EXCEPTION(LegacyDataException, LegacyDatabaseReader::readPatients(missing));
        QVERIFY(!QFileInfo::exists(missing));
    }

    // SQLite lets each row store its own type in a column, so an id may be a number, a text, a
    // blob or NULL. A blob becomes lower-case hex, two digits a byte, and NULL an empty text,
    // which is later refused as a folder id.
    void givesEveryKindOfIdItsText()
    {
        QCOMPARE(LegacyDatabaseReader::idText(QVariant(qlonglong(42))), "42");
        QCOMPARE(LegacyDatabaseReader::idText(QVariant(QStringLiteral("x7"))), "x7");
        QCOMPARE(LegacyDatabaseReader::idText(QVariant(4.5)), "4.5");
        QCOMPARE(LegacyDatabaseReader::idText(QVariant(QByteArray("\x01\xff", 2))), "01ff");
        QCOMPARE(LegacyDatabaseReader::idText(QVariant()), "");
    }
};

QTEST_MAIN(TestLegacyImportReading)
#include "tst_legacy_import_reading.moc"
