/*
 * Runs the legacy import from end to end against a practice server inside the test process: the
 * analysis of the old data, the import of new pictures, and the deletion of pictures found only on
 * the server. A test writes old data and server data, takes a summary, hands that summary to the
 * import or the clean-up, then checks the requests the server received as well as the reported
 * outcome. The summary is a snapshot, so several tests change the disk or the user between the two
 * steps. Failures come from scripted server routes or from replacing one function of the ports.
 * Each test gets a new environment and fixture from init().
 */
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/legacy_import/application/legacy_import_workflow.h"
#include "src/features/legacy_import/data/legacy_database_reader.h"
#include "src/features/legacy_import/data/legacy_picture_folder.h"
#include "src/features/legacy_import/domain/counterpart_rule.h"
#include "testing/practice_server/practice_simulator.h"
#include "tests/features/legacy_import/legacy_fixture.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

#include <sys/stat.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The default hour is noon, which keeps a dated picture well away from the midnight bounds of the
// periods.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0));
}

// Both bounds are midnight, local time. Tests place pictures in 2018, 2019 and 2023 to have them
// outside.
const LegacyImportPeriod kPeriod{at(2020, 1, 1, 0), at(2022, 12, 31, 0)};

// The stored uploads, as "patient id/file name as sent".
QStringList uploadsOf(const FakePracticeServer& server)
{
    QStringList uploads;
    for (const PracticeReceivedRequest& request :
         server.requestsFor(FakePracticeServer::routeUploadMedia())) {
        // An upload is a multipart request. Only its part called file carries the picture, so
        // other form fields are passed over.
        for (const PracticeMultipartPart& part : request.parts) {
            if (part.name == QLatin1String("file")) {
                uploads.append(request.parameters.value("patientId").toString() + "/" +
                               part.fileName.value_or(QString()));
            }
        }
    }
    return uploads;
}

// Lists the deletions asked for, in the order of the requests, whatever the server answered: one
// refused with 404 appears here too.
QStringList deletionsOf(const FakePracticeServer& server)
{
    QStringList deletions;
    for (const PracticeReceivedRequest& request :
         server.requestsFor(FakePracticeServer::routeDeleteMedia())) {
        deletions.append(request.parameters.value("patientId").toString() + "/" +
                         request.parameters.value("mediaId").toString());
    }
    return deletions;
}

// The five totals of a summary in the order the tests write them. Counts{1, 4, 2, 1, 1} reads as
// one patient to create, four files to import, two existing patients, one existing file and one
// server-only file.
struct Counts {
    int patientsToCreate = 0;
    int filesToImport = 0;
    int existingPatients = 0;
    int existingFiles = 0;
    int remoteOnly = 0;
    bool operator==(const Counts&) const = default;
};

// The braces fill Counts by position and all fields are int, so a changed order here or in the
// struct would still compile and compare the wrong totals.
Counts countsOf(const ImportSummary& summary)
{
    return {summary.patientsToCreate, summary.filesToImport, summary.existingPatients,
            summary.existingFiles, summary.remoteOnlyFileCount};
}

} // namespace

namespace QTest {
// Lets a failed QCOMPARE print both sides, for example as 1,4,2,1,1. Qt Test frees the returned
// text itself, hence the copy made with qstrdup.
template <> char* toString(const Counts& c)
{
    return qstrdup(QByteArray::number(c.patientsToCreate) + "," +
                   QByteArray::number(c.filesToImport) + "," +
                   QByteArray::number(c.existingPatients) + "," +
                   QByteArray::number(c.existingFiles) + "," + QByteArray::number(c.remoteOnly));
}
} // namespace QTest

// The temporary folder lives as long as the test object and is shared by all tests, while the
// environment and the fixture are replaced for each of them.
class TestLegacyImportWorkflow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LegacyImportEnvironment> m_env;
    std::unique_ptr<LegacyFixture> m_fixture;
    // Both ids are handed out by the server and set in buildPractice(). They are not cleared
    // between tests, so they mean something only after that call in the same test.
    QString m_dupontId;
    QString m_emileId;
    // Numbers the preferences file and the data folder of each test, since m_dir keeps what
    // earlier tests wrote.
    int m_counter = 0;

    // The server and the progress callbacks need this thread's event loop, so the wait for the
    // result has to keep it turning. The empty observer means no progress reports and no way to
    // abandon the run.
    LegacyAnalysisOutcome analyse(const LegacyImportPeriod& period = kPeriod)
    {
        return orvanta::waitFor(LegacyImportWorkflow::prepareSummary(
            m_fixture->rootPath(), period, LegacyImportPorts::fromServiceLocator(), {}));
    }

    // A failed analysis is logged and turned into an empty summary, so the caller's next
    // comparison fails with the cause in the log instead of reading an empty optional.
    ImportSummary summary()
    {
        const LegacyAnalysisOutcome outcome = analyse();
        if (!outcome.summary) {
            qWarning() << outcome.statusMessage;
        }
        return outcome.summary.value_or(ImportSummary{});
    }

    // The old data of a small practice and its server:
    // - 42 jean dupont: on the server as Jean Dupont; IMG_1 is there (as IMG_1_1.jpg), IMG_2 is
    //   new, scan.png is no JPEG, IMG_5 was modified before the period but its server copy
    //   IMG_5_4.jpg is dated inside it, IMG_9_2.jpg has no local file, OLD_3.jpg neither but is
    //   dated before the period;
    // - 7 (no first name) Martin: no folder;
    // - 123456 émile DUPONT: matches the server's Émile Dupont, one new picture;
    // - 8 Paul Durand: only pictures modified after the period;
    // - 9 marie curie: new, two pictures.
    void buildPractice()
    {
        // Ids are numbers here while the folders below carry the padded form: 42 belongs to 00042,
        // and 123456 is already longer than five digits.
        m_fixture->writeDatabase({{42, "jean", "dupont"},
                                  {7, QVariant(), "Martin"},
                                  {123456, "émile", "DUPONT"},
                                  {8, "Paul", "Durand"},
                                  {9, "marie", "curie"}});
        const QDateTime inPeriod = at(2021, 5, 1);
        // The last number picks the content of the picture. The server copy below is made from
        // jpegBytes(1), so both have the same size, as the counterpart rule demands.
        m_fixture->addJpeg("00042", "IMG_1.jpg", inPeriod, 1);
        m_fixture->addJpeg("00042", "IMG_2.jpg", inPeriod, 2);
        m_fixture->addJpeg("00042", "scan.png", inPeriod, 3);
        // Lies before the period and is not imported, but must still be known when the server's
        // pictures are compared, or its copy IMG_5_4.jpg would pass for server-only.
        m_fixture->addJpeg("00042", "IMG_5.jpg", at(2019, 6, 1), 5);
        // This file and the thumbnail below are dated inside the period, so only their names can
        // keep them out.
        m_fixture->addJpeg("00042", "Thumbs.db", inPeriod, 6);
        m_fixture->addJpeg("00042", "thumb_IMG_2.jpg", inPeriod, 7);
        m_fixture->addJpeg("123456", "P1.JPG", inPeriod, 8);
        m_fixture->addJpeg("00008", "late.jpg", at(2023, 2, 1), 9);
        m_fixture->addJpeg("00009", "C1.jpg", inPeriod, 10);
        m_fixture->addJpeg("00009", "C2.jpeg", inPeriod, 11);

        FakePracticeServer& server = m_env->server();
        m_dupontId = server.addPatient(kLegacyUserId, "Jean", "Dupont").id;
        m_emileId = server.addPatient(kLegacyUserId, "Émile", "Dupont").id;
        // Has no row in the old database. It shows up in the summary's list of server patients and
        // nowhere in the counts.
        server.addPatient(kLegacyUserId, "Other", "Patient");
        server.addMedia(kLegacyUserId, m_dupontId, "IMG_1_1.jpg", LegacyFixture::jpegBytes(1),
                        "image/jpeg", at(2021, 5, 2));
        server.addMedia(kLegacyUserId, m_dupontId, "IMG_5_4.jpg", LegacyFixture::jpegBytes(5),
                        "image/jpeg", at(2021, 5, 2));
        server.addMedia(kLegacyUserId, m_dupontId, "IMG_9_2.jpg", LegacyFixture::jpegBytes(12),
                        "image/jpeg", at(2021, 7, 1));
        server.addMedia(kLegacyUserId, m_dupontId, "OLD_3.jpg", LegacyFixture::jpegBytes(13),
                        "image/jpeg", at(2018, 1, 1));
    }

private Q_SLOTS:
    // The counter goes up in the first statement and is reused in the second, so both must stay in
    // this order to share a number: the first test gets prefs-1.ini and the folder 1.
    void init()
    {
        m_env = std::make_unique<LegacyImportEnvironment>(
            m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter)));
        m_fixture = std::make_unique<LegacyFixture>(m_dir.filePath(QString::number(m_counter)));
    }

    // Qt Test calls this after a failed test as well, so the server of one test is gone before
    // init() starts the next.
    void cleanup()
    {
        m_fixture.reset();
        m_env.reset();
    }

    void analysisCountsWhatIsNewExistingAndServerOnly()
    {
        buildPractice();
        const QByteArray hash = m_fixture->databaseHash();
        const ImportSummary result = summary();
        // To create: marie curie. To import: IMG_2.jpg, P1.JPG, C1.jpg and C2.jpeg. Existing: the
        // two Duponts and IMG_1.jpg. Server-only: IMG_9_2.jpg. Martin without a folder and Durand
        // without a picture in the period add nothing.
        QCOMPARE(countsOf(result), (Counts{1, 4, 2, 1, 1}));
        QCOMPARE(m_fixture->databaseHash(), hash);

        // Three of the five old patients remain, because one with no picture to consider is left
        // out of the list.
        QCOMPARE(result.patients.size(), 3);
        const PatientImportInfo& dupont = result.patients.at(0);
        // localId is the padded folder name, not the id as stored in the database.
        QCOMPARE(dupont.localId, "00042");
        QCOMPARE(dupont.remoteId, std::optional<QString>(m_dupontId));
        // Compared as a set because the order of a folder's files is not promised. The PNG, the
        // thumbnail, the system file and the picture of 2019 are absent.
        QCOMPARE(QSet<QString>({dupont.files.at(0).name, dupont.files.at(1).name}),
                 QSet<QString>({"IMG_1.jpg", "IMG_2.jpg"}));
        for (const FileImportInfo& file : dupont.files) {
            QCOMPARE(file.existsRemotely, file.name == "IMG_1.jpg");
        }
        QCOMPARE(dupont.remoteOnlyFiles.size(), 1);
        QCOMPARE(dupont.remoteOnlyFiles.at(0).name, "IMG_9_2.jpg");
        QCOMPARE(result.patients.at(1).localId, "123456");
        QCOMPARE(result.patients.at(1).remoteId, std::optional<QString>(m_emileId));
        QVERIFY(!result.patients.at(2).existsOnServer);
        // Holds everyone on the server, including the patient with no old counterpart, since the
        // import searches this list by name.
        QCOMPARE(result.serverPatients.size(), 3);
    }

    // Each expected text is only the beginning of the status message. The last row stops after the
    // prefix, as the rest comes from the server's error.
    void analysisFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no database") << "missing"
                                     << "brisklens.db introuvable";
        QTest::newRow("no table") << "no table"
                                  << "Erreur analyse : no such table: Patient";
        QTest::newRow("no user") << "no user"
                                 << "Erreur analyse : Il semblerait";
        QTest::newRow("server patients") << "server"
                                         << "Erreur analyse : ";
    }

    void analysisFailures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // The row called missing writes no database at all. The last two write a valid one with a
        // picture, so the analysis gets past the reading and fails at the step the row is about.
        if (kind == "no table") {
            m_fixture->writeDatabaseWithoutPatientTable();
        } else if (kind != "missing") {
            m_fixture->writeDatabase({{1, "a", "b"}});
            m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1));
        }
        // Done after the data is written, so that only the missing user can be the cause of the
        // failure.
        if (kind == "no user") {
            LegacyImportEnvironment::forgetUser();
        }
        if (kind == "server") {
            PracticeRouteScript failing;
            failing.statusCode = 500;
            failing.body = R"({"error":{"code":"INTERNAL","message":"boom"}})";
            m_env->server().scriptRoute(FakePracticeServer::routeGetPatients(), failing);
        }
        const QByteArray hash = m_fixture->databaseHash();
        const LegacyAnalysisOutcome outcome = analyse();
        // A failure leaves the summary empty and explains itself in the status message; no partly
        // filled summary is returned.
        QVERIFY(!outcome.summary);
        QVERIFY2(outcome.statusMessage.startsWith(expected), qPrintable(outcome.statusMessage));
        QCOMPARE(m_fixture->databaseHash(), hash);
    }

    // The failure to list one patient's server pictures makes its files new, and nothing
    // server-only.
    void unlistedServerPicturesCountAsNone()
    {
        buildPractice();
        PracticeRouteScript failing;
        failing.statusCode = 500;
        failing.body = R"({"error":{"code":"INTERNAL","message":"boom"}})";
        // Only the first listing fails, the one for jean dupont. The next patient's listing is
        // answered as usual, which shows that the analysis went on.
        failing.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeGetMedias(), failing);
        // IMG_1.jpg can no longer be paired, so five files are new instead of four and none
        // exists. IMG_9_2.jpg was not seen, so nothing is server-only. The two patients still
        // count as existing.
        QCOMPARE(countsOf(summary()), (Counts{1, 5, 2, 0, 0}));
    }

    // A text id that is not made of digits is refused before it names a folder.
    void refusesIdsThatAreNotDigits()
    {
        // The ids are stored as text here, which allows values that a number column could not
        // hold.
        m_fixture->writeDatabaseWithTextIds({{"../escape", "Jean", "Dupont"}, {"00042", "a", "b"}});
        LegacyFixture outside(m_dir.filePath(QStringLiteral("escape")));
        outside.addJpeg(".", "stolen.jpg", at(2021, 1, 1));
        m_fixture->addJpeg("00042", "a.jpg", at(2021, 1, 1));
        const ImportSummary result = summary();
        QCOMPARE(result.patients.size(), 1);
        // An id already written with zeros is accepted and reported as it stands in the database.
        QCOMPARE(result.patients.at(0).legacyPatient.id, "00042");
        // Listed and counted, not dropped without a word.
        QCOMPARE(result.ignoredPatients.size(), 1);
        QCOMPARE(result.ignoredPatients.at(0).legacyPatient.id, "../escape");
        QCOMPARE(result.ignoredPatients.at(0).reason, "Identifiant non numérique");
    }

    // A name too long to send is never sent: that old patient is listed with the reason and
    // the others are analysed and imported.
    void namesTooLongAreNotSent_data()
    {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("reason");
        // 200 characters is the last accepted length and 201 the first refused one. An empty
        // reason marks the row where nobody is refused.
        QTest::newRow("200 characters") << QString(200, 'a') << "b"
                                        << "";
        QTest::newRow("201 characters") << QString(201, 'a') << "b"
                                        << "Prénom de plus de 200 caractères";
        // A name of this size would also show up at once in a progress line or a request, which is
        // why both are measured below.
        QTest::newRow("50 MB last name")
            << "a" << QString(50 * 1024 * 1024, 'z') << "Nom de plus de 200 caractères";
    }

    void namesTooLongAreNotSent()
    {
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, reason);
        m_fixture->writeDatabase({{1, firstName, lastName}, {2, "marie", "curie"}});
        m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00002", "b.jpg", at(2021, 1, 1), 2);
        // From here on the rows are told apart by the reason alone, so the names are dropped.
        firstName.clear();
        lastName.clear();
        QList<QString> lines;
        LegacyImportObserver observer;
        observer.onProgress = [&lines](double, const QString& text) {
            lines.append(text);
        };
        const LegacyAnalysisOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::prepareSummary(
            m_fixture->rootPath(), kPeriod, LegacyImportPorts::fromServiceLocator(), observer));
        QVERIFY2(outcome.summary, qPrintable(outcome.statusMessage));
        // An accepted name of 200 characters fits under this limit together with the words around
        // it; a very long one must not reach the progress text.
        for (const QString& line : lines) {
            QVERIFY(line.size() < 300);
        }
        const ImportSummary& before = *outcome.summary;
        const bool refused = !reason.isEmpty();
        // The two old patients are divided between the lists, so the sizes add up to 2 in every
        // row.
        QCOMPARE(before.ignoredPatients.size(), refused ? 1 : 0);
        QCOMPARE(before.patients.size(), refused ? 1 : 2);
        if (refused) {
            QCOMPARE(before.ignoredPatients.at(0).legacyPatient.id, "1");
            QCOMPARE(before.ignoredPatients.at(0).reason, reason);
        }
        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(run.result);
        const QList<PracticeReceivedRequest> created =
            m_env->server().requestsFor(FakePracticeServer::routeCreatePatient());
        // A refused patient causes no creation, only marie curie does. With the first name at
        // exactly 200 characters both are created.
        QCOMPARE(created.size(), refused ? 1 : 2);
        // The bound leaves room for the longest accepted name, while the 50 MB one could never
        // pass it.
        for (const PracticeReceivedRequest& request : created) {
            QVERIFY(request.body.size() < 1000);
        }
    }

    // Two old namesakes imported into one server patient: neither one's analysis offers the
    // other's pictures for deletion, and the clean-up deletes nothing of theirs.
    void namesakesImportedThenCleanedKeepTheirPictures()
    {
        // The names differ only in case, so the import creates one server patient for the first
        // row and finds it again for the second.
        m_fixture->writeDatabase({{1, "jean", "dupont"}, {2, "Jean", "DUPONT"}});
        m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00002", "b.jpg", at(2021, 1, 1), 2);
        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            summary(), LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(run.result);
        QCOMPARE(run.result->importedFiles, 2);
        QCOMPARE(uploadsOf(m_env->server()).size(), 2);

        const ImportSummary after = summary();
        // Both old patients now match the same server patient, and each finds its own picture
        // there. The other one's picture must not count as server-only, although the patient being
        // analysed has no such file.
        QCOMPARE(countsOf(after), (Counts{0, 0, 2, 2, 0}));
        QVERIFY(LegacyImportWorkflow::picturesToDelete(after, kPeriod).isEmpty());
        // A picture of that server patient that no namesake holds is still offered, once.
        const QString jeanId = run.serverPatients.last().id;
        m_env->server().addMedia(kLegacyUserId, jeanId, "other_1.jpg", LegacyFixture::jpegBytes(9),
                                 "image/jpeg", at(2021, 2, 1));
        const ImportSummary withOther = summary();
        // Two old patients share this server patient, so counting per old patient would give 2 for
        // the same picture.
        QCOMPARE(withOther.remoteOnlyFileCount, 1);
        const QList<LegacyImportWorkflow::PictureToDelete> pictures =
            LegacyImportWorkflow::picturesToDelete(withOther, kPeriod);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.at(0).remoteFile.name, "other_1.jpg");
    }

    // A picture retouched on the server (same name with the server's suffix, another size) is
    // not offered for deletion; the size still decides that the local file is imported.
    void aRetouchedServerPictureIsNotOffered()
    {
        m_fixture->writeDatabase({{1, "jean", "dupont"}});
        m_fixture->addJpeg("00001", "IMG_1.jpg", at(2021, 1, 1), 1);
        const QString dupontId = m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont").id;
        // The second argument of jpegBytes() gives the copy another size than the local picture.
        // The name still fits: IMG_1_7 is IMG_1 with a suffix.
        m_env->server().addMedia(kLegacyUserId, dupontId, "IMG_1_7.jpg",
                                 LegacyFixture::jpegBytes(1, 321), "image/jpeg", at(2021, 1, 2));
        const ImportSummary result = summary();
        // Two rules meet here. Name and size together decide whether a file exists, so IMG_1.jpg
        // is to be imported; the name alone is enough to keep the server's picture from being
        // server-only.
        QCOMPARE(countsOf(result), (Counts{0, 1, 1, 0, 0}));
        QVERIFY(LegacyImportWorkflow::picturesToDelete(result, kPeriod).isEmpty());
    }

    // A deletion list holding a picture twice deletes it once; a picture already gone (404)
    // neither stops the run nor counts.
    void aDeletionListWithARepeatDeletesEachOnce()
    {
        buildPractice();
        // Although it begins with IMG_1, this name is no counterpart of IMG_1.jpg: a 0 follows and
        // not an underscore. It is therefore server-only, beside IMG_9_2.jpg.
        const QString extraId = "IMG_10_5.jpg";
        m_env->server().addMedia(kLegacyUserId, m_dupontId, extraId, LegacyFixture::jpegBytes(14),
                                 "image/jpeg", at(2021, 7, 2));
        QList<LegacyImportWorkflow::PictureToDelete> pictures =
            LegacyImportWorkflow::picturesToDelete(summary(), kPeriod);
        QCOMPARE(pictures.size(), 2);
        // The list now reads first, second, first, second, so the repeats do not directly follow
        // each other and comparing neighbours would not find them.
        pictures.append(pictures.first());
        pictures.append(pictures.at(1));
        PracticeRouteScript gone;
        gone.statusCode = 404;
        gone.body = R"({"error":{"code":"MEDIA_NOT_FOUND","message":"gone"}})";
        // Only the first deletion gets the 404; the one after it reaches the real handler.
        gone.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeDeleteMedia(), gone);
        const LegacyCleanUpOutcome outcome =
            orvanta::waitFor(LegacyImportWorkflow::cleanRemoteFiles(
                pictures, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY2(outcome.succeeded, qPrintable(outcome.statusMessage));
        // The first picture was answered with 404 and is not counted, the second was deleted, and
        // the two repeats were not sent. The run still succeeds.
        QCOMPARE(outcome.deletedCount, 1);
        QCOMPARE(deletionsOf(m_env->server()),
                 QStringList({m_dupontId + "/IMG_9_2.jpg", m_dupontId + "/" + extraId}));
    }

    // Entries of a patient folder that must not be read are listed with their reason and never
    // sent: a link to a file outside the picture folders, a link loop, a pipe; the other files
    // of that folder and the other folders are analysed and imported. A link changed after the
    // analysis to point outside is refused when the import reads it.
    void hostileEntriesAreListedAndNeverSent()
    {
        m_fixture->writeDatabase({{1, "a", "b"}, {2, "c", "d"}});
        const QDateTime when = at(2021, 1, 1);
        m_fixture->addJpeg("00001", "a.jpg", when, 1);
        m_fixture->addJpeg("00002", "c.jpg", when, 2);
        const QString folder = m_fixture->folder("00001");
        LegacyFixture outside(m_dir.filePath("outside" + QString::number(m_counter)));
        // The content is a sentence that can be searched for in the upload requests at the end of
        // the test.
        const QString secret = outside.addFile(".", "secret.jpg", "not for the server", when);
        QVERIFY(QFile::link(secret, folder + "/secret.jpg"));
        // A link is not refused as such: this one leads to a file inside the picture folders and
        // is treated as a picture of patient 1.
        QVERIFY(QFile::link(m_fixture->folder("00002") + "/c.jpg", folder + "/shared.jpg"));
        // The two links point at each other, so following either never arrives at a file. A link
        // can be made before its target exists.
        QVERIFY(QFile::link(folder + "/loop2.jpg", folder + "/loop1.jpg"));
        QVERIFY(QFile::link(folder + "/loop1.jpg", folder + "/loop2.jpg"));
        QVERIFY(QFile::link(folder + "/missing.jpg", folder + "/dangling.jpg"));
        // Opening a pipe for reading waits until someone writes to it, so its type has to be known
        // before it is opened, or the analysis would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/pipe.jpg").constData(), 0600), 0);

        const ImportSummary before = summary();
        // Collected by name, since the order in which the folder gives its entries is not fixed.
        QMap<QString, QString> ignored;
        for (const IgnoredFileInfo& entry : before.ignoredFiles) {
            QCOMPARE(entry.legacyPatient.id, "1");
            ignored.insert(entry.name, entry.reason);
        }
        QCOMPARE(ignored, (QMap<QString, QString>{
                              {"secret.jpg", "Lien vers un fichier hors des dossiers d'images"},
                              {"loop1.jpg", "Boucle de liens symboliques"},
                              {"loop2.jpg", "Boucle de liens symboliques"},
                              {"dangling.jpg", "Lien vers un fichier absent"},
                              {"pipe.jpg", "Type de fichier non supporté"}}));
        QCOMPARE(before.patients.size(), 2);
        QStringList names;
        for (const FileImportInfo& file : before.patients.at(0).files) {
            names.append(file.name);
        }
        names.sort();
        // Both names are in the summary now, which matters below: the import will work from this
        // list.
        QCOMPARE(names, QStringList({"a.jpg", "shared.jpg"}));

        // The summary still holds shared.jpg as a valid picture while the link now leads outside.
        // The import must therefore check the target again when it reads, and not rely on the
        // analysis.
        QFile::remove(folder + "/shared.jpg");
        QVERIFY(QFile::link(secret, folder + "/shared.jpg"));
        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(run.result);
        // a.jpg and c.jpg went up; the refused link costs one error line and does not stop the
        // run. The line shows the name from the old database, first name first.
        QCOMPARE(run.result->importedFiles, 2);
        QCOMPARE(run.result->errors,
                 QStringList({"Fichier shared.jpg (a b) : Lien vers un fichier hors des dossiers "
                              "d'images"}));
        // Looks into the request bodies, because a wrong file could be sent under a harmless name.
        for (const PracticeReceivedRequest& request :
             m_env->server().requestsFor(FakePracticeServer::routeUploadMedia())) {
            QVERIFY(!request.body.contains("not for the server"));
        }
    }

    // Only pictures are sent: a file named .jpg that holds a PNG, a text or nothing is listed
    // with its reason and never sent; a patient folder that is a link to a folder outside the
    // picture folders is listed at the analysis, and its patient is never created.
    void onlyPicturesAreSent()
    {
        m_fixture->writeDatabase({{1, "a", "b"}, {2, "linked", "away"}});
        const QDateTime when = at(2021, 1, 1);
        m_fixture->addJpeg("00001", "real.jpg", when, 1);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A complete PNG, so an image loader that goes by content would open it gladly. Only a
        // check for JPEG can refuse it.
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
        m_fixture->addFile("00001", "png.jpg", png, when);
        m_fixture->addFile("00001", "text.jpeg", "not a picture", when);
        m_fixture->addFile("00001", "empty.jpg", QByteArray(), when);
        // This fixture has a root of its own beside the practice's folder, with the counter in its
        // name because m_dir is shared by all tests.
        LegacyFixture outside(m_dir.filePath("outside" + QString::number(m_counter)));
        outside.addJpeg("pictures", "elsewhere.jpg", when, 2);
        // No picture may be added for patient 2 through the fixture, as the link has to take the
        // place of that folder.
        const QString linkedFolder = m_fixture->rootPath() + "/PhotoLibrary/00002";
        QVERIFY(QFile::link(outside.folder("pictures"), linkedFolder));

        const ImportSummary before = summary();
        // Only the linked folder is reported at this stage. The three false pictures pass the
        // analysis, which does not look at file contents, and are refused when the import reads
        // them.
        QCOMPARE(before.ignoredFiles.size(), 1);
        QCOMPARE(before.ignoredFiles.at(0).legacyPatient.id, "2");
        QCOMPARE(before.ignoredFiles.at(0).path, linkedFolder);
        QCOMPARE(before.ignoredFiles.at(0).reason,
                 "Lien vers un dossier hors des dossiers d'images");
        // A patient whose folder is refused leaves the list entirely, so the import has nothing to
        // create for it.
        QCOMPARE(before.patients.size(), 1);
        QCOMPARE(before.patients.at(0).legacyPatient.id, "1");

        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY2(run.result, qPrintable(run.statusMessage));
        QCOMPARE(run.result->importedFiles, 1);
        QStringList errors = run.result->errors;
        // Sorted before comparing, because the errors follow the order of the folder listing.
        errors.sort();
        QCOMPARE(errors, QStringList({"Fichier empty.jpg (a b) : Type de fichier non supporté",
                                      "Fichier png.jpg (a b) : Type de fichier non supporté",
                                      "Fichier text.jpeg (a b) : Type de fichier non supporté"}));
        const QStringList uploads = uploadsOf(m_env->server());
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.at(0).endsWith("/real.jpg"));
        const QList<PracticeReceivedRequest> created =
            m_env->server().requestsFor(FakePracticeServer::routeCreatePatient());
        QCOMPARE(created.size(), 1);
        // Names are sent with a capital first letter, so linked has to be searched for as Linked.
        QVERIFY(!created.at(0).body.contains("Linked"));
    }

    // The old database is read and the picture folders are listed away from the window's
    // thread: the window's event loop turns while each of them runs, and the rows' progress
    // reaches the window while the reading still runs.
    void theAnalysisReadsAwayFromTheWindow()
    {
        m_fixture->writeDatabase({{1, "a", "b"}, {2, "c", "d"}});
        m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1), 1);
        // The thread running the test plays the part of the window: its event loop is the one that
        // must stay free.
        QThread* const window = QThread::currentThread();
        // Released by the window's thread: at each turn of its event loop, and when the
        // progress of a row shows.
        QSemaphore turned;
        QSemaphore rowShown;
        QTimer ticker;
        ticker.setInterval(1);
        // Keeps at most one permit waiting. Otherwise ticks from before a reading would pile up
        // and satisfy several waits at once.
        connect(&ticker, &QTimer::timeout, this, [&turned]() {
            if (turned.available() == 0) {
                turned.release();
            }
        });
        ticker.start();
        // The port functions below write these values from another thread while the test's thread
        // may read them, hence atomics.
        std::atomic<int> onWindow = 0;
        std::atomic<int> besideWindow = 0;
        std::atomic<int> turnsSeen = 0;
        std::atomic<bool> rowSeenWhileReading = false;
        // An upper limit of 20 seconds for each wait: a blocked window leads to wrong counts and a
        // failed test, not to one that never ends.
        constexpr int kWaitMs = 20000;
        // Counts where the call runs and, away from the window, waits for a fresh turn of the
        // window's event loop. On the window's own thread it returns at once, as waiting there
        // would block the loop that has to release the permit.
        const auto waitForTurn = [&]() {
            if (QThread::currentThread() == window) {
                ++onWindow;
                return false;
            }
            ++besideWindow;
            // Throws away a permit left from a tick before this call, so the next one must come
            // from a turn that happens during it.
            turned.tryAcquire(turned.available());
            if (turned.tryAcquire(1, kWaitMs)) {
                ++turnsSeen;
            }
            return true;
        };
        LegacyImportPorts ports = LegacyImportPorts::fromServiceLocator();
        // Does the real reading first, which reports each row, and then holds back its return
        // until the last row's text has been shown. Progress delivered only after the reading
        // would miss the time limit.
        ports.readPatients = [&](const QString& path,
                                 const LegacyDatabaseReader::RowCallback& onRow) {
            QList<LegacyPatient> patients = LegacyDatabaseReader::readPatients(path, onRow);
            // The order matters: on the window's thread waitForTurn() gives false, and the second
            // wait, which would block there, is skipped.
            if (waitForTurn() && rowShown.tryAcquire(1, kWaitMs)) {
                rowSeenWhileReading = true;
            }
            return patients;
        };
        // Called once for each old patient, also for one that turns out to have no folder.
        ports.listFolder = [&](const QString& rootPath, const QString& id) {
            waitForTurn();
            return LegacyPictureFolder::listFiles(rootPath, id);
        };
        QStringList lines;
        LegacyImportObserver observer;
        observer.onProgress = [&](double, const QString& text) {
            // Progress must arrive on the window's thread, whichever thread produced it. That is
            // also why the plain list below needs no lock.
            QVERIFY(QThread::currentThread() == window);
            lines.append(text);
            // This is the text for the last row read. The later listing step reports the same
            // patient as Analyse c d, which does not match here.
            if (text == "c d") {
                rowShown.release();
            }
        };
        const LegacyAnalysisOutcome outcome = orvanta::waitFor(
            LegacyImportWorkflow::prepareSummary(m_fixture->rootPath(), kPeriod, ports, observer));
        QVERIFY2(outcome.summary, qPrintable(outcome.statusMessage));
        // Patient 2 was read and looked for but has no pictures, so only patient 1 is in the
        // summary.
        QCOMPARE(outcome.summary->patients.size(), 1);
        QCOMPARE(onWindow.load(), 0);
        // One reading of the database plus one folder listing for each of the two patients makes
        // 3, and each of them saw the window's loop turn.
        QCOMPARE(besideWindow.load(), 3);
        QCOMPARE(turnsSeen.load(), 3);
        QVERIFY(rowSeenWhileReading.load());
        QVERIFY2(lines.contains("Analyse c d"), qPrintable(lines.join(" | ")));
    }

    // A read that gives fewer bytes than the file's size fails that file: it is never sent.
    void aShortReadFailsThatFile()
    {
        m_fixture->writeDatabase({{1, "a", "b"}});
        m_fixture->addJpeg("00001", "cut.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00001", "whole.jpg", at(2021, 1, 1), 2);
        // Taken with the unchanged ports, so cut.jpg is in the summary as a normal picture and the
        // trouble starts only at the import.
        const ImportSummary before = summary();
        LegacyImportPorts ports = LegacyImportPorts::fromServiceLocator();
        // Reads the real file, then makes the result look as if the last 10 bytes had not come.
        // The other file passes through untouched.
        ports.readFile = [](const QString& path) {
            RegularFileRead read = readRegularFile(path);
            if (path.endsWith("cut.jpg")) {
                read.bytes.chop(10);
                read.failure = RegularFileRead::Failure::ShortRead;
            }
            return read;
        };
        const LegacyImportRunOutcome run =
            orvanta::waitFor(LegacyImportWorkflow::performImport(before, ports, {}));
        QVERIFY(run.result);
        QCOMPARE(run.result->importedFiles, 1);
        // The file that failed is counted here: of the two files one was imported, and the rest
        // goes into this number.
        QCOMPARE(run.result->existingFiles, 1);
        QCOMPARE(run.result->errors.size(), 1);
        QVERIFY2(run.result->errors.at(0).startsWith("Fichier cut.jpg (a b) : Lecture incomplète"),
                 qPrintable(run.result->errors.at(0)));
        const QStringList uploads = uploadsOf(m_env->server());
        QCOMPARE(uploads.size(), 1);
        QVERIFY(uploads.at(0).endsWith("/whole.jpg"));
    }

    // An old database in WAL mode, in a folder that is read-only: analysis and import leave
    // the folder's listing and every file's content as they were.
    void aWalDatabaseInAReadOnlyFolderIsLeftAsItWas()
    {
        m_fixture->writeDatabase({{1, "a", "b"}, {2, "c", "d"}});
        // In this mode SQLite normally keeps extra files next to the database, even for a reader.
        // The snapshots would show any that were added or changed.
        m_fixture->setWalMode();
        m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00002", "c.jpg", at(2021, 1, 1), 2);
        const QMap<QString, QByteArray> before = m_fixture->snapshot();
        // Reading and entering the folder stay possible, but without the write right no file can
        // be created next to the database.
        const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ExeGroup;
        QVERIFY(QFile::setPermissions(m_fixture->rootPath(), readOnly));
        // Runs however the test is left, also when a failed check returns early. Without the write
        // right the temporary folder could not be removed afterwards.
        const auto restore = qScopeGuard([this]() {
            QFile::setPermissions(m_fixture->rootPath(), QFileDevice::ReadOwner |
                                                             QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
        });
        const ImportSummary analysed = summary();
        QCOMPARE(countsOf(analysed), (Counts{2, 2, 0, 0, 0}));
        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            analysed, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(run.result);
        QCOMPARE(run.result->importedFiles, 2);
        // Compared while the folder is still read-only, since the guard acts only at the end of
        // the function.
        QCOMPARE(m_fixture->snapshot(), before);
    }

    // Exactly the new JPEG pictures go up, under their names, to the right patients; a second
    // analysis finds them all on the server under the names it gave them.
    void importUploadsExactlyTheNewPictures()
    {
        buildPractice();
        const QByteArray hash = m_fixture->databaseHash();
        const ImportSummary before = summary();
        QList<QPair<double, QString>> progress;
        LegacyImportObserver observer;
        observer.onProgress = [&progress](double fraction, const QString& text) {
            progress.append({fraction, text});
        };
        const LegacyImportRunOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), observer));
        QVERIFY2(outcome.result, qPrintable(outcome.statusMessage));
        // One patient created, two existing, four files imported, one existing, no errors: the
        // totals the analysis had announced.
        QCOMPARE(*outcome.result, (ImportResult{1, 2, 4, 1, {}}));

        const QList<PracticeReceivedRequest> created =
            m_env->server().requestsFor(FakePracticeServer::routeCreatePatient());
        QCOMPARE(created.size(), 1);
        // The old database holds marie and curie in lower case; the names are capitalised on their
        // way to the server.
        QVERIFY(created.at(0).body.contains("\"Marie\""));
        QVERIFY(created.at(0).body.contains("\"Curie\""));
        // The new patient stands after the three already known, which makes four.
        const QString curieId = outcome.serverPatients.last().id;
        QCOMPARE(outcome.serverPatients.size(), 4);
        const QStringList uploads = uploadsOf(m_env->server());
        // Files go up under their old names, with the case of the extension unchanged. Any
        // numbered suffix is added by the server.
        QCOMPARE(QSet<QString>(uploads.begin(), uploads.end()),
                 QSet<QString>({m_dupontId + "/IMG_2.jpg", m_emileId + "/P1.JPG",
                                curieId + "/C1.jpg", curieId + "/C2.jpeg"}));
        // The set above would hide a picture sent twice, so the plain number is checked as well.
        QCOMPARE(uploadsOf(m_env->server()).size(), 4);
        QCOMPARE(progress.last(), (QPair<double, QString>{1.0, "Import terminé"}));
        // The fraction may stay the same from one report to the next but must never go back.
        QVERIFY(std::is_sorted(progress.begin(), progress.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));

        m_env->server().clearRequests();
        // The five existing files are IMG_1.jpg and the four just sent, found again under suffixed
        // names. IMG_9_2.jpg is still server-only, because an import deletes nothing.
        QCOMPARE(countsOf(summary()), (Counts{0, 0, 3, 5, 1}));
        QCOMPARE(m_fixture->databaseHash(), hash);
    }

    // Two old namesakes: the second finds the patient the first created. A failed creation
    // uploads nothing of that patient.
    void namesakesAndFailedCreations()
    {
        m_fixture->writeDatabase({{1, "jean", "dupont"}, {2, "Jean", "DUPONT"}, {3, "zoé", "x"}});
        m_fixture->addJpeg("00001", "a.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00002", "b.jpg", at(2021, 1, 1), 2);
        m_fixture->addJpeg("00003", "c.jpg", at(2021, 1, 1), 3);
        const ImportSummary before = summary();
        // The analysis compares each old patient with the server only, so the two namesakes count
        // as two creations although one will do.
        QCOMPARE(countsOf(before), (Counts{3, 3, 0, 0, 0}));

        PracticeRouteScript failOnce;
        failOnce.statusCode = 500;
        failOnce.body = R"({"error":{"code":"CREATE_FAILED","message":"no"}})";
        failOnce.times = 1;
        // The first creation succeeds, the one for zoé fails.
        int creations = 0;
        // The failure is set up only once the first creation has been answered. Scripted earlier,
        // it would have struck jean dupont and not zoé.
        QObject::connect(
            &m_env->server(), &FakePracticeServer::requestAnswered, &m_env->server(),
            [&](const QString& route, int) {
                // The route is tested first, so that answers to other requests do not raise the
                // counter.
                if (route == FakePracticeServer::routeCreatePatient() && ++creations == 1) {
                    m_env->server().scriptRoute(FakePracticeServer::routeCreatePatient(), failOnce);
                }
            });
        const LegacyImportRunOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(outcome.result);
        QCOMPARE(outcome.result->createdPatients, 1);
        // Holds the second namesake, who found the patient just created, but also zoé, whose
        // creation failed: three old patients less the one created.
        QCOMPARE(outcome.result->existingPatients, 2);
        QCOMPARE(outcome.result->importedFiles, 2);
        // The picture of zoé was never tried, so it is counted neither as imported nor as
        // existing.
        QCOMPARE(outcome.result->existingFiles, 0);
        QCOMPARE(outcome.result->errors.size(), 1);
        // A patient's error line puts the last name first, unlike the line for a file, which puts
        // the first name first.
        QVERIFY2(outcome.result->errors.at(0).startsWith("Patient x zoé : ApiServerException"),
                 qPrintable(outcome.result->errors.at(0)));
        const QString jeanId = outcome.serverPatients.last().id;
        // Both pictures go to the same server patient, in the order of the old rows.
        QCOMPARE(uploadsOf(m_env->server()), QStringList({jeanId + "/a.jpg", jeanId + "/b.jpg"}));
    }

    // A failed upload is one error line, counted with the existing files; the run goes on.
    void failedUploadIsAnErrorLine()
    {
        m_fixture->writeDatabase({{1, "a", "b"}});
        m_fixture->addJpeg("00001", "x.jpg", at(2021, 1, 1), 1);
        m_fixture->addJpeg("00001", "y.jpg", at(2021, 1, 1), 2);
        const ImportSummary before = summary();
        PracticeRouteScript failOnce;
        failOnce.statusCode = 409;
        failOnce.body = R"({"error":{"code":"MEDIA_ALREADY_EXISTS","message":"dup"}})";
        // Just one upload is refused. Which of the two files it hits depends on the order of the
        // folder listing, so the checks below do not name it.
        failOnce.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), failOnce);
        const LegacyImportRunOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(outcome.result);
        QCOMPARE(outcome.result->importedFiles, 1);
        // The refused picture lands in this total together with those that were there before, so
        // the error list is the place to see that it failed.
        QCOMPARE(outcome.result->existingFiles, 1);
        QCOMPARE(outcome.result->errors.size(), 1);
        QVERIFY2(outcome.result->errors.at(0).contains(" (a b) : ApiServerException(code: "
                                                       "MEDIA_ALREADY_EXISTS"),
                 qPrintable(outcome.result->errors.at(0)));
    }

    void noUserStopsTheRunAndTheCleanUp()
    {
        buildPractice();
        // The summary is made while a user is still known. The import and the clean-up must then
        // each notice the missing user themselves.
        const ImportSummary before = summary();
        LegacyImportEnvironment::forgetUser();
        const LegacyImportRunOutcome run = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(!run.result);
        QVERIFY2(run.statusMessage.startsWith("Erreur import : Il semblerait"),
                 qPrintable(run.statusMessage));
        // The list handed over is not empty, so the lack of deletions below comes from the missing
        // user and not from a lack of work.
        const LegacyCleanUpOutcome cleanUp =
            orvanta::waitFor(LegacyImportWorkflow::cleanRemoteFiles(
                LegacyImportWorkflow::picturesToDelete(before, kPeriod),
                LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY(!cleanUp.succeeded);
        QVERIFY2(cleanUp.statusMessage.startsWith("Erreur suppression : Il semblerait"),
                 qPrintable(cleanUp.statusMessage));
        QVERIFY(uploadsOf(m_env->server()).isEmpty());
        QVERIFY(deletionsOf(m_env->server()).isEmpty());
    }

    // The clean-up deletes the server-only pictures dated inside the period, and only those:
    // not a picture whose local file lies outside the period, not one dated before it.
    void cleanUpDeletesOnlyServerOnlyPicturesOfThePeriod()
    {
        buildPractice();
        const ImportSummary before = summary();
        QList<LegacyImportWorkflow::PictureToDelete> pictures =
            LegacyImportWorkflow::picturesToDelete(before, kPeriod);
        // This is IMG_9_2.jpg, dated 1 July 2021: inside the period of the analysis, but before 1
        // August, where the narrower one below begins.
        QCOMPARE(pictures.size(), 1);
        // A narrower period than the analysis's leaves it out.
        QVERIFY(
            LegacyImportWorkflow::picturesToDelete(before, {at(2021, 8, 1, 0), at(2022, 1, 1, 0)})
                .isEmpty());
        const LegacyCleanUpOutcome outcome =
            orvanta::waitFor(LegacyImportWorkflow::cleanRemoteFiles(
                pictures, LegacyImportPorts::fromServiceLocator(), {}));
        QVERIFY2(outcome.succeeded, qPrintable(outcome.statusMessage));
        QCOMPARE(outcome.statusMessage, "Suppression terminée");
        QCOMPARE(deletionsOf(m_env->server()), QStringList({m_dupontId + "/IMG_9_2.jpg"}));
        // Each of the three was kept for its own reason: a local file outside the period, a date
        // before the period, and a local counterpart inside it.
        QVERIFY(m_env->server().media(kLegacyUserId, m_dupontId, "IMG_5_4.jpg"));
        QVERIFY(m_env->server().media(kLegacyUserId, m_dupontId, "OLD_3.jpg"));
        QVERIFY(m_env->server().media(kLegacyUserId, m_dupontId, "IMG_1_1.jpg"));
        // Only the last number differs from the first analysis; deleting server-only pictures
        // changes nothing about what is still to be imported.
        QCOMPARE(countsOf(summary()), (Counts{1, 4, 2, 1, 0}));
    }

    // Abandoned (its page gone) the run stops before its next request.
    void anAbandonedRunStopsAtItsNextStep()
    {
        buildPractice();
        const ImportSummary before = summary();
        bool abandoned = false;
        LegacyImportObserver observer;
        observer.isAbandoned = [&abandoned]() {
            return abandoned;
        };
        // Raises the flag as soon as the first upload has been answered, which is between two
        // steps of the run.
        QObject::connect(&m_env->server(), &FakePracticeServer::requestAnswered, &m_env->server(),
                         [&](const QString& route, int) {
                             if (route == FakePracticeServer::routeUploadMedia()) {
                                 abandoned = true;
                             }
                         });
        const LegacyImportRunOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::performImport(
            before, LegacyImportPorts::fromServiceLocator(), observer));
        // An abandoned run has its own mark and gives no result, so it cannot be mistaken for a
        // finished or a failed one.
        QVERIFY(outcome.abandoned);
        QVERIFY(!outcome.result);
        // Four pictures were due. The one already sent stays on the server, as abandoning does not
        // undo anything.
        QCOMPARE(uploadsOf(m_env->server()).size(), 1);
    }

    // The simulator names an upload as the practice's server does, with a numbered suffix, and
    // still refuses the same bytes sent again under the same name.
    void theSimulatorNamesUploadsAndRefusesDuplicates()
    {
        // Beside the test's own server, on another loopback address.
        PracticeSimulatorOptions options;
        options.address = QHostAddress(QStringLiteral("127.0.0.2"));
        PracticeSimulator simulator(options);
        QVERIFY2(simulator.start(), qPrintable(simulator.errorString()));
        // Uploads go to the address in this setting, so it has to point at the simulator before
        // the first of them is sent.
        sl().get<ApiServerConfig>()->setServerIp(QStringLiteral("127.0.0.2"));
        const QString patientId = simulator.server().addPatient(kLegacyUserId, "Jean", "Dupont").id;
        const LegacyImportPorts ports = LegacyImportPorts::fromServiceLocator();
        const auto upload = [&](const QByteArray& bytes) {
            return orvanta::waitFor(
                ports.uploadMedia(bytes, "IMG_7.JPG", patientId, kLegacyUserId));
        };
        const MediaEntity first = upload(LegacyFixture::jpegBytes(1));
        // The name given by the simulator must satisfy the same rule as the analysis uses.
        // Otherwise a second analysis would take every uploaded picture for new.
        QVERIFY2(CounterpartRule::areCounterparts("IMG_7.JPG", LegacyFixture::jpegBytes(1).size(),
                                                  CounterpartRule::remoteFileName(first.id),
                                                  first.size),
                 qPrintable(first.id));
        // The refusal travels through the awaited result as an exception, with the server's status
        // and code intact.
        try {
            upload(LegacyFixture::jpegBytes(1));
            QFAIL("a duplicate was stored");
        } catch (const ApiServerException& error) {
            QCOMPARE(error.statusCode(), 409);
            QCOMPARE(error.code(), "MEDIA_ALREADY_EXISTS");
        }
        // The same name with a different size is another picture, so it is stored under an id of
        // its own. Its size no longer fits the first one, hence the check of names alone.
        const MediaEntity retouched = upload(LegacyFixture::jpegBytes(1, 50));
        QVERIFY(retouched.id != first.id);
        QVERIFY(CounterpartRule::namesMatch("IMG_7.JPG",
                                            CounterpartRule::remoteFileName(retouched.id)));
    }

    // Only the first character changes, accented letters included. Nothing is trimmed, so a name
    // that begins with a blank comes back as it was, and an empty name stays empty.
    void capitalisesAndSortsAsTheServerExpects()
    {
        QCOMPARE(LegacyImportWorkflow::capitalized("jean"), "Jean");
        QCOMPARE(LegacyImportWorkflow::capitalized("éric"), "Éric");
        QCOMPARE(LegacyImportWorkflow::capitalized(" jean"), " jean");
        QCOMPARE(LegacyImportWorkflow::capitalized(""), "");
        // Fills in just the fields the order depends on; the rest keep their defaults.
        const auto info = [](bool exists, int newFiles, const QString& last, const QString& first) {
            PatientImportInfo patient;
            patient.existsOnServer = exists;
            patient.newFileCount = newFiles;
            patient.legacyPatient = {"1", first, last};
            return patient;
        };
        QList<PatientImportInfo> list = {info(true, 0, "A", "a"), info(true, 2, "B", "b"),
                                         info(false, 1, "b", "x"), info(false, 1, "Z", "y"),
                                         info(false, 1, "Z", "a")};
        // patientInfoSort() answers with a number below, at or above zero, while the algorithm
        // wants a yes or no.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return LegacyImportWorkflow::patientInfoSort(a, b) < 0;
        });
        QStringList order;
        for (const PatientImportInfo& p : list) {
            order.append(p.legacyPatient.lastName + p.legacyPatient.firstName);
        }
        // Patients to create come first, then existing ones with new files, then those with
        // nothing new. Inside a group last and first name decide, with case: Z stands before b,
        // which an order ignoring case would turn round.
        QCOMPARE(order, QStringList({"Za", "Zy", "bx", "Bb", "Aa"}));
    }

    // Case is ignored, accented letters included, but accents, blanks and the order of the two
    // names all count. An empty first name matches only an empty one here.
    void matchesNamesIgnoringCaseOnly()
    {
        const QList<PatientEntity> patients = {
            {"1", "Émile", "Dupont", {}}, {"2", "émile", "dupont", {}}, {"3", "", "Martin", {}}};
        const auto match = [&](const QString& first, const QString& last) {
            const auto found =
                LegacyImportWorkflow::findExistingPatient(patients, {"9", first, last});
            return found ? found->id : QString("-");
        };
        // Patients 1 and 2 both fit, and the first in the list is taken.
        QCOMPARE(match("émile", "DUPONT"), "1");
        QCOMPARE(match("Emile", "Dupont"), "-");
        QCOMPARE(match("Dupont", "Émile"), "-");
        QCOMPARE(match("", "martin"), "3");
        QCOMPARE(match(" émile", "Dupont"), "-");
    }
};

QTEST_MAIN(TestLegacyImportWorkflow)
#include "tst_legacy_import_workflow.moc"
