/*
 * Drives the import page in a real window, clicking its buttons and checking its faces, its texts
 * and the requests that reach the fake server. init() builds a new environment, old practice and
 * window for each test, and cleanup() takes them down again. A test usually fills the practice,
 * opens the page through the account menu, picks the folder through a replaced chooser and then
 * imports or cleans up. Because the work is asynchronous, most steps wait for a face or a request
 * count before going on. Screenshots are saved along the way.
 */
#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/home/presentation/widgets/account_menu.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/legacy_import/presentation/pages/legacy_import_root_page.h"
#include "src/features/legacy_import/presentation/widgets/legacy_import_dialog.h"
#include "testing/practice_server/practice_simulator.h"
#include "tests/features/legacy_import/legacy_fixture.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"

#include <QCalendarWidget>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The limit of a wait, not its length: the waiting macros go on as soon as their condition holds.
constexpr int kWaitMs = 15000;

QDateTime at(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

// Leaves out labels hidden inside root, so a text that belongs to a face not shown at the moment
// cannot satisfy a check.
QStringList visibleTexts(QWidget* root)
{
    QStringList texts;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty()) {
            texts.append(label->text());
        }
    }
    return texts;
}

} // namespace

class TestLegacyImportPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_shotsDir;
    std::unique_ptr<LegacyImportEnvironment> m_env;
    std::unique_ptr<LegacyFixture> m_fixture;
    // Owned by the test and deleted in cleanup(); the navigator and the pages in it are its
    // descendants and go with it.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    // Becomes null when the page is destroyed, which lets a test wait for the page to be really
    // gone after it is popped.
    QPointer<LegacyImportRootPage> m_page;
    // Numbers the preferences file and practice folder, since the tests share one temporary folder
    // and must not see each other's data.
    int m_counter = 0;
    QString m_dupontId;

    // The wait turns the event loop so that pending layout and painting are done before the
    // picture is taken. A failed save marks the test as failed but returns from this helper alone;
    // the calling test goes on.
    void shoot(const QString& name)
    {
        QTest::qWait(200);
        QVERIFY(m_window->grab().save(QDir(m_shotsDir).filePath(name + ".png")));
    }

    // Makes one old patient known to the server and two new ones. Jean Dupont is written in lower
    // case in the old database and capitalised on the server, so finding him depends on a
    // comparison that ignores case.
    void buildPractice()
    {
        m_fixture->writeDatabase(
            {{42, "jean", "dupont"}, {9, "marie", "curie"}, {10, "Zoé", "Arnaud"}});
        m_fixture->addJpeg("00042", "IMG_1.jpg", at(2021, 5, 1), 1);
        m_fixture->addJpeg("00042", "IMG_2.jpg", at(2021, 5, 1), 2);
        m_fixture->addJpeg("00009", "C1.jpg", at(2021, 5, 1), 3);
        m_fixture->addJpeg("00009", "C2.jpg", at(2021, 5, 1), 4);
        m_fixture->addJpeg("00010", "Z1.jpg", at(2021, 5, 1), 5);
        // The local simulator's sample practice, with Jean Dupont and his pictures added.
        PracticeSimulator::addSamplePatients(m_env->server(), kLegacyUserId);
        m_dupontId = m_env->server().addPatient(kLegacyUserId, "Jean", "Dupont").id;
        // Same picture as the old IMG_1.jpg, under a suffixed name and dated a day later; the
        // tests expect it to count as already there.
        m_env->server().addMedia(kLegacyUserId, m_dupontId, "IMG_1_1.jpg",
                                 LegacyFixture::jpegBytes(1), "image/jpeg", at(2021, 5, 2));
        // This picture and the next have no counterpart in folder 00042, which makes them the two
        // that only the server holds.
        m_env->server().addMedia(kLegacyUserId, m_dupontId, "IMG_8_3.jpg",
                                 LegacyFixture::jpegBytes(8), "image/jpeg", at(2021, 6, 2));
        m_env->server().addMedia(kLegacyUserId, m_dupontId, "IMG_9_4.jpg",
                                 LegacyFixture::jpegBytes(9), "image/jpeg", at(2021, 6, 3));
    }

    // Opens the page through the account menu's entry, as the home frame does.
    void openPage()
    {
        auto* home = new QWidget(m_navigator);
        auto* menu = new AccountMenu(home);
        // Not awaited: the home widget stays at the bottom of the stack, and the import page
        // pushed on top of it brings the depth to 2.
        QCoro::Task<QVariant> first = m_navigator->push(home);
        Q_UNUSED(first);
        menu->choose(AccountMenuAction::legacyImport);
        QTRY_COMPARE_WITH_TIMEOUT(m_navigator->depth(), 2, kWaitMs);
        // The menu's page is a titled frame; the import page under test is its body.
        auto* titled = qobject_cast<TitledPage*>(m_navigator->currentPage());
        QVERIFY(titled);
        QCOMPARE(titled->title(), QStringLiteral("Import legacy"));
        m_page = qobject_cast<LegacyImportRootPage*>(titled->body());
        QVERIFY(m_page);
        QTRY_VERIFY_WITH_TIMEOUT(m_page->isVisible(), kWaitMs);
    }

    // Needs openPage() first. It also serves for an analysis that fails, because the page shows
    // its summary face in that case too.
    void chooseFolder()
    {
        const QString root = m_fixture->rootPath();
        // Answers at once instead of opening a folder dialog. The path is captured by value
        // because the chooser stays installed after this function has returned.
        LegacyImportRootPage::setFolderChooser(
            [root](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return root; });
        m_page->chooseFolderButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::summary, kWaitMs);
    }

    // Turns the event loop until a visible dialog exists, passing over hidden ones that have not
    // been deleted yet. The result is null after the timeout, so callers verify it first; being a
    // QPointer, it also tells them when the dialog is destroyed.
    QPointer<LegacyImportDialog> openDialog()
    {
        LegacyImportDialog* found = nullptr;
        (void)QTest::qWaitFor(
            [&]() {
                for (LegacyImportDialog* dialog : m_window->findChildren<LegacyImportDialog*>()) {
                    if (dialog->isVisible()) {
                        found = dialog;
                    }
                }
                return found != nullptr;
            },
            kWaitMs);
        return found;
    }

    // Compares the whole label and returns null if no button has it. Callers click the result
    // directly, so the text given must be the exact label shown.
    static QPushButton* dialogButton(LegacyImportDialog* dialog, const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text) {
                return button;
            }
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Without the variable, the screenshots go into the temporary folder and vanish with it.
        m_shotsDir = qEnvironmentVariable("ORVANTA_SHOTS_DIR", m_dir.filePath("shots"));
        QDir().mkpath(m_shotsDir);
    }

    void init()
    {
        // The number is raised here and used again for the practice folder below, so the two lines
        // must stay in this order.
        m_env = std::make_unique<LegacyImportEnvironment>(
            m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_counter)));
        m_fixture = std::make_unique<LegacyFixture>(
            m_dir.filePath("practice" + QString::number(m_counter)));
        // Needed before openPage(), whose menu entry relies on the page factory; cleanup() removes
        // that factory again.
        installLegacyImportPage();
        AppThemeData::apply(qApp);
        m_window = new QWidget();
        m_window->resize(1280, 720);
        m_window->setPalette(qApp->palette());
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_navigator = new Navigator(m_window);
        layout->addWidget(m_navigator);
        new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // These hooks are static and would outlive the window, so a chooser or an automatic
        // confirmation set by one test would act in the next.
        LegacyImportRootPage::setFolderChooser({});
        LegacyImportRootPage::setDatePicker({});
        LegacyImportRootPage::setDeletionConfirmation({});
        AccountMenu::setLegacyImportPageFactory({});
        // The window goes before the environment, so the page is destroyed while the locator and
        // the server it works with still exist.
        delete m_window;
        m_window = nullptr;
        m_fixture.reset();
        m_env.reset();
    }

    // One long pass through the faces, in which each part relies on the state left by the one
    // before: the clean-up changes what the import finds, and the import's counts follow from
    // that.
    void facesOfThePage()
    {
        buildPractice();
        // Compared again at the very end, to show that the analyses, the clean-up and the import
        // left the old database file unchanged.
        const QByteArray hash = m_fixture->databaseHash();
        openPage();
        QCOMPARE(m_page->face(), LegacyImportRootPage::Face::home);
        QCOMPARE(m_page->startDateButton()->text(), "Depuis le 01/01/2000");
        QCOMPARE(m_page->endDateButton()->text(),
                 "Jusqu'au " + QDate::currentDate().toString("dd/MM/yyyy"));
        shoot("legacy_home");

        // The real date picker, then a picked day.
        m_page->startDateButton()->click();
        QPointer<LegacyImportDialog> picker = openDialog();
        QVERIFY(picker);
        auto* calendar = picker->findChild<QCalendarWidget*>();
        QCOMPARE(calendar->minimumDate(), QDate(2000, 1, 1));
        QCOMPARE(calendar->maximumDate(), QDate::currentDate());
        calendar->setSelectedDate(QDate(2020, 2, 3));
        shoot("legacy_date_picker");
        dialogButton(picker, "OK")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->startDateButton()->text(),
                                  QString("Depuis le 03/02/2020"), kWaitMs);
        // The picked day counts from its first minute: the start is midnight, not the time of the
        // click.
        QCOMPARE(m_page->startDate(), QDateTime(QDate(2020, 2, 3), QTime(0, 0)));

        // Analysing is slow enough to be seen.
        PracticeRouteScript slow;
        // Holds back one answer so that the analysing face lasts long enough to be caught by the
        // polling below. With times at 1, the analysis after the clean-up is not slowed.
        slow.delayMs = 800;
        slow.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeGetPatients(), slow);
        const QString root = m_fixture->rootPath();
        LegacyImportRootPage::setFolderChooser(
            [root](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return root; });
        m_page->chooseFolderButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::analysing, kWaitMs);
        shoot("legacy_analysing");
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::summary, kWaitMs);
        const QStringList texts = visibleTexts(m_page);
        // Curie and Arnaud are to be created. IMG_2, C1, C2 and Z1 are to be imported, and IMG_1
        // exists. The simulator's sample patients add nothing to these counts, as no old patient
        // corresponds to them.
        for (const QString& line : QStringList{"Patients à créer : 2", "Fichiers à importer : 4",
                                               "Patients existants : 1", "Fichiers existants : 1",
                                               "Fichiers uniquement sur le remote : 2"}) {
            QVERIFY2(texts.contains(line), qPrintable(texts.join(" | ")));
        }
        QVERIFY(m_page->cleanButton()->isVisible());
        QVERIFY(m_page->importButton()->isEnabled());
        shoot("legacy_summary");

        // Details: new patients first, by last name; an existing one after.
        m_page->detailsButton()->click();
        QPointer<LegacyImportDialog> details = openDialog();
        QVERIFY(details);
        auto* tree = details->findChild<QTreeWidget*>();
        QCOMPARE(tree->topLevelItemCount(), 3);
        QVERIFY(
            tree->topLevelItem(0)->text(0).startsWith("Zoé Arnaud\nLocal : 00010 – Remote : -"));
        QVERIFY(tree->topLevelItem(1)->text(0).startsWith("marie curie"));
        QVERIFY(tree->topLevelItem(2)->text(0).contains(
            "existant - 1 nouveaux fichiers, 1 existants, 2 uniquement sur le remote"));
        tree->expandAll();
        shoot("legacy_details");
        dialogButton(details, "Fermer")->click();
        // Waits until the dialog is destroyed, so that the next openDialog() cannot find this one.
        QTRY_VERIFY_WITH_TIMEOUT(!details, kWaitMs);

        // The clean-up asks first: cancelled, nothing is deleted.
        m_page->cleanButton()->click();
        QPointer<LegacyImportDialog> confirmation = openDialog();
        QVERIFY(confirmation);
        QVERIFY(
            confirmation->findChild<QLabel*>("DeletionCount")->text().startsWith("2 fichier(s)"));
        QCOMPARE(confirmation->findChild<QListWidget*>()->count(), 2);
        shoot("legacy_clean_confirmation");
        dialogButton(confirmation, "Annuler")->click();
        // The absence of a request cannot be waited for, so this gives an unwanted deletion time
        // to show itself before the checks.
        QTest::qWait(300);
        QCOMPARE(m_page->face(), LegacyImportRootPage::Face::summary);
        QVERIFY(m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia()).isEmpty());

        // Confirmed: the two server-only pictures go, then a fresh analysis.
        PracticeRouteScript slowDelete;
        slowDelete.delayMs = 500;
        slowDelete.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeDeleteMedia(), slowDelete);
        m_page->cleanButton()->click();
        confirmation = openDialog();
        QVERIFY(confirmation);
        dialogButton(confirmation, "Supprimer")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::busy, kWaitMs);
        shoot("legacy_busy_clean_up");
        QTRY_COMPARE_WITH_TIMEOUT(
            m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia()).size(), 2, kWaitMs);
        // The summary face alone would not prove a fresh analysis, so the count must have fallen
        // to 0 as well. The summary is tested first because it may be empty.
        QTRY_VERIFY_WITH_TIMEOUT(m_page->face() == LegacyImportRootPage::Face::summary &&
                                     m_page->summary() &&
                                     m_page->summary()->remoteOnlyFileCount == 0,
                                 kWaitMs);
        QVERIFY(!m_page->cleanButton()->isVisible());
        QVERIFY(m_env->server().media(kLegacyUserId, m_dupontId, "IMG_1_1.jpg"));
        QStringList deleted;
        for (const PracticeReceivedRequest& request :
             m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia())) {
            deleted.append(request.parameters.value("patientId").toString() + "/" +
                           request.parameters.value("mediaId").toString());
        }
        // Checks the order of the deletions too, and that each request names both the patient and
        // the picture.
        QCOMPARE(deleted, QStringList({m_dupontId + "/IMG_8_3.jpg", m_dupontId + "/IMG_9_4.jpg"}));

        // The import, one upload refused, to show the errors.
        PracticeRouteScript refuse;
        // Refuses a single upload as already existing; the script is used up after that and the
        // other uploads go through.
        refuse.statusCode = 409;
        refuse.body = R"({"error":{"code":"MEDIA_ALREADY_EXISTS","message":"Media exists"}})";
        refuse.delayMs = 400;
        refuse.times = 1;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), refuse);
        m_page->importButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::busy, kWaitMs);
        shoot("legacy_busy_import");
        QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::result, kWaitMs);
        QCOMPARE(m_page->importResult()->createdPatients, 2);
        QCOMPARE(m_page->importResult()->importedFiles, 3);
        // IMG_1.jpg, found by the analysis, plus the refused upload. With the 3 imported files
        // this accounts for the 5 old pictures, and the refusal is listed as an error as well.
        QCOMPARE(m_page->importResult()->existingFiles, 2);
        QVERIFY(visibleTexts(m_page).contains("Erreurs : 1"));
        QVERIFY(m_page->showErrorsButton()->isVisible());
        shoot("legacy_result");
        m_page->showErrorsButton()->click();
        QPointer<LegacyImportDialog> errors = openDialog();
        QVERIFY(errors);
        QCOMPARE(errors->findChild<QListWidget*>()->count(), 1);
        shoot("legacy_errors");
        dialogButton(errors, "Fermer")->click();

        m_page->backButton()->click();
        QCOMPARE(m_page->face(), LegacyImportRootPage::Face::home);
        QCOMPARE(m_fixture->databaseHash(), hash);
    }

    // An old database imported twice, its namesakes into one server patient, then cleaned up:
    // the confirmation offers only the picture that no old patient holds, and what was imported
    // stays on the server.
    void importedTwiceThenCleanedKeepsWhatWasImported()
    {
        // Rows 1 and 2 differ in case alone and are to share one server patient. SQLite keeps "x7"
        // as text even in an INTEGER column, which gives the analysis an id that is not a number.
        m_fixture->writeDatabase({{1, "jean", "dupont"},
                                  {2, "Jean", "DUPONT"},
                                  {3, "marie", "curie"},
                                  {"x7", "a", "b"}});
        m_fixture->addJpeg("00001", "A1.jpg", at(2021, 5, 1), 1);
        m_fixture->addJpeg("00002", "B1.jpg", at(2021, 5, 1), 2);
        m_fixture->addJpeg("00003", "C1.jpg", at(2021, 5, 1), 3);
        m_fixture->addJpeg("00003", "C2.jpg", at(2021, 5, 1), 4);
        openPage();
        for (int round = 0; round < 2; ++round) {
            chooseFolder();
            QVERIFY2(visibleTexts(m_page).contains("Patients ignorés : 1"),
                     qPrintable(visibleTexts(m_page).join(" | ")));
            m_page->importButton()->click();
            QTRY_COMPARE_WITH_TIMEOUT(m_page->face(), LegacyImportRootPage::Face::result, kWaitMs);
            // The first round uploads the four pictures; the second finds them on the server and
            // uploads none, so the total below stays at 4.
            QCOMPARE(m_page->importResult()->importedFiles, round == 0 ? 4 : 0);
            m_page->backButton()->click();
        }
        const QList<PracticeReceivedRequest> uploads =
            m_env->server().requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(uploads.size(), 4);

        // A picture that only the server holds, for the one server patient of the namesakes.
        QString jeanId;
        // The page still holds the second round's summary after going back to its home face, and
        // that analysis already saw the patient created in the first round.
        for (const PatientEntity& patient : m_page->summary()->serverPatients) {
            if (patient.firstName == "Jean") {
                jeanId = patient.id;
            }
        }
        QVERIFY(!jeanId.isEmpty());
        m_env->server().addMedia(kLegacyUserId, jeanId, "SERVER_1.jpg", LegacyFixture::jpegBytes(7),
                                 "image/jpeg", at(2021, 6, 1));
        // The added picture is unknown to the earlier summary, so the folder has to be analysed
        // again before the clean-up can offer it.
        chooseFolder();
        QCOMPARE(m_page->summary()->remoteOnlyFileCount, 1);
        m_page->cleanButton()->click();
        QPointer<LegacyImportDialog> confirmation = openDialog();
        QVERIFY(confirmation);
        QVERIFY(
            confirmation->findChild<QLabel*>("DeletionCount")->text().startsWith("1 fichier(s)"));
        auto* list = confirmation->findChild<QListWidget*>();
        QCOMPARE(list->count(), 1);
        // The line shows the name as the first namesake's old row spells it.
        QCOMPARE(list->item(0)->text(), "jean dupont : SERVER_1.jpg");
        shoot("legacy_clean_confirmation_after_two_imports");
        dialogButton(confirmation, "Supprimer")->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_page->face() == LegacyImportRootPage::Face::summary &&
                                     m_page->summary() &&
                                     m_page->summary()->remoteOnlyFileCount == 0,
                                 kWaitMs);
        QCOMPARE(m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia()).size(), 1);
        // A1 and B1 of the two namesakes and C1 and C2 of Marie Curie are still matched after the
        // deletion.
        QCOMPARE(m_page->summary()->existingFiles, 4);

        m_page->detailsButton()->click();
        QPointer<LegacyImportDialog> details = openDialog();
        QVERIFY(details);
        auto* tree = details->findChild<QTreeWidget*>();
        // The ignored patients form a group of their own, placed last in the tree, with one child
        // for each patient and its reason.
        QTreeWidgetItem* ignored = tree->topLevelItem(tree->topLevelItemCount() - 1);
        QCOMPARE(ignored->text(0), "Patients ignorés : 1");
        QCOMPARE(ignored->child(0)->text(0), "a b (Id x7) : Identifiant non numérique");
        tree->expandAll();
        shoot("legacy_details_ignored");
        dialogButton(details, "Fermer")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!details, kWaitMs);
    }

    // buildPractice() is left out on purpose: the fixture's constructor makes the folders but no
    // database, which is the failure expected here.
    void failedAnalysisShowsItsLine()
    {
        openPage();
        chooseFolder();
        QCOMPARE(m_page->statusMessage(), std::optional<QString>("brisklens.db introuvable"));
        QVERIFY(!m_page->importButton()->isEnabled());
        shoot("legacy_failed_analysis");
    }

    // Without a user id at the start of a run, the page says so and leaves its busy face.
    void aRunWithoutUserReportsIt()
    {
        buildPractice();
        openPage();
        chooseFolder();
        // Comes after the analysis, which succeeds with the user signed in; it is the start of the
        // run that finds no id.
        LegacyImportEnvironment::forgetUser();
        m_page->importButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_page->statusMessage() &&
                                     m_page->statusMessage()->startsWith("Erreur import : "),
                                 kWaitMs);
        // The failed run returns to the summary, not to a result, so the clean-up can be tried
        // next from the same page.
        QCOMPARE(m_page->face(), LegacyImportRootPage::Face::summary);
        QVERIFY(m_page->importButton()->isVisible());

        // Says yes without a dialog, so the clean-up gets past its question and reaches the point
        // where the user id is needed.
        LegacyImportRootPage::setDeletionConfirmation(
            [](QWidget*, QList<LegacyImportWorkflow::PictureToDelete>) -> QCoro::Task<bool> {
                co_return true;
            });
        m_page->cleanButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_page->statusMessage() &&
                                     m_page->statusMessage()->startsWith("Erreur suppression : "),
                                 kWaitMs);
        QCOMPARE(m_page->face(), LegacyImportRootPage::Face::summary);
        QVERIFY(m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia()).isEmpty());
    }

    // Leaving the page while a run is uploading stops the run before its next request.
    void leavingThePageStopsTheRun()
    {
        buildPractice();
        openPage();
        chooseFolder();
        PracticeRouteScript slow;
        // Keeps the first upload unanswered while the page is being left, with three more pictures
        // still to send.
        slow.delayMs = 500;
        m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), slow);
        m_page->importButton()->click();
        // Makes sure that the run is under way: leaving before the first upload had arrived would
        // test something else.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_env->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 1, kWaitMs);
        m_navigator->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page, kWaitMs);
        // Three times the scripted delay, so a run that had gone on would have sent its second
        // upload by now.
        QTest::qWait(1500);
        QCOMPARE(m_env->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 1);
    }
};

QTEST_MAIN(TestLegacyImportPage)
#include "tst_legacy_import_page_xvfb.moc"
