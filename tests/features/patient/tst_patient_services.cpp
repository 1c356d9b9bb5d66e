/*
 * Runs the patient services against a fake practice server and checks that the list, the current
 * patient and the error log stay in step. Before each test a new fixture is built, signed in and
 * given patients, and the list starts loading when its provider is first read from the fixture's
 * scope. Changes then go through the application service to the server, or through the local
 * update service for dates, and the results are read back from the same scope. Server answers that
 * a test needs delayed, refused or malformed are scripted before the call that triggers the
 * request.
 */
#include "tests/features/patient/patient_test_support.h"

#include "src/core/presentation/error_display_helper.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/patient/application/patient_application_service.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/application/patient_local_update_service.h"
#include "src/features/patient/domain/usecases/get_patients_use_case.h"
#include "src/features/patient/domain/usecases/notify_patient_closed_use_case.h"
#include "src/features/patient/domain/usecases/notify_patient_opened_use_case.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QJsonDocument>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The owner of the seeded patients and the signed-in user. The failed-load test spells the same id
// out inside its expected log lines, so a change here must be made there too.
const QString kUser = QStringLiteral("dr.martin@example.com");

// Reduces patients to their full names in list order, so one comparison checks both the content
// and the sorting. The name is last name first: "Marc" with "Dumas" reads "Dumas Marc".
QStringList fullNames(const QList<PatientEntity>& patients)
{
    QStringList names;
    for (const PatientEntity& patient : patients) {
        names.append(patient.fullName());
    }
    return names;
}

// Wraps the records in the object the list route answers with. An empty argument gives
// {"patients":[]}, which is a valid answer with no patient, not a failure.
QByteArray patientsBody(const QVariantList& patients)
{
    return QJsonDocument::fromVariant(QVariantMap{{QStringLiteral("patients"), patients}})
        .toJson(QJsonDocument::Compact);
}

// Builds one raw patient as the server would send it. The first name is a QVariant so that a test
// can put a number where text belongs, and the date is plain text so that it can be unreadable.
// The last name is the same for each record, so only first names tell the full names apart.
QVariantMap record(const QString& id, const QVariant& firstName, const QString& date)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("firstName"), firstName},
            {QStringLiteral("lastName"), QStringLiteral("Durand")},
            {QStringLiteral("lastModifiedDate"), date}};
}
} // namespace

// Each private slot is a test that Qt Test finds by name, except init and cleanup, which run
// around every test and every data row, and the slot ending in _data, which supplies the rows for
// the test of the same name.
class TestPatientServices : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;

    // Reads the list, which starts its first load, and runs the event loop until that load ends.
    // Null means it was still loading after 5 seconds. A non-null list may have ended in error, so
    // callers check hasData or hasError themselves. Scripts for the first load must be in place
    // before this call.
    std::shared_ptr<PatientListNotifier> loadedList()
    {
        auto list = m_fixture->scope().read(patientListNotifierProvider());
        if (!QTest::qWaitFor([&]() { return !list->state().isLoading(); }, 5000)) {
            return nullptr;
        }
        return list;
    }
    std::shared_ptr<PatientApplicationService> service()
    {
        return sl().get<PatientApplicationService>();
    }
    // Builds the entity from what the server holds now, so the copy carries the exact stored date.
    // The result is dereferenced without a check: the id must be one that kUser has on the server.
    PatientEntity serverPatient(const QString& id)
    {
        const auto stored = m_fixture->server().patient(kUser, id);
        return PatientEntity{stored->id, stored->firstName, stored->lastName,
                             stored->lastModifiedDate};
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        // A failed check in init makes Qt Test skip the test body, so no test runs against a
        // server that is not listening.
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        FakePracticeServer& server = m_fixture->server();
        server.addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"),
                          QDateTime::currentDateTimeUtc(), QStringLiteral("p-zoe"));
        server.addPatient(kUser, QStringLiteral("Marc"), QStringLiteral("Dumas"),
                          QDateTime::currentDateTimeUtc(), QStringLiteral("p-marc"));
        server.addPatient(kUser, QStringLiteral("Émile"), QStringLiteral("Martin"),
                          QDateTime::currentDateTimeUtc(), QStringLiteral("p-emile"));
        // Belongs to another user and must not show up: tests that count the list expect 3
        // patients, not 4.
        server.addPatient(QStringLiteral("someone.else@example.com"), QStringLiteral("Paul"),
                          QStringLiteral("Autre"));
    }

    // Destroys the fixture before the next init builds its own, so two of them never exist at
    // once.
    void cleanup() { m_fixture.reset(); }

    void theListLoadsTheUsersPatientsAlphabetically()
    {
        const auto list = loadedList();
        QVERIFY(list);
        QVERIFY(list->state().hasData());
        // "Martin Zoé" comes before "Martin Émile" because É (U+00C9) has a higher code than Z
        // (U+005A). The expected order follows character codes, not French dictionary order, and a
        // locale-aware sort would break this comparison.
        QCOMPARE(fullNames(list->state().value()),
                 QStringList({"Dumas Marc", "Martin Zoé", "Martin Émile"}));
        QCOMPARE(list->userId(), std::optional<QString>(kUser));
        // A second read must give the same notifier object, since shared pointers compare by
        // address. Other tests rely on this: they hold one pointer and expect to see changes made
        // through the scope.
        QCOMPARE(m_fixture->scope().read(patientListNotifierProvider()), list);
        QCOMPARE(m_fixture->log().count(), 0);
    }

    void createRenameAndDeleteChangeTheListOnceTheServerAccepted()
    {
        const auto list = loadedList();
        QVERIFY(list);

        const PatientEntity created = orvanta::waitFor(service()->addPatient(
            QStringLiteral("Anne"), QStringLiteral("Dupont"), m_fixture->scope(), kUser));
        QVERIFY(!created.id.isEmpty());
        QVERIFY(m_fixture->server().patient(kUser, created.id));
        // The new patient is placed in sorted position without a reload: "Dupont" falls after
        // "Dumas" because p follows m.
        QCOMPARE(fullNames(list->state().value()),
                 QStringList({"Dumas Marc", "Dupont Anne", "Martin Zoé", "Martin Émile"}));

        const PatientEntity renamed = orvanta::waitFor(service()->updatePatient(
            QStringLiteral("Anne"), QStringLiteral("Zola"), created, m_fixture->scope(), kUser));
        QCOMPARE(renamed.id, created.id);
        QCOMPARE(m_fixture->server().patient(kUser, created.id)->lastName, QStringLiteral("Zola"));
        // A rename moves the entry as well as changing its text: "Zola Anne" goes from second
        // place to last.
        QCOMPARE(fullNames(list->state().value()),
                 QStringList({"Dumas Marc", "Martin Zoé", "Martin Émile", "Zola Anne"}));

        // The caller's copy still carries the old name and date: removal goes by id.
        orvanta::waitFor(service()->deletePatient(created, m_fixture->scope(), kUser));
        QVERIFY(!m_fixture->server().patient(kUser, created.id));
        QCOMPARE(fullNames(list->state().value()),
                 QStringList({"Dumas Marc", "Martin Zoé", "Martin Émile"}));
    }

    // Each row pairs an operation with the route that will refuse it and the one line expected in
    // the log.
    void aRefusedChangeLeavesTheListAndTheCurrentPatient_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("create") << "create" << FakePracticeServer::routeCreatePatient()
                                << "Error creating patient";
        QTest::newRow("update") << "update" << FakePracticeServer::routeUpdatePatient()
                                << "Error updating patient";
        QTest::newRow("delete") << "delete" << FakePracticeServer::routeDeletePatient()
                                << "Error deleting patient";
    }

    void aRefusedChangeLeavesTheListAndTheCurrentPatient()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QString, logLine);
        const auto list = loadedList();
        QVERIFY(list);
        // Taken before the refused call, so the later comparison covers order, names and dates,
        // not just the number of patients.
        const QList<PatientEntity> before = list->state().value();
        const PatientEntity zoe = serverPatient(QStringLiteral("p-zoe"));
        PatientCurrentController().setCurrentPatient(zoe, m_fixture->scope());

        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        refusal.body = R"({"error":{"code":"INTERNAL","message":"disk full"}})";
        m_fixture->server().scriptRoute(route, refusal);
        // Stays null if the operation succeeds, which the check after the branches turns into a
        // test failure.
        std::exception_ptr failure;
        if (operation == QLatin1String("create")) {
            failure = failureOf(service()->addPatient(
                QStringLiteral("Anne"), QStringLiteral("Dupont"), m_fixture->scope(), kUser));
        } else if (operation == QLatin1String("update")) {
            failure = failureOf(service()->updatePatient(
                QStringLiteral("Zoé"), QStringLiteral("Renamed"), zoe, m_fixture->scope(), kUser));
        } else {
            failure = failureOf(service()->deletePatient(zoe, m_fixture->scope(), kUser));
        }
        QVERIFY(failure);
        try {
            // An exception_ptr can only be examined by throwing it again. The caller must receive
            // the server's own exception with its status, not a generic replacement.
            std::rethrow_exception(failure);
        } catch (const ApiServerException& error) {
            QCOMPARE(error.statusCode(), 500);
        } catch (...) {
            QFAIL("not the server's failure");
        }
        QCOMPARE(list->state().value(), before);
        QCOMPARE(PatientCurrentController().getCurrentPatient(m_fixture->scope()),
                 std::optional<PatientEntity>(zoe));
        // Comparing the whole log also proves that the failure is reported once and not again by
        // another layer.
        QCOMPARE(m_fixture->log().messages(), QStringList({logLine}));
    }

    void renamingReplacesTheCurrentPatientOnlyWhenItIsTheSame()
    {
        QVERIFY(loadedList());
        const PatientEntity zoe = serverPatient(QStringLiteral("p-zoe"));
        const PatientEntity marc = serverPatient(QStringLiteral("p-marc"));
        PatientCurrentController current;
        current.setCurrentPatient(zoe, m_fixture->scope());

        // Marc is renamed while Zoé is current, so the current patient must stay exactly as it
        // was. The second rename targets the current patient and must replace it with the returned
        // entity.
        orvanta::waitFor(service()->updatePatient(QStringLiteral("Marco"), QStringLiteral("Dumas"),
                                                  marc, m_fixture->scope(), kUser));
        QCOMPARE(current.getCurrentPatient(m_fixture->scope()), std::optional<PatientEntity>(zoe));

        const PatientEntity renamed = orvanta::waitFor(service()->updatePatient(
            QStringLiteral("Zoé"), QStringLiteral("Moreau"), zoe, m_fixture->scope(), kUser));
        QCOMPARE(current.getCurrentPatient(m_fixture->scope()),
                 std::optional<PatientEntity>(renamed));
        QCOMPARE(renamed.lastName, QStringLiteral("Moreau"));
    }

    void reDatingAfterARenameKeepsTheNewName()
    {
        const auto list = loadedList();
        QVERIFY(list);
        // Taken before the rename, so it keeps the last name "Martin" while the list and the
        // current patient move on to "Moreau".
        const PatientEntity pageCopy = serverPatient(QStringLiteral("p-zoe"));
        PatientCurrentController current;
        current.setCurrentPatient(pageCopy, m_fixture->scope());
        orvanta::waitFor(service()->updatePatient(QStringLiteral("Zoé"), QStringLiteral("Moreau"),
                                                  pageCopy, m_fixture->scope(), kUser));

        // A picture of the patient changes with the page's older copy in hand.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const PatientEntity redated = sl().get<PatientLocalUpdateService>()->updateLastModifiedDate(
            now, pageCopy, m_fixture->scope());
        // The copy passed in still says "Martin", so the name has to come from the state already
        // held. Saving the argument with a new date would silently undo the rename.
        QCOMPARE(redated.fullName(), QStringLiteral("Moreau Zoé"));
        QCOMPARE(redated.lastModifiedDate, now);
        // Checked apart from the value because QDateTime equality compares instants: the same
        // moment expressed in local time would pass the previous line.
        QCOMPARE(redated.lastModifiedDate.timeSpec(), Qt::UTC);
        QCOMPARE(current.getCurrentPatient(m_fixture->scope()),
                 std::optional<PatientEntity>(redated));
        const QList<PatientEntity> entries = list->state().value();
        const auto entry = std::find_if(entries.begin(), entries.end(), [](const auto& patient) {
            return patient.id == QLatin1String("p-zoe");
        });
        QVERIFY(entry != entries.end());
        QCOMPARE(*entry, redated);
    }

    void reDatingAPatientMissingFromTheListStillReplacesTheCurrentOne()
    {
        const auto list = loadedList();
        QVERIFY(list);
        const QList<PatientEntity> before = list->state().value();
        // Known neither to the server nor to the list, only set as the current patient below.
        const PatientEntity outsider{QStringLiteral("p-new"), QStringLiteral("Léa"),
                                     QStringLiteral("Petit"), QDateTime::currentDateTimeUtc()};
        PatientCurrentController current;
        current.setCurrentPatient(outsider, m_fixture->scope());
        // One minute ahead, so the new date is sure to differ from the one just given to the
        // patient even if both lines run within the same millisecond.
        const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(60);
        const PatientEntity redated = sl().get<PatientLocalUpdateService>()->updateLastModifiedDate(
            now, outsider, m_fixture->scope());
        QCOMPARE(redated, outsider.withLastModifiedDate(now));
        // Re-dating must not insert the unknown patient into the list.
        QCOMPARE(list->state().value(), before);
        QCOMPARE(current.getCurrentPatient(m_fixture->scope()),
                 std::optional<PatientEntity>(redated));
    }

    void aCreationDuringTheLoadShowsAfterTheNextLoad()
    {
        PracticeRouteScript slow;
        slow.delayMs = 400;
        slow.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        // Read directly, because loadedList would wait for the load to end and the creation has to
        // happen during it.
        const auto list = m_fixture->scope().read(patientListNotifierProvider());
        QVERIFY(list->state().isLoading());
        const PatientEntity created = orvanta::waitFor(service()->addPatient(
            QStringLiteral("Anne"), QStringLiteral("Dupont"), m_fixture->scope(), kUser));
        // Proves that the creation finished inside the 400 ms delay and did not itself end the
        // loading state.
        QVERIFY(list->state().isLoading());
        // Only the end of the load is checked here. Whether this first answer contains the new
        // patient is left open; the refresh that follows must contain it.
        QTRY_VERIFY(list->state().hasData());
        orvanta::waitFor(list->refresh());
        QVERIFY(list->state().value().contains(created));
    }

    // A reader that cannot wait for a load takes the list loaded last: while a reload runs,
    // after it failed, with the changes made to it; nothing while the first load runs.
    void theLatestPatientsOutliveAReloadAndItsFailure()
    {
        PracticeRouteScript slow;
        slow.delayMs = 300;
        slow.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        const auto list = m_fixture->scope().read(patientListNotifierProvider());
        QVERIFY(list->state().isLoading());
        QVERIFY(list->latestPatients().isEmpty());
        QTRY_VERIFY(list->state().hasData());
        const QList<PatientEntity> loaded = list->state().value();
        QCOMPARE(list->latestPatients(), loaded);

        PracticeRouteScript lateRefusal;
        lateRefusal.delayMs = 300;
        lateRefusal.statusCode = 500;
        lateRefusal.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), lateRefusal);
        // The task is kept instead of awaited. A QCoro task starts running as soon as it is
        // called, so the list is already reloading on the next line while the 300 ms answer is
        // pending.
        QCoro::Task<> reload = list->refresh();
        QVERIFY(list->state().isLoading());
        QCOMPARE(list->latestPatients(), loaded);
        orvanta::waitFor(std::move(reload));
        // The state now holds the error and no longer the patients, yet latestPatients still gives
        // the earlier list.
        QVERIFY(list->state().hasError());
        QCOMPARE(list->latestPatients(), loaded);

        orvanta::waitFor(list->refresh());
        // The refusal was scripted for one request, so the refresh above succeeded. Removing the
        // first of 3 entries must leave the other 2, which is what mid(1) gives.
        list->removePatient(loaded.first());
        QCOMPARE(list->latestPatients(), loaded.mid(1));
    }

    void aFailedFirstLoadFailsTheLatestPatients()
    {
        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        refusal.times = 1;
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), refusal);
        const auto list = loadedList();
        QVERIFY(list);
        QVERIFY(list->state().hasError());
        // With no earlier list to fall back on, the load's own exception is thrown. An empty
        // result would look like a user without patients.
        QVERIFY_THROWS_EXCEPTION(ApiServerException, list->latestPatients());
        orvanta::waitFor(list->refresh());
        QCOMPARE(list->latestPatients().size(), 3);
    }

    // A record whose date does not read is logged and left out; the other patients show.
    void aRecordWithADateThatDoesNotReadIsLeftOut()
    {
        PracticeRouteScript answer;
        answer.statusCode = 200;
        answer.body = patientsBody({record("p1", "Anne", "2024-03-05T10:00:00Z"),
                                    record("p2", "Bea", "yesterday"),
                                    record("p3", "Cleo", "2024-03-06T10:00:00Z")});
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), answer);
        const auto list = loadedList();
        QVERIFY(list);
        QVERIFY(list->state().hasData());
        QStringList shown;
        for (const PatientEntity& patient : list->state().value()) {
            shown.append(patient.id);
        }
        // Only p2, dated "yesterday", is dropped; its neighbours on both sides remain.
        QCOMPARE(shown, QStringList({"p1", "p3"}));
        QCOMPARE(m_fixture->log().messages(), QStringList({"Error mapping patient p2"}));
        QVERIFY(m_fixture->log().entries().constLast().error);
    }

    // A record that does not read as a patient at all fails the whole load.
    void aRecordOfTheWrongShapeFailsTheWholeLoad()
    {
        PracticeRouteScript answer;
        answer.statusCode = 200;
        // The second record has the number 12 as first name. Its date is readable, so the type of
        // the name is the only thing wrong.
        answer.body = patientsBody({record("p1", "Anne", "2024-03-05T10:00:00Z"),
                                    record("p2", 12, "2024-03-05T10:00:00Z")});
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), answer);
        const auto list = loadedList();
        QVERIFY(list);
        QVERIFY(list->state().hasError());
        QVERIFY(!ErrorDisplayHelper::getErrorMessage(list->state().errorPtr()).isEmpty());
        // One failure gives two lines in this order: the fetch reports first, then the load that
        // called it.
        QCOMPARE(m_fixture->log().messages(),
                 QStringList({"Error in getPatients for userId=dr.martin@example.com",
                              "Error loading patients for userId=dr.martin@example.com"}));
        QVERIFY(m_fixture->log().entries().constLast().error);

        // Once the server answers properly, "Réessayer" loads the list.
        m_fixture->server().clearScripts();
        orvanta::waitFor(list->refresh());
        QVERIFY(list->state().hasData());
        QCOMPARE(list->state().value().size(), 3);
    }

    void anEmptyServerListIsAnEmptyList()
    {
        PracticeRouteScript answer;
        answer.statusCode = 200;
        answer.body = patientsBody({});
        m_fixture->server().scriptRoute(FakePracticeServer::routeGetPatients(), answer);
        const auto list = loadedList();
        QVERIFY(list);
        QVERIFY(list->state().hasData());
        QVERIFY(list->state().value().isEmpty());
        QCOMPARE(m_fixture->log().count(), 0);
    }

    void theListWithoutASignedInUserFailsAndTakesTheIdOnRetry()
    {
        // Undoes the sign-in made by init. It must come before the first read, which is when the
        // load looks for the user.
        sl().get<CurrentUserService>()->setUserId(QString());
        const auto list = m_fixture->scope().read(patientListNotifierProvider());
        // No wait is needed: the missing user is found during the read itself, before any request
        // is sent, as the next check confirms.
        QVERIFY(list->state().hasError());
        QVERIFY(m_fixture->server().requestsFor(FakePracticeServer::routeGetPatients()).isEmpty());
        m_fixture->signInAs(kUser);
        orvanta::waitFor(list->refresh());
        QVERIFY(list->state().hasData());
        // The id is looked up again on refresh, so signing in later is enough and the list need
        // not be recreated.
        QCOMPARE(list->userId(), std::optional<QString>(kUser));
    }

    void theTwoNotificationsNeverFail()
    {
        PracticeRouteScript refusal;
        refusal.statusCode = 500;
        m_fixture->server().scriptRoute(FakePracticeServer::routePatientOpened(), refusal);
        m_fixture->server().scriptRoute(FakePracticeServer::routePatientClosed(), refusal);
        // A null result means that nothing was thrown although the server answered 500. The
        // failure shows only in the log, so opening or closing a patient is not stopped by it.
        QVERIFY(!failureOf(
            sl().get<NotifyPatientOpenedUseCase>()->execute(QStringLiteral("p-zoe"), kUser)));
        QVERIFY(!failureOf(sl().get<NotifyPatientClosedUseCase>()->execute(kUser)));
        QCOMPARE(m_fixture->log().messages(),
                 QStringList({"Error notifying patient opened", "Error notifying patient closed"}));
        // Exactly one request: a refused notification is not sent again.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routePatientOpened()).size(),
                 1);
    }
};

QTEST_MAIN(TestPatientServices)
#include "tst_patient_services.moc"
