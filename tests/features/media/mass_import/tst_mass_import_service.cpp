/*
 * Exercises the mass import of local pictures end to end: files on disk are loaded and grouped,
 * assigned to patients, sent to a practice server and then deleted or kept. Each test writes real
 * pictures into a temporary folder, loads them through the service, selects patients and pictures,
 * starts a transfer and then checks the requests the server received, the stored result and the
 * files left on disk. Grouping and file access are scripted test doubles, so a test can set split
 * pictures, name hints, delays and failing deletions. The later tests also drive the controllers
 * that turn the service's answers into page states. Order matters throughout: groups exist only
 * after a load, and finalizing follows a transfer that has ended.
 */
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/upload_media_use_case.h"
#include "src/features/media/domain/utils/picture_file_reader.h"
#include "src/features/media/mass_import/application/mass_import_application_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/delete_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/transfer_mass_import_selection_use_case.h"
#include "src/features/media/mass_import/domain/usecases/transfer_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/pictures/short_read_files.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvanta;
using namespace orvanta::testing;

using Picks = QList<QPair<int, int>>; // (group, index) of selected pictures

namespace {

// A fixed start keeps group keys and file dates the same on every run, because both derive from
// picture times.
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 0));

// Minutes after the start; groups lie two hours apart.
QDateTime minute(int group, int index)
{
    // Seconds are added: picture 2 of group 1 lies 7200 + 120 seconds after 09:00, so at 11:02. A
    // group would need 120 pictures before it reached the start of the next one.
    return kStart.addSecs(group * 7200 + index * 60);
}

// The scripted grouping service is fed bare file names while the service works with full paths;
// this turns one into the other.
QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// Qt Test runs each private slot as a test, with init() before it and cleanup() after it, also for
// each data row. A slot ending in _data is not a test itself; it supplies the rows for the slot of
// the same name. Helpers therefore stay outside the slots section, or they would run as tests too.
class TestMassImportService : public QObject {
    Q_OBJECT

private:
    // Holds the pictures and also the environment's prefs.ini, so it must outlive m_env.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LegacyImportEnvironment> m_env;
    // Shared with the service's use cases, so a test can still change splits, hints or delays
    // after init() and the next load or regroup sees it.
    std::shared_ptr<ScriptedGroupingService> m_grouping;
    // The same object serves loading and deleting, which lets one test hook the reading and
    // another make a chosen path undeletable.
    std::shared_ptr<PartlyFailingFileRepository> m_files;
    std::shared_ptr<MassImportApplicationServiceImpl> m_service;
    // Per group, its pictures' paths; the first of each group is its split picture.
    QList<QStringList> m_groups;
    // Both patients are registered anew on each test's server in init(), so their ids must not be
    // kept from one test to the next.
    PracticePatient m_dupont;
    PracticePatient m_martin;

    // Copies the server's record into the type the service uses. Tests compare whole entities, so
    // the modification date has to be carried along with the id and the names.
    PatientEntity entity(const PracticePatient& patient) const
    {
        return PatientEntity{patient.id, patient.firstName, patient.lastName,
                             patient.lastModifiedDate};
    }

    // Writes groups of the given sizes (split picture included).
    QStringList writeGroups(const QList<int>& sizes)
    {
        // The paths come back flat, group after group, ready for load(), while m_groups keeps them
        // by group so that tests can address a picture as (group, index). Each size must be at
        // least 1, because the first picture is read below. {3, 2} gives five paths and makes (1,
        // 0) the fourth of them.
        QStringList all;
        m_groups.clear();
        for (int g = 0; g < sizes.size(); ++g) {
            QStringList paths;
            for (int i = 0; i < sizes.at(g); ++i) {
                paths.append(writeCameraPicture(QDir(m_dir->path()), minute(g, i)));
            }
            // Marks the group's first picture as a split, by bare name. This must happen before
            // the load, which is when the scripted service groups the pictures.
            m_grouping->splits.insert(fileName(paths.first()));
            m_groups.append(paths);
            all += paths;
        }
        return all;
    }

    // Runs the event loop until the load has ended, so groups can be read right after it. A failed
    // check returns from this helper only; the calling test goes on.
    void load(const QStringList& paths, const QList<PatientEntity>& patients = {})
    {
        QVERIFY(orvanta::waitFor(m_service->load(paths, patients)));
    }

    // Looks the key up in the current groups at each call. After a split, a merge or a deletion
    // the same index can mean another group, so a test that must follow one group stores its key
    // first.
    QString key(int group) const { return m_service->groups().at(group).groupKey; }

    // Counts requests as the server received them: a refused upload is included, and so is one
    // still waiting for its answer. The cancel tests rely on the latter to know that an upload is
    // in flight.
    QList<PracticeReceivedRequest> uploads() const
    {
        return m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The environment comes before everything below it: the patients need its server, and the
        // transfer use case is built from objects taken out of the service locator.
        m_env = std::make_unique<LegacyImportEnvironment>(m_dir->filePath("prefs.ini"));
        // Set before any upload, since the tests look for pictures under their exact file names
        // and expect a 409 for one that is already on the server.
        m_env->server().setSuffixUploadNames(false);
        m_dupont = m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont");
        m_martin = m_env->server().addPatient(kLegacyUserId, "Claire", "Martin");
        m_grouping = std::make_shared<ScriptedGroupingService>();
        m_files = std::make_shared<PartlyFailingFileRepository>();
        auto transfer = std::make_shared<TransferMediaUseCase>(sl().get<UploadMediaUseCase>(),
                                                               sl().get<GetCurrentIdUseCase>(),
                                                               sl().get<ILogRepository>(), 20);
        // The service gets its transfer step as a plain callable. The lambda holds the use case by
        // shared pointer, so it lives as long as the service does. It passes on the cancellation
        // and the receipts, on which the tests for cancelling and for an upload in flight depend.
        m_service = std::make_shared<MassImportApplicationServiceImpl>(
            std::make_shared<LoadAndGroupLocalMediaUseCase>(m_files, m_grouping),
            std::make_shared<RegroupAnalyzedMediaUseCase>(m_grouping),
            std::make_shared<DeleteLocalMediaUseCase>(m_files),
            [transfer](QList<MassMediaEntity> media, PatientEntity patient,
                       TransferProgressSink sink, TransferCancellation cancellation,
                       TransferReceipts receipts) {
                return transfer->execute(std::move(media), std::move(patient), std::move(sink),
                                         cancellation, receipts);
            });
    }

    void cleanup()
    {
        // Teardown runs against the order of construction: the service holds a use case made from
        // the environment's objects, and the environment keeps its preferences inside the
        // temporary folder.
        m_service.reset();
        m_env.reset();
        m_dir.reset();
    }

    void loadProposesPatientsByNameAndSelectsNothing()
    {
        const QStringList paths = writeGroups({3, 2, 2});
        // The hint has the family name first and no capitals, yet must lead to Jean Dupont. Group
        // 1 gets no hint and group 2 an unknown name; both must end without a patient rather than
        // with a guess.
        m_grouping->hints.insert(fileName(m_groups.at(0).first()), "dupont jean");
        m_grouping->hints.insert(fileName(m_groups.at(2).first()), "personne inconnue");
        // The added path was never written to disk. It must show up in the ignored count and must
        // not add a group or a picture.
        load(paths + QStringList{m_dir->filePath(".DS_Store")},
             {entity(m_dupont), entity(m_martin)});
        QCOMPARE(m_service->groups().size(), 3);
        QCOMPARE(m_service->ignoredFilesCount(), 1);
        QVERIFY(m_service->getSelection().isEmpty());
        QVERIFY(!m_service->lastResult());
        QCOMPARE(m_service->getPatientForGroup(key(0)), std::optional(entity(m_dupont)));
        QCOMPARE(m_service->getPatientForGroup(key(1)), std::optional<PatientEntity>());
        QCOMPARE(m_service->getPatientForGroup(key(2)), std::optional<PatientEntity>());
        // A key is the time of the first picture and that of the last, in milliseconds since the
        // epoch, joined by a hyphen. Group 0 has three pictures, so its key ends with the time of
        // picture 2.
        QCOMPARE(key(0), QString::number(minute(0, 0).toMSecsSinceEpoch()) + "-" +
                             QString::number(minute(0, 2).toMSecsSinceEpoch()));
    }

    // Which groups need a patient: only those with a selected picture that is sent.
    void refusesOnlyWhatCannotBeSent_data()
    {
        QTest::addColumn<Picks>("selected");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("uploadCount");
        // Each row selects among groups of 3 and 2 pictures, of which only group 0 has a patient.
        // An empty refusal means that the transfer runs.
        QTest::newRow("nothing selected")
            << Picks{} << MassImportApplicationServiceImpl::kNothingSelected << 0;
        QTest::newRow("only split pictures")
            << Picks{{0, 0}, {1, 0}} << MassImportApplicationServiceImpl::kOnlySplitPictures << 0;
        // Picture (0, 1) could be sent under Dupont, but (1, 1) has no patient. The whole transfer
        // is refused, so not even the first picture goes out.
        QTest::newRow("a sent group without patient")
            << Picks{{0, 1}, {1, 1}} << MassImportApplicationServiceImpl::kMissingPatient << 0;
        // Group 1 contributes only its split picture, which is not sent, so its missing patient
        // does not matter. The two pictures of group 0 give the 2 uploads.
        QTest::newRow("a group without patient holding only its selected split picture")
            << Picks{{0, 1}, {0, 2}, {1, 0}} << QString() << 2;
    }
    void refusesOnlyWhatCannotBeSent()
    {
        QFETCH(Picks, selected);
        QFETCH(QString, refusal);
        QFETCH(int, uploadCount);
        load(writeGroups({3, 2}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        // Patients are set by group key, pictures by path. The toggles start from an empty
        // selection, so each one selects.
        for (const auto& [group, index] : selected) {
            m_service->toggleMediaSelection(m_groups.at(group).at(index));
        }
        const std::optional<QString> answer = orvanta::waitFor(m_service->startTransfer());
        // No answer means the transfer ran; it is mapped to an empty string to fit the table's
        // refusal column. A result exists exactly in the rows without a refusal, which the last
        // check ties together.
        QCOMPARE(answer.value_or(QString()), refusal);
        QCOMPARE(uploads().size(), uploadCount);
        QCOMPARE(m_service->lastResult().has_value(), refusal.isEmpty());
    }

    void uploadsEachGroupUnderItsPatientAndListsFailures()
    {
        // Group 0 has a split picture and four to send, group 1 a split picture and two to send.
        // Taking away the vanished file leaves 3 + 2 = 5 requests, of which the last is refused.
        const QStringList paths = writeGroups({5, 3});
        load(paths);
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectPatientForGroup(key(1), entity(m_martin));
        m_service->selectAllInGroup(key(0));
        m_service->selectAllInGroup(key(1));
        // One file vanished, one is already on the server.
        QVERIFY(QFile::remove(m_groups.at(0).at(2)));
        // Puts the name of group 1's last picture on the server beforehand, under the patient it
        // is about to be sent to, so that its upload is refused as a duplicate.
        m_env->server().addMedia(kLegacyUserId, m_martin.id, fileName(m_groups.at(1).at(2)), "old");

        // Single files that fail do not refuse the transfer: the answer stays empty and the
        // failures are listed in the result.
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        const QList<PracticeReceivedRequest> sent = uploads();
        QCOMPARE(sent.size(), 5); // 3 of group 0, 2 of group 1 (one refused)
        for (const PracticeReceivedRequest& request : sent) {
            QCOMPARE(request.parts.size(), 1);
            QCOMPARE(request.parts.first().name, QStringLiteral("file"));
            QVERIFY(request.parts.first().fileName->startsWith("IMG_"));
            QCOMPARE(request.parts.first().contentType, QByteArray("image/jpeg"));
        }
        // Requests arrive in group order and, within a group, in picture order. Indexes 0 to 2
        // belong to Dupont and 3 and 4 to Martin; the checks on single requests below depend on
        // that order.
        QCOMPARE(sent.at(0).parameters.value("patientId").toString(), m_dupont.id);
        QCOMPARE(*sent.at(0).parts.first().fileName, fileName(m_groups.at(0).at(1)));
        QCOMPARE(sent.at(3).parameters.value("patientId").toString(), m_martin.id);
        QCOMPARE(sent.at(4).answeredStatus, 409);

        const MassImportResultEntity& result = *m_service->lastResult();
        // The vanished file never reached the server and carries a local message, while the
        // duplicate carries the server's answer. Errors keep the sending order, so the one from
        // group 0 comes first.
        QCOMPARE(result.errors.size(), 2);
        QCOMPARE(result.errors.at(0),
                 (MassImportErrorEntity{m_groups.at(0).at(2), "Fichier non trouvé"}));
        QCOMPARE(result.errors.at(1).path, m_groups.at(1).at(2));
        QVERIFY(result.errors.at(1).message.startsWith("ApiServerException(code: "));
        QVERIFY(result.errors.at(1).message.contains("MEDIA_ALREADY_EXISTS"));
        // Only confirmed uploads count as transferred: pictures 1, 3 and 4 of group 0 and picture
        // 1 of group 1. Split pictures appear neither here nor among the errors.
        QCOMPARE(result.transferredPaths,
                 (QStringList{m_groups.at(0).at(1), m_groups.at(0).at(3), m_groups.at(0).at(4),
                              m_groups.at(1).at(1)}));
        // Compares the size stored on the server with the file on disk, to show that the whole
        // picture arrived and not only its name.
        QCOMPARE(m_env->server()
                     .media(kLegacyUserId, m_dupont.id, fileName(m_groups.at(0).at(4)))
                     ->raw.size(),
                 QFileInfo(m_groups.at(0).at(4)).size());
    }

    void countsProgressOverAllPlans()
    {
        // Nothing is loaded into the service here; the use case is run directly on two hand-made
        // plans. Only the files on disk and their paths are needed.
        writeGroups({3, 4});
        QList<MassMediaTransferProgressEntity> events;
        TransferMassImportSelectionUseCase useCase(
            [](QList<MassMediaEntity> media, PatientEntity patient, TransferProgressSink sink,
               TransferCancellation cancellation, TransferReceipts receipts) -> QCoro::Task<> {
                // The use case is held in the coroutine's own frame, so it stays alive across the
                // co_await below.
                auto transfer = sl().get<TransferMediaUseCase>();
                co_await transfer->execute(std::move(media), std::move(patient), std::move(sink),
                                           cancellation, receipts);
            });
        auto pictures = [this](int group) {
            QList<MassMediaEntity> list;
            // Leaves out the split picture at the front: groups of 3 and 4 give plans of 2 and 3
            // pictures, hence the total of 5 below.
            for (const QString& path : m_groups.at(group).mid(1)) {
                list.append(MassMediaEntity{path, fileName(path), QDateTime(), false, {}});
            }
            return list;
        };
        orvanta::waitFor(useCase.execute(
            {MassImportTransferPlan{entity(m_dupont), pictures(0)},
             MassImportTransferPlan{entity(m_martin), pictures(1)}},
            [&events](const MassMediaTransferProgressEntity& event) { events.append(event); }));
        QVERIFY(!events.isEmpty());
        const MassMediaTransferProgressEntity last = events.last();
        QVERIFY(last.isCompleted);
        // The counts run over both plans together. Counting per plan would end at 3 of 3 here, the
        // size of the second plan.
        QCOMPARE(last.transferredCount, 5);
        QCOMPARE(last.totalCount, 5);
        // Completion is reported once, for the whole run. A second event would mean that the end
        // of the first plan was passed on as the end of everything.
        QCOMPARE(std::count_if(events.cbegin(), events.cend(),
                               [](const auto& event) { return event.isCompleted; }),
                 1);
        // The count may stand still between two events but must not drop, for instance back to 0
        // when the second plan begins.
        for (int i = 1; i < events.size(); ++i) {
            QVERIFY(events.at(i).transferredCount >= events.at(i - 1).transferredCount);
        }
    }

    void aFailedUserIdFailsTheTransfer()
    {
        load(writeGroups({2}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        // The user is forgotten only after the load and the selection, so the transfer itself is
        // the step that fails.
        LegacyImportEnvironment::forgetUser();
        // A missing user id comes out as an exception, not as a refusal text. It also leaves no
        // result, so the failed run cannot pass for one in which no picture was sent.
        QVERIFY_THROWS_EXCEPTION(std::exception, orvanta::waitFor(m_service->startTransfer()));
        QVERIFY(!m_service->lastResult());
        QVERIFY(uploads().isEmpty());
    }

    // Two groups at the same instants keep apart: no group's pictures go to another's patient.
    void collidingKeysStayApart()
    {
        const QStringList paths = writeGroups({1, 1});
        // The files lie two hours apart on disk, but both entities carry the same time. Together
        // with the groups' equal start and end this forces two identical keys.
        MassMediaEntity first{paths.at(0), fileName(paths.at(0)), minute(0, 0), false, {}};
        MassMediaEntity second{paths.at(1), fileName(paths.at(1)), minute(0, 0), false, {}};
        m_grouping->givenGroups = {MassMediaGroupEntity{minute(0, 0), minute(0, 0), {first}, {}},
                                   MassMediaGroupEntity{minute(0, 0), minute(0, 0), {second}, {}}};
        load(paths);
        QCOMPARE(m_service->groups().size(), 2);
        QVERIFY(key(0) != key(1));
        // The first group keeps the plain key and the second gets a suffix. Without it, the
        // patient chosen for the second group would replace that of the first.
        QCOMPARE(key(1), key(0) + "#2");
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectPatientForGroup(key(1), entity(m_martin));
        // Checked after Martin was set on the other group, to show that the second choice did not
        // touch the first.
        QCOMPARE(m_service->getPatientForGroup(key(0)), std::optional(entity(m_dupont)));
        m_service->selectAllInGroup(key(0));
        m_service->selectAllInGroup(key(1));
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        const QList<PracticeReceivedRequest> sent = uploads();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).parameters.value("patientId").toString(), m_dupont.id);
        QCOMPARE(*sent.at(0).parts.first().fileName, first.name);
        QCOMPARE(sent.at(1).parameters.value("patientId").toString(), m_martin.id);
        QCOMPARE(*sent.at(1).parts.first().fileName, second.name);
    }

    void splitChangesCarryPatientsOver()
    {
        // Cutting the group of 4 at its picture 2 gives {0, 1} and {2, 3}; with the untouched
        // group of 3 that makes three groups. Martin's group thereby moves from index 1 to index
        // 2.
        load(writeGroups({4, 3}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectPatientForGroup(key(1), entity(m_martin));
        // Cut the first group in the middle: both halves keep Dupont.
        orvanta::waitFor(m_service->setSplitStatus(m_groups.at(0).at(2), true));
        QCOMPARE(m_service->groups().size(), 3);
        QCOMPARE(m_service->getPatientForGroup(key(0)), std::optional(entity(m_dupont)));
        QCOMPARE(m_service->getPatientForGroup(key(1)), std::optional(entity(m_dupont)));
        QCOMPARE(m_service->getPatientForGroup(key(2)), std::optional(entity(m_martin)));
    }

    void mergedGroupTakesThePatientWithMoreSelectedPictures()
    {
        // One session: the second group opens with a split picture 1 minute after the first.
        QStringList paths;
        // Five pictures one minute apart, written without writeGroups() so that the only split is
        // picture 3. Assigning the set below also drops anything marked before. The load then
        // gives {0, 1, 2} and {3, 4}.
        for (int i = 0; i < 5; ++i) {
            paths.append(writeCameraPicture(QDir(m_dir->path()), minute(0, i)));
        }
        // Assigning the set leaves picture 3 as the only split, so the load gives {0, 1, 2} and
        // {3, 4}.
        m_grouping->splits = {fileName(paths.at(3))};
        load(paths);
        QCOMPARE(m_service->groups().size(), 2);
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectPatientForGroup(key(1), entity(m_martin));
        // One selected picture speaks for Dupont and two for Martin, so the merged group goes to
        // Martin although Dupont's group came first. The selection itself survives the merge with
        // all three pictures.
        m_service->toggleMediaSelection(paths.at(1));
        m_service->toggleMediaSelection(paths.at(3));
        m_service->toggleMediaSelection(paths.at(4));
        orvanta::waitFor(m_service->setSplitStatus(paths.at(3), false));
        QCOMPARE(m_service->groups().size(), 1);
        QCOMPARE(m_service->getPatientForGroup(key(0)), std::optional(entity(m_martin)));
        QCOMPARE(m_service->getSelection().size(), 3);
    }

    void splitChangesRunOneAfterTheOther()
    {
        load(writeGroups({6}));
        // Both started at once: the second works on the groups the first left.
        auto first = m_service->setSplitStatus(m_groups.at(0).at(2), true);
        auto second = m_service->setSplitStatus(m_groups.at(0).at(4), true);
        orvanta::waitFor(std::move(first));
        orvanta::waitFor(std::move(second));
        QCOMPARE(m_service->groups().size(), 3);
        // One regrouping for each change: the two are queued, not folded into one.
        QCOMPARE(m_grouping->regroupCalls, 2);
    }

    void deletesTransferredOriginals()
    {
        load(writeGroups({3, 3, 2}));
        for (int g = 0; g < 3; ++g) {
            m_service->selectPatientForGroup(key(g), entity(m_dupont));
        }
        // Stored now because group 0 will disappear, after which this group is found at index 0.
        const QString keptKey = key(1);
        // All of group 0, part of group 1, nothing of group 2 (only its split picture).
        m_service->selectAllInGroup(key(0));
        m_service->toggleMediaSelection(m_groups.at(1).at(1));
        m_service->toggleMediaSelection(m_groups.at(2).at(0));
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        QCOMPARE(orvanta::waitFor(m_service->finalizeTransfer(true)), QStringList());

        // A split picture is deleted once the pictures of its group that can be sent have all been
        // transferred. Nothing of group 0 is left, so the group vanishes from the list.
        for (const QString& path : m_groups.at(0)) {
            QVERIFY2(!QFile::exists(path), qPrintable(path)); // split picture included
        }
        QVERIFY(!QFile::exists(m_groups.at(1).at(1)));
        // Picture 2 of this group was not sent, so the split picture stays too and the group goes
        // on with two pictures.
        QVERIFY(QFile::exists(m_groups.at(1).at(0)));
        QVERIFY(QFile::exists(m_groups.at(1).at(2)));
        QVERIFY(QFile::exists(m_groups.at(2).at(0)));
        QCOMPARE(m_service->groups().size(), 2);
        QCOMPARE(key(0), keptKey);
        QCOMPARE(m_service->groups().at(0).mediaList.size(), 2);
        // The remaining pictures are still the first and the last of the group, so the key and the
        // patient chosen under it stay valid.
        QCOMPARE(m_service->getPatientForGroup(keptKey), std::optional(entity(m_dupont)));
        QCOMPARE(m_service->groups().at(1).mediaList.size(), 2);
        // Transferred pictures leave the selection. The split picture of group 2 was selected but
        // not sent, so it stays selected.
        QCOMPARE(m_service->getSelection(), QStringList{m_groups.at(2).at(0)});
        QVERIFY(m_service->lastResult());
    }

    void failedDeletionsAreReportedAndStayListed()
    {
        load(writeGroups({3}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        // Sending needs only to read the file, so the picture still goes out; the failure comes
        // with the deletion.
        m_files->undeletable = {m_groups.at(0).at(2)};
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        const QStringList failed = orvanta::waitFor(m_service->finalizeTransfer(true));
        // The returned list names the files that are still on disk, so the caller can tell the
        // user which ones.
        QCOMPARE(failed, QStringList{m_groups.at(0).at(2)});
        QVERIFY(!QFile::exists(m_groups.at(0).at(1)));
        QVERIFY(QFile::exists(m_groups.at(0).at(2)));
        // The group keeps its split picture and the file that is still there.
        QCOMPARE(m_service->groups().size(), 1);
        QStringList listed;
        for (const MassMediaEntity& media : m_service->groups().at(0).mediaList) {
            listed.append(media.path);
        }
        QCOMPARE(listed, (QStringList{m_groups.at(0).at(0), m_groups.at(0).at(2)}));
    }

    void keepingTheOriginalsOnlyClearsTheSelection()
    {
        load(writeGroups({2}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        // Finalizing without deletion still takes the sent pictures out of the selection, which
        // keeps a second start from sending them again. Files and groups stay as they are.
        orvanta::waitFor(m_service->finalizeTransfer(false));
        QVERIFY(m_service->getSelection().isEmpty());
        QVERIFY(QFile::exists(m_groups.at(0).at(1)));
        QCOMPARE(m_service->groups().at(0).mediaList.size(), 2);
    }

    void cancelDuringATransferLeavesNoResult()
    {
        load(writeGroups({6}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        PracticeRouteScript slow;
        // The delay holds the first answer back long enough to cancel while that upload is
        // running.
        slow.delayMs = 150;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), slow);
        bool failedWithCancel = false;
        bool done = false;
        // The lambda has a name because a coroutine made from it reaches its captures through the
        // lambda object. Both must last until the run is over, which is why the test waits for
        // done.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await m_service->startTransfer();
            } catch (const MassImportTransferCancelledException&) {
                failedWithCancel = true;
            }
            done = true;
        };
        auto running = run();
        // Cancelling before the first request has arrived would test another case, so the event
        // loop runs until the server has seen it.
        QTRY_VERIFY(!uploads().isEmpty());
        m_service->cancelTransfer();
        QTRY_VERIFY(done);
        QVERIFY(failedWithCancel);
        QVERIFY(!m_service->lastResult());
        // The upload in flight is not called back, but none of the other four sendable pictures
        // follows. The selection keeps all 6, split picture included, so the user can start again.
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(m_service->getSelection().size(), 6);
    }

    void aLateLoadDoesNotOverwriteANewerOne()
    {
        const QStringList older = writeGroups({2});
        QDir newerFolder(m_dir->path());
        QVERIFY(newerFolder.mkpath("newer") && newerFolder.cd("newer"));
        const QStringList newer{writeCameraPicture(newerFolder, minute(5, 0)),
                                writeCameraPicture(newerFolder, minute(9, 0))};
        // One delay per grouping call: the older load waits 200 ms and the newer one none, so the
        // older one finishes last. It has one group and the newer two, which shows below whose
        // groups stand.
        m_grouping->delaysMs = {200, 0};

        auto first = std::make_shared<MassImportDataController>(m_service);
        auto second = std::make_shared<MassImportDataController>(m_service);
        bool firstDone = false;
        auto runFirst = [&]() -> QCoro::Task<> {
            QCoro::Task<> loading = first->load(older, QList<PatientEntity>());
            co_await std::move(loading);
            firstDone = true;
        };
        // The older load must be started first, since the delays are handed out in the order of
        // the calls.
        auto running = runFirst();
        orvanta::waitFor(second->load(newer, QList<PatientEntity>()));
        QVERIFY(second->state().ready());
        QCOMPARE(second->state().ready()->groupContexts.size(), 2);
        // Gives up the test's reference to the controller while its load is still waiting. The
        // load must end all the same and must not put its groups over the newer ones.
        first.reset(); // its page went away while it was loading
        QTRY_VERIFY(firstDone);
        QCOMPARE(m_service->groups().size(), 2);
        QCOMPARE(m_service->groups().at(0).mediaList.first().path, newer.first());
    }

    // The files are read away from the window's thread; a load started meanwhile stops the
    // older one's reading at its next file, and the older one changes nothing.
    void aLoadStartedDuringAnotherOnesReadingStopsIt()
    {
        const QStringList older = writeGroups({3, 3});
        QDir newerFolder(m_dir->path());
        QVERIFY(newerFolder.mkpath("newer") && newerFolder.cd("newer"));
        const QStringList newer{writeCameraPicture(newerFolder, minute(5, 0)),
                                writeCameraPicture(newerFolder, minute(9, 0))};
        // The hook runs on reading threads while the test runs on the window's thread, so what it
        // records is guarded by this mutex.
        QMutex seenLock;
        QStringList seen;
        bool onWindowThread = false;
        // Makes only the first file wait. exchange() returns the old value, false once and true
        // from then on, so the newer load's files pass straight through.
        std::atomic<bool> held{false};
        QSemaphore reading;
        QSemaphore goOn;
        QThread* const windowThread = QThread::currentThread();
        *m_files->beforeEachFile = [&](const QString& path) {
            {
                const QMutexLocker locker(&seenLock);
                seen.append(path);
                onWindowThread = onWindowThread || QThread::currentThread() == windowThread;
            }
            // The older load's first file waits until the newer load has started.
            if (!held.exchange(true)) {
                // Tells the test that a file is being read, then blocks until the test lets it go
                // on. The lock on the records is already released here, so the newer load's files
                // could still be recorded meanwhile.
                reading.release();
                goOn.acquire();
            }
        };

        auto first = std::make_shared<MassImportDataController>(m_service);
        auto second = std::make_shared<MassImportDataController>(m_service);
        QCoro::Task<> firstLoad = first->load(older, QList<PatientEntity>());
        // Blocks the window's thread without running its events, which works only because the
        // reading happens on another thread. The limit of 10 seconds turns a load that never reads
        // into a failure.
        QVERIFY(reading.tryAcquire(1, 10000));
        QCoro::Task<> secondLoad = second->load(newer, QList<PatientEntity>());
        // Released only after the newer load has started, so the older one finds itself overtaken
        // when it comes to its second file.
        goOn.release();
        orvanta::waitFor(std::move(secondLoad));
        // Both loads must be over before the test ends, because the hook refers to local
        // variables.
        orvanta::waitFor(std::move(firstLoad));

        QVERIFY(second->state().ready());
        QCOMPARE(second->state().ready()->groupContexts.size(), 2);
        QCOMPARE(m_service->groups().at(0).mediaList.first().path, newer.first());
        // No error for the older page: it stays loading, as when a later load wins.
        QVERIFY(first->state().loading());
        const QMutexLocker locker(&seenLock);
        // Of the six older files only the first was touched; then come the two newer ones. A load
        // that read on to its end would list all eight.
        QCOMPARE(seen, QStringList{older.first()} + newer);
        QVERIFY(!onWindowThread);
    }

    void theLoadEndsWithTheCurrentPatientList()
    {
        // The delay keeps the load open long enough for the patient list to change under it.
        m_grouping->delaysMs = {100};
        const QStringList paths = writeGroups({2});
        auto controller = std::make_shared<MassImportDataController>(m_service);
        bool done = false;
        // The load is started with one patient and must end with two: taking the list it was given
        // at the start would undo setPatients().
        const QList<PatientEntity> atStart{entity(m_dupont)};
        auto run = [&]() -> QCoro::Task<> {
            QCoro::Task<> loading = controller->load(paths, atStart);
            co_await std::move(loading);
            done = true;
        };
        auto running = run();
        QVERIFY(controller->state().loading());
        // Another workstation created a patient meanwhile; the patient list took it.
        controller->setPatients({entity(m_dupont), entity(m_martin)});
        QTRY_VERIFY(done);
        QVERIFY(controller->state().ready());
        QCOMPARE(controller->state().patients().size(), 2);
    }

    void followsOnlyLoadedPatientLists()
    {
        auto controller = std::make_shared<MassImportDataController>(m_service);
        auto list = std::make_shared<PatientListNotifier>(QString(kLegacyUserId), nullptr);
        list->setState(PatientListValue::data({entity(m_dupont)}));
        // The list already holds data, so its patient must arrive at once and not only with the
        // next change.
        controller->followPatientList(list);
        QCOMPARE(controller->state().patients().size(), 1); // at once
        // Loading and error carry no patients. The controller keeps the last list it had, so the
        // page does not lose its patients while the list is refreshed or after it fails.
        list->setState(PatientListValue::loading());
        QCOMPARE(controller->state().patients().size(), 1);
        list->setState(PatientListValue::error(std::make_exception_ptr(std::runtime_error("x"))));
        QCOMPARE(controller->state().patients().size(), 1);
        list->setState(PatientListValue::data({entity(m_dupont), entity(m_martin)}));
        QCOMPARE(controller->state().patients().size(), 2);
        const MassImportDataState before = controller->state();
        // No load has run on this controller, so there is no ready state to rebuild and the state
        // must stay equal.
        controller->refreshReadyState();
        QCOMPARE(controller->state(), before);
    }

    // The question counts the split pictures that go with the transferred files; keeping the
    // originals keeps them all.
    void splitPicturesAreCountedAndKeptWhenTheOriginalsAre()
    {
        load(writeGroups({3, 3}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectPatientForGroup(key(1), entity(m_dupont));
        // All of group 0 (its split picture included), part of group 1.
        m_service->selectAllInGroup(key(0));
        m_service->toggleMediaSelection(m_groups.at(1).at(1));
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        // Group 1 still has an unsent picture, so its split picture would stay and is not counted.
        QCOMPARE(m_service->lastResult()->splitPicturesDeletedWithTransferred,
                 QStringList{m_groups.at(0).at(0)});
        orvanta::waitFor(m_service->finalizeTransfer(false));
        for (const QStringList& group : m_groups) {
            for (const QString& path : group) {
                QVERIFY2(QFile::exists(path), qPrintable(path));
            }
        }
    }

    // "Oui, supprimer" deletes only the files that were sent: one written again under the same
    // name after the transfer stays, listed as not deleted.
    void aFileReplacedAfterTheTransferIsKept()
    {
        load(writeGroups({3}));
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        const QString replaced = m_groups.at(0).at(2);
        {
            QFile file(replaced);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 3 + 4000 bytes, the size checked below to show that the new content was left
            // untouched. The enclosing block closes the file, so everything is on disk before the
            // deletion looks at it.
            file.write(QByteArray("\xFF\xD8\xFF", 3) + QByteArray(4000, 'x'));
        }
        const QStringList kept = orvanta::waitFor(m_service->finalizeTransfer(true));
        QCOMPARE(kept, QStringList{replaced});
        QVERIFY(QFile::exists(replaced));
        QCOMPARE(QFileInfo(replaced).size(), 4003);
        QVERIFY(!QFile::exists(m_groups.at(0).at(1)));
        // The group keeps its split picture beside the file that stayed.
        QCOMPARE(m_service->groups().size(), 1);
        QVERIFY(QFile::exists(m_groups.at(0).at(0)));
    }

    // A split picture, never sent, goes with its group only while it is still the file read at
    // the load: one written again under its name since (other size, or same size at another
    // time) stays, listed as not deleted; the unchanged one of the other group goes.
    void aSplitPictureReplacedSinceTheLoadIsKept_data()
    {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("other size") << false;
        QTest::newRow("same size, other time") << true;
    }
    void aSplitPictureReplacedSinceTheLoadIsKept()
    {
        QFETCH(bool, sameSize);
        load(writeGroups({3, 2}));
        for (int g = 0; g < 2; ++g) {
            m_service->selectPatientForGroup(key(g), entity(m_dupont));
            m_service->selectAllInGroup(key(g));
        }
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        const QString replaced = m_groups.at(0).at(0);
        // Both split pictures are announced, since both groups were sent in full. The list is made
        // before the replacement, so the deletion has to look at the file again.
        QCOMPARE(m_service->lastResult()->splitPicturesDeletedWithTransferred,
                 (QStringList{replaced, m_groups.at(1).at(0)}));
        QByteArray bytes;
        {
            QFile file(replaced);
            QVERIFY(file.open(QIODevice::ReadWrite));
            bytes = file.readAll();
            if (!sameSize) {
                bytes += QByteArray(100, 'x');
            }
            // Changes one byte without changing the length, so in the same-size row only the
            // content and the time differ from the file that was loaded.
            bytes[bytes.size() - 3] = 'y';
            const QDateTime modified = QFileInfo(replaced).lastModified();
            QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
            // Moves the time 5 seconds past the old one; a rewrite within the clock's resolution
            // could otherwise leave it equal.
            QVERIFY(file.setFileTime(modified.addSecs(5), QFileDevice::FileModificationTime));
        }

        const QStringList kept = orvanta::waitFor(m_service->finalizeTransfer(true));
        QCOMPARE(kept, QStringList{replaced});
        QFile file(replaced);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        // The sent pictures of group 0 are deleted even though its split picture stays, and group
        // 1 goes completely.
        for (const QString& path : m_groups.at(0).mid(1) + m_groups.at(1)) {
            QVERIFY2(!QFile::exists(path), qPrintable(path));
        }
        // Its group stays with it alone.
        QCOMPARE(m_service->groups().size(), 1);
        QCOMPARE(m_service->groups().at(0).mediaList.size(), 1);
        QCOMPARE(m_service->groups().at(0).mediaList.at(0).path, replaced);
    }

    // Files that are not whole pictures fail with their reason, are never sent and are never
    // deleted afterwards: a read cut short, a text named .jpg, an empty file, a pipe named
    // .jpg (nothing waits on it).
    void filesThatAreNotWholePicturesFailAndStay()
    {
        // The files are spoiled only after the load, so all of them are listed as pictures and the
        // transfer has to find out for itself.
        load(writeGroups({6}));
        const QStringList& group = m_groups.at(0);
        const QString shortRead = group.at(1);
        const QString text = group.at(2);
        const QString empty = group.at(3);
        const QString pipe = group.at(4);
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->selectAllInGroup(key(0));
        {
            QFile file(text);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a picture");
        }
        {
            QFile file(empty);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        // mkfifo() fails on an existing path, so the picture has to go first. Opening a pipe for
        // reading normally waits for a writer, so the transfer must refuse it before that.
        QVERIFY(QFile::remove(pipe));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        PictureFileReader::setReaderForTesting(readerCuttingShort(shortRead));
        const auto answer = orvanta::waitFor(m_service->startTransfer());
        // The reader is set for the whole process. It is put back before the first check, because
        // a failed check leaves the test at once and later tests would keep the cutting reader.
        PictureFileReader::setReaderForTesting({});
        QCOMPARE(answer, std::optional<QString>());
        QList<MassImportErrorEntity> expected{{shortRead, PictureFileReader::kShortRead},
                                              {text, PictureFileReader::kUnsupportedType},
                                              {empty, PictureFileReader::kUnsupportedType},
                                              {pipe, PictureFileReader::kUnsupportedType}};
        QCOMPARE(m_service->lastResult()->errors, expected);
        QCOMPARE(m_service->lastResult()->transferredPaths, QStringList{group.at(5)});
        // Of the five sendable pictures only the last is whole. The four others must fail before a
        // request is made.
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(*uploads().first().parts.first().fileName, fileName(group.at(5)));
        orvanta::waitFor(m_service->finalizeTransfer(true));
        for (const QString& path : {shortRead, text, empty, pipe}) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        }
        QVERIFY(!QFile::exists(group.at(5)));
    }

    // An upload in flight when the user cancels still lands; the next transfer counts it as
    // sent instead of sending it again and hearing that it exists.
    void anUploadInFlightAtCancelIsNotSentAgain()
    {
        load(writeGroups({2}));
        const QString picture = m_groups.at(0).at(1);
        m_service->selectPatientForGroup(key(0), entity(m_dupont));
        m_service->toggleMediaSelection(picture);
        PracticeRouteScript slow;
        // Long enough for the cancel and the second start to happen before the server answers the
        // first upload.
        slow.delayMs = 300;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), slow);
        bool cancelled = false;
        auto first = [&]() -> QCoro::Task<> {
            try {
                co_await m_service->startTransfer();
            } catch (const MassImportTransferCancelledException&) {
                cancelled = true;
            }
        };
        auto running = first();
        QTRY_VERIFY(!uploads().isEmpty());
        m_service->cancelTransfer();
        // Started at once: it waits for the first one's upload to be answered.
        QCOMPARE(orvanta::waitFor(m_service->startTransfer()), std::optional<QString>());
        QVERIFY(cancelled);
        // Still one request after two transfers: the second run takes over the first one's
        // success. Sending again would have brought a refusal, as the name was then already there.
        QCOMPARE(uploads().size(), 1);
        QCOMPARE(uploads().first().answeredStatus, 200);
        QVERIFY(m_service->lastResult()->errors.isEmpty());
        QCOMPARE(m_service->lastResult()->transferredPaths, QStringList{picture});
        // The picture counts as sent by the second run, so it can be deleted like any other.
        QVERIFY(orvanta::waitFor(m_service->finalizeTransfer(true)).isEmpty());
        QVERIFY(!QFile::exists(picture));
    }

    // A folder's listing leaves nothing out without a word: a pipe named .jpg and a name whose
    // bytes are not UTF-8 are counted among the ignored files; the pictures load.
    void aFolderListingCountsWhatItCannotLoad()
    {
        QDir pick(m_dir->path());
        QVERIFY(pick.mkpath("pick") && pick.cd("pick"));
        const QStringList pictures{writeCameraPicture(pick, minute(0, 0)),
                                   writeCameraPicture(pick, minute(0, 1))};
        const QByteArray folder = QFile::encodeName(pick.path());
        QCOMPARE(::mkfifo((folder + "/pipe.jpg").constData(), 0600), 0);
        // The bytes 0xFF and 0xFE never occur in UTF-8. The file is made with system calls because
        // a QString could not carry this name unchanged.
        const QByteArray undecodable = folder + "/IMG_\xff\xfe.jpg";
        const int fd = ::open(undecodable.constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "\xFF\xD8\xFF", 3), 3);
        ::close(fd);
        QVERIFY(pick.mkdir("sub"));
        const QStringList listed = MassImportRootPage::filesOfFolder(pick.path());
        // The two pictures, the pipe and the undecodable name; not the folder.
        QVERIFY2(listed.size() == 4, qPrintable(listed.join(QLatin1Char('|'))));
        for (const QString& path : pictures) {
            QVERIFY(listed.contains(path));
        }
        load(listed);
        QCOMPARE(m_service->groups().size(), 1);
        QCOMPARE(m_service->groups().first().mediaList.size(), 2);
        // The pipe and the undecodable name. With the two loaded pictures that accounts for all
        // four listed entries.
        QCOMPARE(m_service->ignoredFilesCount(), 2);
        QCOMPARE(PictureFileReader::refusalBeforeReading(pick.filePath("pipe.jpg")),
                 std::optional(PictureFileReader::kUnsupportedType));
        QCOMPARE(PictureFileReader::refusalBeforeReading(QFile::decodeName(undecodable)),
                 std::optional(PictureFileReader::kInvalidName));
        // No such file exists: a line break in the name is enough for the refusal.
        QCOMPARE(PictureFileReader::refusalBeforeReading(pick.filePath("a\nb.jpg")),
                 std::optional(PictureFileReader::kInvalidName));
        // Its name cannot be given back through Qt: the folder's clean-up could not remove it.
        QCOMPARE(::unlink(undecodable.constData()), 0);
    }

    void controllersTurnAnswersIntoStates()
    {
        load(writeGroups({2, 2}));
        auto data = std::make_shared<MassImportDataController>(m_service);
        orvanta::waitFor(data->load(m_groups.at(0) + m_groups.at(1), QList<PatientEntity>()));
        // A copy, taken before the selection changes, to show that later changes do not reach into
        // states already handed out.
        const MassImportDataState::Ready ready = *data->state().ready();
        data->toggleMediaSelection(m_groups.at(0).at(1));
        QVERIFY(ready.selection.isEmpty()); // an older state keeps its own copy
        QCOMPARE(data->state().ready()->selection, QStringList{m_groups.at(0).at(1)});

        auto transfer = std::make_shared<MassImportTransferController>(m_service);
        // Picture (0, 1) is selected but its group has no patient yet. The refusal comes back as
        // the answer and also becomes the controller's error state.
        QCOMPARE(orvanta::waitFor(transfer->startTransfer()),
                 std::optional(MassImportApplicationServiceImpl::kMissingPatient));
        QCOMPARE(transfer->state(), MassImportTransferState(MassImportTransferState::Error{
                                        MassImportApplicationServiceImpl::kMissingPatient}));
        data->selectPatientForGroup(data->state().ready()->groupContexts.at(0).group.groupKey,
                                    entity(m_martin));
        // Starting again from the error state works once the patient is set, and the error gives
        // way to a result.
        QCOMPARE(orvanta::waitFor(transfer->startTransfer()), std::optional<QString>());
        QVERIFY(transfer->state().result());
        QCOMPARE(transfer->state().result()->result.transferredPaths.size(), 1);
        orvanta::waitFor(transfer->finalizeTransfer(false));
        QVERIFY(transfer->state().isIdle());
        QCOMPARE(MassImportTransferState().toString(), "MassImportTransferState.idle()");
    }
};

// Supplies main() with an application object, which the event loops behind the waits need. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestMassImportService)
#include "tst_mass_import_service.moc"
