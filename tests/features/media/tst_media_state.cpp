/*
 * Checks the state behind the picture list without widgets: what the list holds after loads,
 * uploads, retouches, deletions and pushed events, how picture addresses are formed, and how the
 * selection behaves. Each test signs in to a practice server in the same process that holds one
 * patient with four pictures. Calls to the service go to that server and, on success, change the
 * list, the patient list and the current patient in the fixture's scope, so tests compare both
 * sides. Reading a list for the first time starts its load, so server answers are scripted before
 * that read.
 */
#include "tests/features/patient/patient_test_support.h"

#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/practice_server/picture_renditions.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The @ in it lets the address test see that the user's part of a path is percent-encoded.
const QString kUser = QStringLiteral("dr.martin@example.com");
// Given to the server instead of letting it choose one, so that expected addresses can be written
// out in full.
const QString kPatientId = QStringLiteral("p-zoe");

// Keeps the order, so one comparison checks which pictures are there and how they are sorted.
QStringList ids(const QList<MediaEntity>& medias)
{
    QStringList result;
    for (const MediaEntity& media : medias) {
        result.append(media.id);
    }
    return result;
}

// The second field is the id up to its first dot: "IMG_7.jpg" gives "IMG_7". The size takes part
// in comparing entities, so tests change it to get another value under the same id.
MediaEntity picture(const QString& id, const QDateTime& date, qint64 size = 10)
{
    return MediaEntity{id, id.section(QLatin1Char('.'), 0, 0), date, QStringLiteral("image/jpeg"),
                       size};
}
} // namespace

class TestMediaState : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    PatientEntity m_patient;
    // 5 March 2024, 09:00 UTC; the dates of the pictures are offsets from it.
    QDateTime m_morning;

    // The first call in a test creates the list and starts its load; later calls return the same
    // object. It does not wait, so the state may still be loading.
    std::shared_ptr<MediaListNotifier> list()
    {
        return m_fixture->scope().read(mediaListNotifierProvider(), kPatientId);
    }
    // Waits for the load to end, and an error ends it too, so callers still check for data. Null
    // means that it was still loading after 5 seconds.
    std::shared_ptr<MediaListNotifier> loadedList()
    {
        auto holder = list();
        if (!QTest::qWaitFor([&]() { return !holder->state().isLoading(); }, 5000)) {
            return nullptr;
        }
        return holder;
    }
    std::shared_ptr<MediaApplicationService> service()
    {
        return sl().get<MediaApplicationService>();
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        FakePracticeServer& server = m_fixture->server();
        // The patient starts out dated yesterday, so that an upload that re-dates it makes a
        // visible difference.
        const QDateTime yesterday = QDateTime::currentDateTimeUtc().addDays(-1);
        const PracticePatient stored = server.addPatient(
            kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"), yesterday, kPatientId);
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        m_morning = QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
        const QByteArray jpeg = makeSampleJpeg(QSize(64, 48), Qt::red);
        // Dated 10:00 and added before the 09:00 picture below, so the list cannot get its order
        // from the order of storing.
        server.addMedia(kUser, kPatientId, QStringLiteral("a.jpg"), jpeg,
                        QStringLiteral("image/jpeg"), m_morning.addSecs(3600));
        // Name and type are in capitals: the type has to be recognised whatever its case, and the
        // id keeps its own.
        server.addMedia(kUser, kPatientId, QStringLiteral("b.JPG"), jpeg,
                        QStringLiteral("IMAGE/JPEG"), m_morning);
        // The bytes are a JPEG's but the declared type is PNG. The list leaves it out, so the type
        // decides and not the content.
        server.addMedia(kUser, kPatientId, QStringLiteral("c.png"), jpeg,
                        QStringLiteral("image/png"), m_morning);
        // 6 March at 08:00: a later day but an earlier hour than the others, which tells sorting
        // by day from sorting by time of day.
        server.addMedia(kUser, kPatientId, QStringLiteral("d.jpg"), jpeg,
                        QStringLiteral("image/jpeg"), m_morning.addDays(1).addSecs(-3600));
    }

    void cleanup() { m_fixture.reset(); }

    void theListHoldsTheJpegPicturesInDisplayOrder()
    {
        const auto holder = loadedList();
        QVERIFY(holder);
        QVERIFY(holder->state().hasData());
        // Newest day first; within a day earliest first; the PNG picture is left out.
        QCOMPARE(ids(holder->state().value()), QStringList({"d.jpg", "b.JPG", "a.jpg"}));
        QCOMPARE(holder->userId(), std::optional<QString>(kUser));
        QCOMPARE(holder->patientId(), kPatientId);
        // A second read gives the same object and starts no second list.
        QCOMPARE(list(), holder);
        // The use case also leaves out the PNG picture but returns plain time order: 09:00, 10:00,
        // then the next day. Putting the newest day first is the work of the list.
        const QList<MediaEntity> direct =
            orvanta::waitFor(sl().get<GetMediasUseCase>()->forPatient(kPatientId, kUser));
        QCOMPARE(ids(direct), QStringList({"b.JPG", "a.jpg", "d.jpg"}));
    }

    void aListAnswerOf404IsEmptyAndOf500AFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("logLines");
        // A 404 is taken as a patient without pictures and logs nothing; a 500 is a failure with
        // one line in the log.
        QTest::newRow("404") << 404 << false << QStringList();
        QTest::newRow("500") << 500 << true << QStringList({"Error loading medias"});
    }

    void aListAnswerOf404IsEmptyAndOf500AFailure()
    {
        QFETCH(int, status);
        QFETCH(bool, failed);
        QFETCH(QStringList, logLines);
        PracticeRouteScript answer;
        answer.statusCode = status;
        answer.body = R"({"error":{"code":"NOT_FOUND","message":"no such patient"}})";
        // Set before loadedList(), whose first read sends the request.
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetMedias(), answer);
        const auto holder = loadedList();
        QVERIFY(holder);
        QCOMPARE(holder->state().hasError(), failed);
        // The value is read only when there is no error.
        if (!failed) {
            QVERIFY(holder->state().value().isEmpty());
        }
        QCOMPARE(m_fixture->log().messages(), logLines);
    }

    void anUploadStoresThePictureListsItAndReDatesThePatient()
    {
        const auto holder = loadedList();
        QVERIFY(holder);
        const auto patients = m_fixture->scope().read(patientListNotifierProvider());
        // The patient list must be loaded before the upload, so that its change can be seen in it.
        QTRY_VERIFY(patients->state().hasData());
        // Makes the patient the current one, since the upload has to re-date that copy as well as
        // the one in the list.
        PatientCurrentController().setCurrentPatient(m_patient, m_fixture->scope());
        const QDateTime before = QDateTime::currentDateTimeUtc();

        const MediaEntity uploaded = orvanta::waitFor(service()->uploadMedia(
            makeSampleJpeg(QSize(32, 32), Qt::blue), QStringLiteral("/home/me/photos/new.jpg"),
            m_patient, m_fixture->scope(), kUser));
        // Only the last part of the given path becomes the id; the folders are dropped.
        QCOMPARE(uploaded.id, QStringLiteral("new.jpg"));
        QVERIFY(m_fixture->server().media(kUser, kPatientId, QStringLiteral("new.jpg")));
        // Compares the whole entity, so the list must hold exactly what the upload returned, and
        // once.
        QCOMPARE(holder->state().value().count(uploaded), 1);
        const auto current = PatientCurrentController().getCurrentPatient(m_fixture->scope());
        QVERIFY(current);
        // Allows one millisecond of difference between the two clock readings.
        QVERIFY(current->lastModifiedDate >= before.addMSecs(-1));
        QCOMPARE(current->lastModifiedDate.timeSpec(), Qt::UTC);
        // The re-dated patient moves to the head of the list and equals the current one, so both
        // copies got the same date.
        QCOMPARE(patients->state().value().constFirst(), *current);
    }

    void aFailedUploadOrDeletionChangesNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("upload") << "upload" << FakePracticeServer::routeUploadMedia()
                                << "Error uploading media";
        QTest::newRow("retouch") << "retouch" << FakePracticeServer::routeUploadEditedMedia()
                                 << "Error uploading edited media";
        QTest::newRow("delete") << "delete" << FakePracticeServer::routeDeleteMedia()
                                << "Error deleting media";
    }

    // Takes a copy of the state, lets the server refuse one operation, then compares. The list,
    // the patients and the current patient must all be as they were, so nothing may change before
    // the server has accepted.
    void aFailedUploadOrDeletionChangesNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QString, logLine);
        const auto holder = loadedList();
        QVERIFY(holder);
        const auto patients = m_fixture->scope().read(patientListNotifierProvider());
        QTRY_VERIFY(patients->state().hasData());
        PatientCurrentController().setCurrentPatient(m_patient, m_fixture->scope());
        const QList<MediaEntity> before = holder->state().value();
        const QList<PatientEntity> patientsBefore = patients->state().value();

        PracticeRouteScript refusal;
        refusal.statusCode = 503;
        // Refuses just the route under test, after the lists have loaded through the others.
        m_fixture->server().scriptRoute(route, refusal);
        const MediaEntity shown = before.constFirst();
        std::exception_ptr failure;
        if (operation == QLatin1String("upload")) {
            failure = failureOf(service()->uploadMedia(QByteArray("jpeg"), QStringLiteral("x.jpg"),
                                                       m_patient, m_fixture->scope(), kUser));
        } else if (operation == QLatin1String("retouch")) {
            failure = failureOf(service()->uploadEditedMedia(QByteArray("jpeg"), shown, m_patient,
                                                             m_fixture->scope(), kUser));
        } else {
            failure =
                failureOf(service()->deleteMedia(shown, m_patient, m_fixture->scope(), kUser));
        }
        // failureOf() gives the exception the operation ended with; null would mean that the
        // refused call passed for a success.
        QVERIFY(failure);
        QCOMPARE(holder->state().value(), before);
        QCOMPARE(patients->state().value(), patientsBefore);
        QCOMPARE(PatientCurrentController().getCurrentPatient(m_fixture->scope()),
                 std::optional<PatientEntity>(m_patient));
        // The log is compared as a whole, so a second line for the same failure would show.
        QCOMPARE(m_fixture->log().messages(), QStringList({logLine}));
    }

    void retouchAndDeletionChangeTheEntryWithThatId()
    {
        const auto holder = loadedList();
        QVERIFY(holder);
        // The newest picture, d.jpg, is the one changed and then deleted.
        const MediaEntity first = holder->state().value().constFirst();
        const MediaEntity replacement = orvanta::waitFor(service()->uploadEditedMedia(
            makeSampleJpeg(QSize(80, 60), Qt::green), first, m_patient, m_fixture->scope(), kUser));
        QCOMPARE(replacement.id, first.id);
        QVERIFY(holder->state().value().contains(replacement));
        // The old value must be gone unless the retouch produced an equal one, in which case the
        // two cannot be told apart.
        QVERIFY(!holder->state().value().contains(first) || first == replacement);
        // Still three: the entry was replaced, not added next to the old one.
        QCOMPARE(holder->state().value().size(), 3);

        // Deletes by way of the retouched value. The remaining two keep their order, and the
        // server has lost the picture as well.
        orvanta::waitFor(service()->deleteMedia(replacement, m_patient, m_fixture->scope(), kUser));
        QCOMPARE(ids(holder->state().value()), QStringList({"b.JPG", "a.jpg"}));
        QVERIFY(!m_fixture->server().media(kUser, kPatientId, first.id));
    }

    void anUploadDuringTheFirstLoadShowsOnce()
    {
        // Holds back the first list answer only, which leaves time for an upload to finish during
        // the load.
        PracticeRouteScript slow;
        slow.delayMs = 500;
        slow.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetMedias(), slow);
        // Not loadedList(): the test needs the list while it is still loading.
        const auto holder = list();
        QVERIFY(holder->state().isLoading());
        // The server stores the picture while the list request waits, so its answer holds it
        // already: it must still show once.
        const MediaEntity uploaded = orvanta::waitFor(service()->uploadMedia(
            makeSampleJpeg(QSize(32, 32), Qt::blue), QStringLiteral("during.jpg"), m_patient,
            m_fixture->scope(), kUser));
        // The upload finished first, so its picture reaches the list twice: as a change made
        // during the load and inside the answer.
        QVERIFY(holder->state().isLoading());
        QTRY_VERIFY(holder->state().hasData());
        QCOMPARE(holder->state().value().count(uploaded), 1);
        // The three JPEG pictures and the new one.
        QCOMPARE(holder->state().value().size(), 4);
    }

    void changesDuringALoadApplyToItsAnswer()
    {
        const auto holder = loadedList();
        QVERIFY(holder);
        // A copy of the order before the reload: d.jpg, b.JPG, a.jpg. The events below take their
        // targets from it.
        const QList<MediaEntity> listed = holder->state().value();
        PatientCurrentController().setCurrentPatient(m_patient, m_fixture->scope());
        // Changes pushed from elsewhere arrive while a reload is waiting for an answer that
        // was made before them.
        PracticeRouteScript stale;
        stale.delayMs = 300;
        stale.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetMedias(), stale);
        // Kept unfinished so that the events arrive during the load; it is waited for further
        // down.
        auto reload = holder->refresh();
        QVERIFY(holder->state().isLoading());
        const PatientModel patient{m_patient.id, m_patient.firstName, m_patient.lastName,
                                   QStringLiteral("2024-03-05T10:00:00Z")};
        const auto handler = sl().get<ApiServerWebSocketEventHandler>();
        // Builds an event as if another workstation had made the change and hands it to the
        // handler. The practice server is not told, so its own list stays as it was.
        const auto pushed = [&](WebSocketEventType type, const std::optional<MediaModel>& media,
                                const std::optional<QString>& mediaId) {
            const WebSocketEventEntity event{type,
                                             kUser,
                                             std::nullopt,
                                             patient,
                                             media,
                                             mediaId,
                                             QStringLiteral("workstation-2")};
            return handler->handleEvent(event, m_fixture->scope());
        };
        // 09:01, between b.JPG at 09:00 and a.jpg at 10:00, so the picture's place in the result
        // shows whether it was sorted in.
        const QString minuteLater = m_morning.addSecs(60).toString(Qt::ISODate);
        auto upload = pushed(
            WebSocketEventType::MediaUploaded,
            MediaModel{QStringLiteral("pushed.jpg"), QStringLiteral("image/jpeg"), 10, minuteLater},
            std::nullopt);
        auto deletion =
            pushed(WebSocketEventType::MediaDeleted, std::nullopt, listed.constFirst().id);
        // Refers to b.JPG inside `listed`, which is not changed afterwards, so the reference stays
        // valid.
        const MediaEntity& before = listed.at(1);
        auto retouch = pushed(WebSocketEventType::MediaUpdated,
                              MediaModel{before.id, before.mimeType, 999,
                                         before.lastModifiedDate.toUTC().toString(Qt::ISODate)},
                              std::nullopt);
        // The three events must not end the loading state; they wait for the answer.
        QVERIFY(holder->state().isLoading());
        orvanta::waitFor(std::move(reload));
        orvanta::waitFor(std::move(upload));
        orvanta::waitFor(std::move(deletion));
        orvanta::waitFor(std::move(retouch));
        QVERIFY(holder->state().hasData());
        // The answer itself still holds d, b and a. Applying the three changes to it removes d,
        // puts the pushed picture between the others and gives b its new size.
        QCOMPARE(ids(holder->state().value()), QStringList({"b.JPG", "pushed.jpg", "a.jpg"}));
        QCOMPARE(holder->state().value().at(0).size, 999);
        QCOMPARE(m_fixture->log().count(), 0);

        // Once no load runs, nothing is replayed any more.
        orvanta::waitFor(holder->refresh());
        // The server never had these changes, so a plain reload brings its own three pictures
        // back; a change still kept from before would show here.
        QCOMPARE(ids(holder->state().value()), QStringList({"d.jpg", "b.JPG", "a.jpg"}));
        PatientCurrentController().resetCurrentPatient(m_fixture->scope());
    }

    void changesOnALoadedListFollowTheDisplayOrder()
    {
        const auto holder = loadedList();
        QVERIFY(holder);
        // Uses an id that the list already has, dated 08:59. That puts it ahead of b.JPG in the
        // same day, and adding does not replace the older entry.
        const MediaEntity same = picture(QStringLiteral("a.jpg"), m_morning.addSecs(-60));
        holder->addMedia(same);
        QCOMPARE(ids(holder->state().value()), QStringList({"d.jpg", "a.jpg", "b.JPG", "a.jpg"}));
        MediaEntity renamed = same;
        renamed.size = 5;
        // Entries are matched by id, not by value: both a.jpg entries take the new value although
        // only one equalled `same`.
        holder->updateMedia(same, renamed);
        QCOMPARE(holder->state().value().count(renamed), 2);
        // An update for an id that is not in the list adds nothing; there are still four entries.
        holder->updateMedia(picture(QStringLiteral("absent.jpg"), m_morning), renamed);
        QCOMPARE(holder->state().value().size(), 4);
        // Removal goes by id as well and takes out both entries at once.
        holder->removeMedia(renamed);
        QCOMPARE(ids(holder->state().value()), QStringList({"d.jpg", "b.JPG"}));
    }

    void changesOnAFailedListChangeNothing()
    {
        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetMedias(), refusal);
        const auto holder = loadedList();
        QVERIFY(holder);
        QVERIFY(holder->state().hasError());
        // A failed list has no pictures to add to. Taking the new one would hide the error behind
        // a list of a single picture.
        holder->addMedia(picture(QStringLiteral("x.jpg"), m_morning));
        QVERIFY(holder->state().hasError());
    }

    void anUploadToAPatientNeverShownCreatesItsList()
    {
        // peek() looks without creating, unlike read(), which would start the list and defeat the
        // test.
        QVERIFY(!m_fixture->scope().peek(mediaListNotifierProvider(), kPatientId));
        const MediaEntity uploaded = orvanta::waitFor(service()->uploadMedia(
            makeSampleJpeg(QSize(32, 32), Qt::blue), QStringLiteral("first.jpg"), m_patient,
            m_fixture->scope(), kUser));
        // Found by peek(), so it was the upload that created the list. Its load then runs as
        // usual, and the answer and the upload must give the picture once.
        const auto holder = m_fixture->scope().peek(mediaListNotifierProvider(), kPatientId);
        QVERIFY(holder);
        QTRY_VERIFY(holder->state().hasData());
        QCOMPARE(holder->state().value().count(uploaded), 1);
        QCOMPARE(holder->state().value().size(), 4);
    }

    void theAddressesNeedAServerAddress()
    {
        const auto urls = sl().get<GetMediaUrlUseCase>();
        const MediaEntity media = picture(QStringLiteral("a.jpg"), m_morning);
        // Compared in full to fix the order of the path's parts and the encoding of the user: the
        // @ becomes %40.
        QCOMPARE(urls->getThumbnailUrl(media, kPatientId, kUser),
                 QStringLiteral("http://127.0.0.1:32768/api/users/dr.martin%40example.com/"
                                "patients/p-zoe/medias/a.jpg/thumbnail"));
        // The other two are checked by their endings, which is where they differ from the
        // thumbnail's address.
        QVERIFY(urls->getPreviewUrl(media, kPatientId, kUser).endsWith("/a.jpg/preview"));
        QVERIFY(urls->getRawUrl(media, kPatientId, kUser).endsWith("/a.jpg/raw"));
    }

    // "Select all" and the tiles' selected state on a large patient: each picture once, in its
    // order, every tile answered from the set (the time is reported, not asserted).
    void selectAllOnThousandsOfPictures_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("2000") << 2000;
        QTest::newRow("20000") << 20000;
    }

    void selectAllOnThousandsOfPictures()
    {
        QFETCH(int, count);
        auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());
        QList<MediaEntity> all;
        for (int i = 0; i < count; ++i) {
            all.append(picture(QStringLiteral("IMG_%1.jpg").arg(i), m_morning.addSecs(i)));
        }
        selection->toggleSelectionMode();
        QElapsedTimer timer;
        timer.start();
        // The first ten pictures are passed a second time: 2010 values for the smaller row, of
        // which 2000 must remain.
        selection->selectAll(all + all.mid(0, 10));
        int shownSelected = 0;
        for (const MediaEntity& media : all) {
            // Counted in the loop and compared once afterwards, so that thousands of checks do not
            // weigh on the measured time.
            shownSelected += selection->state().isSelected(media) ? 1 : 0;
        }
        const qint64 elapsedMs = timer.elapsed();
        qInfo("Select all on %d pictures, then each tile's state: %lld ms", count, elapsedMs);
        QCOMPARE(selection->state().selectedMedias(), all);
        QCOMPARE(shownSelected, count);
        // Toggling a selected picture takes it out; the middle one is used, so that neither end of
        // the list is a special case.
        selection->toggleMediaSelection(all.at(count / 2));
        QCOMPARE(selection->state().selectedCount(), count - 1);
        QVERIFY(!selection->state().isSelected(all.at(count / 2)));
        selection->clearSelection();
        selection->toggleSelectionMode();
    }

    void theSelection()
    {
        auto selection = m_fixture->scope().read(mediaSelectionNotifierProvider());
        const MediaEntity a = picture(QStringLiteral("a.jpg"), m_morning);
        const MediaEntity b = picture(QStringLiteral("b.jpg"), m_morning);
        selection->toggleSelectionMode();
        QVERIFY(selection->state().isSelectionMode);
        selection->toggleMediaSelection(a);
        selection->toggleMediaSelection(b);
        // The pictures are kept in the order in which they were selected.
        QCOMPARE(selection->state().selectedMedias(), QList<MediaEntity>({a, b}));
        // A second toggle of the same picture removes it and leaves the other.
        selection->toggleMediaSelection(a);
        QCOMPARE(selection->state().selectedMedias(), QList<MediaEntity>({b}));

        // A value changed after selection no longer shows as selected but still counts.
        MediaEntity retouched = b;
        retouched.size = 77;
        // Selection is tested by the whole value: the same id with a size of 77 is another picture
        // to it.
        QVERIFY(!selection->state().isSelected(retouched));
        QCOMPARE(selection->state().selectedCount(), 1);

        // Leaving keeps the set; entering again starts empty.
        selection->toggleSelectionMode();
        QCOMPARE(selection->state().selectedCount(), 1);
        selection->toggleSelectionMode();
        // The set is emptied on entering the mode, not on leaving it, so the count may be above
        // zero while the mode is off.
        QCOMPARE(selection->state().selectedCount(), 0);

        // A repeated picture keeps the place where it came first: b, a, b gives b, a.
        selection->selectAll({b, a, b});
        QCOMPARE(selection->state().selectedMedias(), QList<MediaEntity>({b, a}));
        selection->clearSelection();
        // Clearing empties the set but stays in selection mode.
        QVERIFY(selection->state().isSelectionMode);
        QCOMPARE(selection->state().selectedCount(), 0);
    }
};

QTEST_MAIN(TestMediaState)
#include "tst_media_state.moc"
