// A way out of every picture dialog and page with the keys and the mouse: Escape, the mouse's
// back button and Alt+Left do what the cancel button or the back control does on the
// comparison, the two delete confirmations, the mass import's question after a transfer, its
// patient side sheet and its page; the transfer's progress dialog cannot be left. Real pages
// against the fake practice server, in a real window under a private X server.
#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/page_factories.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_root_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/patient_selection_side_sheet.h"
#include "src/features/media/presentation/comparison/pages/media_comparison_page.h"
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/widgets/back_inputs.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/mass_import/home_window_fixture.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Upper limit for the waits, which poll and return as soon as their condition holds. It has to
// stay well above the 3000 ms delay put on the slow upload.
constexpr int kWaitMs = 15000;
const QDateTime kStart(QDate(2024, 5, 6), QTime(9, 0));

// Searches every widget of the application, so it also finds dialogs that are windows of their
// own. An empty name accepts any widget of the type. allWidgets() promises no order, so with
// several visible matches which one comes back is open; null means none is visible.
template <typename T> T* findVisible(const QString& name = {})
{
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* typed = qobject_cast<T*>(widget);
        if (typed && typed->isVisible() && (name.isEmpty() || typed->objectName() == name)) {
            return typed;
        }
    }
    return nullptr;
}

// What a row opened: where the pointer is for the mouse's back button, and whether the input
// did what the cancel button or the back control does.
struct Opened {
    // Null when the target failed to open, and then both functions are empty too. Callers must
    // check it first, since calling an empty std::function throws.
    QPointer<QWidget> pointed;
    // Polled repeatedly after the input, so it may only look at state, never change it. It is not
    // the plain opposite of stillOpen: a dialog that is hidden but not yet deleted satisfies
    // neither.
    std::function<bool()> cancelled;
    std::function<bool()> stillOpen;
};

} // namespace

// Each row pairs one target with one input. open() brings the target up and returns closures that
// can judge it later, the input is sent at the widget it names, and the closures then tell whether
// the target was left as its cancel button would leave it. init() and cleanup() rebuild the
// server, the application state and the home window around each row; only the temporary folder
// lasts for the whole run.
class TestMediaWaysBack : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<LegacyImportEnvironment> m_env;
    std::shared_ptr<ScriptedGroupingService> m_grouping;
    // Owned here and deleted by cleanup(). The navigator and the app bar below come from the same
    // made home window and are not deleted separately.
    QWidget* m_window = nullptr;
    Navigator* m_navigator = nullptr;
    HomeAppBar* m_appBar = nullptr;
    PatientEntity m_patient;
    QList<MediaEntity> m_medias;
    // What a running confirmation answered, once it has.
    std::shared_ptr<std::optional<bool>> m_answer;

    // The patient's pictures as the picture list holds them.
    bool loadPictures()
    {
        // Waits for the refresh to finish before reading the state, and treats a state without
        // data as an empty list. The count of 2 matches the pictures init() adds, so a partial
        // load stops the row early.
        auto list = AppScope::instance().read(mediaListNotifierProvider(), m_patient.id);
        orvanta::waitFor(list->refresh());
        m_medias = list->state().hasData() ? list->state().value() : QList<MediaEntity>();
        return m_medias.size() == 2;
    }

    void runConfirmation(QCoro::Task<bool> confirmation)
    {
        // Three states matter: no value while the dialog is open, then false or true. A new holder
        // per call keeps an earlier confirmation from writing into this one's answer.
        m_answer = std::make_shared<std::optional<bool>>();
        // The task and the holder are passed as parameters, not captured. The lambda object is
        // gone at the end of this statement while the coroutine may still be suspended, and only
        // its parameters are kept in the coroutine's own frame.
        fireAndForget([](QCoro::Task<bool> running,
                         std::shared_ptr<std::optional<bool>> answer) -> QCoro::Task<> {
            *answer = co_await std::move(running);
        }(std::move(confirmation), m_answer));
    }

    // Nothing deleted, and the confirmation answered false, as "Annuler" makes it.
    std::function<bool()> answeredNoAndDeletedNothing()
    {
        // The first star follows the shared pointer and the second reads the optional, so
        // has_value() must be tested first. An answer of false is not enough by itself: the server
        // must also have received no delete request.
        return [this]() {
            return m_answer->has_value() && !**m_answer &&
                   m_env->server().requestsFor(FakePracticeServer::routeDeleteMedia()).isEmpty();
        };
    }

    // The mass import of one group of three pictures, its patient chosen and all selected.
    MassImportPage* openMassImport(QPointer<MassImportRootPage>* root, QStringList* paths)
    {
        // The temporary folder is shared by all rows, so each import gets a subfolder named from
        // the current milliseconds. The chosen folder then holds just the three pictures written
        // here, taken at 9:00, 9:01 and 9:02. Any step that fails or times out returns null.
        QDir folder(m_dir.path());
        const QString name = QStringLiteral("import-%1").arg(QDateTime::currentMSecsSinceEpoch());
        if (!folder.mkpath(name) || !folder.cd(name)) {
            return nullptr;
        }
        for (int i = 0; i < 3; ++i) {
            paths->append(writeCameraPicture(folder, kStart.addSecs(i * 60)));
        }
        // Answers the folder question with the prepared path, so no dialog waits for a person. It
        // must be set before the choose button is clicked, and cleanup() takes it away again
        // because it is held by the class, not by the page.
        MassImportRootPage::setFolderChooser(
            [path = folder.path()](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return path;
            });
        QTest::mouseClick(m_appBar->massImportButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&]() {
                *root = findVisible<MassImportRootPage>();
                // Being visible is not enough: the page must also be the navigator's current one
                // and carry no graphics effect before it is clicked.
                return *root && m_navigator->currentPage() == *root && !(*root)->graphicsEffect();
            })) {
            return nullptr;
        }
        QTest::mouseClick((*root)->chooseFolderButton(), Qt::LeftButton);
        if (!QTest::qWaitFor(
                [&]() {
                    // The root is tested again on each poll because the event loop runs in between
                    // and the page may be deleted. Waiting for both ready data and a first card is
                    // what lets callers use at(0) on the groups and the cards.
                    return *root && (*root)->importPage() &&
                           (*root)->importPage()->dataController()->state().ready() &&
                           !(*root)->importPage()->cards().isEmpty();
                },
                kWaitMs)) {
            return nullptr;
        }
        return (*root)->importPage();
    }

    void chooseAndSelectAll(MassImportPage* page)
    {
        // Needs a ready state with at least one group, which openMassImport() has waited for. The
        // key is copied out first, so the second call does not depend on state the first one may
        // replace.
        const QString key =
            page->dataController()->state().ready()->groupContexts.at(0).group.groupKey;
        page->dataController()->selectPatientForGroup(key, m_patient);
        page->dataController()->selectAllInGroup(key);
    }

    // Picks the branch from the French row name, so the names here and in the data function must
    // match exactly. The comparison and the deletions start from the current page; the other
    // targets first go through a complete mass import. A timeout on the way returns an Opened
    // whose pointed is null, which the test reports as a failure to open.
    Opened open(const QString& target)
    {
        Opened opened;
        if (target == QLatin1String("comparaison")) {
            // The comparison set is pointed at the patient and filled before the page opens, so
            // the page has both pictures to show.
            auto set = AppScope::instance().read(mediaComparisonProvider());
            set->showPatient(m_patient.id);
            for (const MediaEntity& media : m_medias) {
                set->add(media);
            }
            fireAndForget(MediaComparisonPage::open(m_navigator->currentPage(), m_patient));
            QPointer<MediaComparisonDialog> dialog;
            if (!QTest::qWaitFor(
                    [&]() {
                        dialog = findVisible<MediaComparisonDialog>();
                        return dialog && !dialog->graphicsEffect();
                    },
                    kWaitMs)) {
                return opened;
            }
            opened.pointed = dialog->page();
            // The QPointer turns null only when the dialog is destroyed, so merely hiding it does
            // not count as leaving.
            opened.cancelled = [dialog]() {
                return !dialog;
            };
            opened.stillOpen = [dialog]() {
                return dialog && dialog->isVisible();
            };
            return opened;
        }
        // The prefix covers both deletion rows; the exact comparison below separates the single
        // picture from the selection, and with it the controller call and the dialog name to look
        // for.
        if (target.startsWith(QLatin1String("suppression"))) {
            auto controller = sl().get<MediaController>();
            const bool one = target == QLatin1String("suppression d'une image");
            runConfirmation(one ? controller->deleteMediaWithConfirmation(
                                      m_navigator->currentPage(), m_medias.first(), m_patient,
                                      AppScope::instance())
                                : controller->deleteSelectedMedias(m_navigator->currentPage(),
                                                                   m_patient, AppScope::instance(),
                                                                   m_medias, kLegacyUserId));
            QPointer<CardDialog> dialog;
            if (!QTest::qWaitFor(
                    [&]() {
                        dialog = findVisible<CardDialog>(
                            one ? QStringLiteral("DeleteMediaDialog")
                                : QStringLiteral("DeleteSelectedMediasDialog"));
                        return dialog != nullptr;
                    },
                    kWaitMs)) {
                return opened;
            }
            opened.pointed = dialog->card();
            opened.cancelled = answeredNoAndDeletedNothing();
            opened.stillOpen = [dialog]() {
                return dialog && dialog->isVisible();
            };
            return opened;
        }

        QPointer<MassImportRootPage> root;
        // Shared because the closure for the question after the transfer still reads the paths
        // after this function has returned.
        auto paths = std::make_shared<QStringList>();
        MassImportPage* page = openMassImport(&root, paths.get());
        if (!page) {
            return opened;
        }
        if (target == QLatin1String("page de l'importation en masse")) {
            // Its back arrow forgets the picked files: back to the picking view.
            opened.pointed = page;
            opened.cancelled = [root]() {
                return root && !root->pickedPaths() && root->isVisible();
            };
            opened.stillOpen = [root]() {
                return root && root->importPage();
            };
            return opened;
        }
        if (target.startsWith(QLatin1String("choix du patient"))) {
            MassImportGroupCard* card = page->cards().at(0);
            QTest::mouseClick(card->patientButton(), Qt::LeftButton);
            // The two waits are chained by the || so that the sheet is only dereferenced once it
            // was found. The second waits for the search field to get the focus, as a late initial
            // focus would otherwise undo the setFocus() on the list below.
            QPointer<PatientSelectionSideSheet> sheet;
            if (!QTest::qWaitFor(
                    [&]() { return (sheet = findVisible<PatientSelectionSideSheet>()); },
                    kWaitMs) ||
                !QTest::qWaitFor(
                    [&]() { return m_window->focusWidget() == sheet->body()->searchField(); },
                    kWaitMs)) {
                return opened;
            }
            // The two rows differ in where the keys land: in a search field that already holds
            // text, which might use Escape for itself, or in the patient list.
            if (target.endsWith(QLatin1String("depuis la recherche"))) {
                QTest::keyClicks(sheet->body()->searchField(), QStringLiteral("Dup"));
            } else {
                sheet->body()->list()->setFocus();
            }
            opened.pointed = sheet->sheet();
            // Dismissed: the group keeps no patient, and the page beneath stays where it was.
            opened.cancelled = [sheet, page = QPointer<MassImportPage>(page), root]() {
                // Comparing the page pointers makes sure the same import page is still there, not
                // closed or built anew, so the input dismissed one layer and no more.
                return !sheet && page && root && root->importPage() == page &&
                       page->cards().at(0)->patientButton()->text() ==
                           QLatin1String("Choisir un patient");
            };
            opened.stillOpen = [sheet]() {
                return sheet && sheet->isVisible();
            };
            return opened;
        }
        // The remaining two targets need a transfer, so the group gets its patient and its
        // selection before the button is clicked.
        chooseAndSelectAll(page);
        if (target == QLatin1String("progression du transfert")) {
            // Holds one upload back for 3 seconds, which keeps the progress dialog up long enough
            // to send the input and look again. It has to be scripted before the transfer is
            // clicked.
            PracticeRouteScript slow;
            slow.delayMs = 3000;
            slow.times = 1;
            m_env->server().scriptRoute(FakePracticeServer::routeUploadMedia(), slow);
        }
        QTest::mouseClick(page->transferButton(), Qt::LeftButton);
        if (target == QLatin1String("progression du transfert")) {
            QPointer<ScrimDialog> progress;
            if (!QTest::qWaitFor(
                    [&]() {
                        return (progress = findVisible<ScrimDialog>(
                                    QStringLiteral("MassImportTransferProgressDialog")));
                    },
                    kWaitMs)) {
                return opened;
            }
            opened.pointed = progress->card();
            // This row has leaves set to false, so the test judges it by stillOpen and does not
            // ask for a cancellation.
            opened.cancelled = [] {
                return false;
            };
            opened.stillOpen = [progress]() {
                return progress && progress->isVisible();
            };
            return opened;
        }
        QPointer<QPushButton> keep;
        if (!QTest::qWaitFor(
                [&]() { return (keep = findVisible<QPushButton>("KeepOriginalsButton")); },
                kWaitMs)) {
            return opened;
        }
        // "Non, garder": the files stay and the selection is cleared.
        opened.pointed = keep->parentWidget();
        // All parts must hold together: the question is gone, the page remains, the counts are
        // back to zero and each of the three originals is still on disk. The label is compared as
        // a whole, so a change in its wording fails here.
        opened.cancelled = [keep, paths, page = QPointer<MassImportPage>(page)]() {
            return !keep && page &&
                   page->countsLabel()->text() ==
                       QStringLiteral("0 sélectionné(s) · 0 groupe(s) · 0 patient(s)") &&
                   std::all_of(paths->cbegin(), paths->cend(),
                               [](const QString& path) { return QFile::exists(path); });
        };
        opened.stillOpen = [keep]() {
            return keep && keep->isVisible();
        };
        return opened;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set once, as it applies to the toast class and not to one window.
        ToastWidget::setAnimationsEnabled(false);
    }

    void init()
    {
        // Cleared before the new environment is made, so state kept from an earlier row is not
        // read against this row's server.
        AppScope::instance().clear();
        m_env = std::make_unique<LegacyImportEnvironment>(m_dir.filePath("prefs.ini"));
        m_env->server().setSuffixUploadNames(false);
        NetworkImageCacheOptions options;
        options.directory = m_dir.filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_grouping = registerScriptedMassImport();
        installMassImportPage();
        AppThemeData::apply(qApp);

        const PracticePatient stored = m_env->server().addPatient(
            kLegacyUserId, QStringLiteral("Léa"), QStringLiteral("Martin"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        // Two pictures with different names, colours and times, 9:00 and 9:01, so the selection
        // and the comparison have more than one to work on. loadPictures() expects this same
        // count.
        for (int i = 0; i < 2; ++i) {
            m_env->server().addMedia(
                kLegacyUserId, m_patient.id, QStringLiteral("IMG_%1.jpg").arg(i),
                makeSampleJpeg(QSize(320, 240), QColor(200, 60 * i, 60), i),
                QStringLiteral("image/jpeg"), QDateTime(QDate(2026, 12, 14), QTime(9, i)));
        }
        QVERIFY(loadPictures());
        auto patients = AppScope::instance().read(patientListNotifierProvider());
        // The patient list is loaded before any window exists, so a row does not start while it is
        // still on its way.
        QTRY_VERIFY_WITH_TIMEOUT(patients->state().hasData(), kWaitMs);

        const testing::HomeWindow made = testing::makeHomeWindow(QSize(1280, 720));
        m_window = made.window;
        m_navigator = made.navigator;
        m_appBar = made.appBar;
        m_window->show();
        // Key input and the focus check on the patient sheet depend on an active window, so
        // showing it alone would not do.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        MassImportRootPage::setFolderChooser({});
        HomeAppBar::setMassImportPageFactory({});
        // The window is deleted while the scope, the cache and the server still exist, since its
        // pages may use them until they are gone. The environment goes last for the same reason.
        delete m_window;
        m_window = nullptr;
        AppScope::instance().clear();
        NetworkImageCache::setInstance({});
        m_env.reset();
    }

    void eachWayBackDoesWhatTheCancelButtonDoes_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("leaves");
        // Eight targets with three inputs give 24 rows, named like "comparaison: escape". The flag
        // is true where the input must leave the target and false for the transfer's progress
        // alone.
        const QList<std::pair<const char*, bool>> targets{
            {"comparaison", true},
            {"suppression d'une image", true},
            {"suppression de la sélection", true},
            {"question après le transfert", true},
            {"choix du patient", true},
            {"choix du patient, depuis la recherche", true},
            {"page de l'importation en masse", true},
            {"progression du transfert", false},
        };
        for (const auto& [target, leaves] : targets) {
            for (const char* input : {"escape", "mouse back button", "alt+left"}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1: %2").arg(QString::fromUtf8(target), QLatin1String(input))))
                    << QString::fromUtf8(target) << QString::fromLatin1(input) << leaves;
            }
        }
    }

    void eachWayBackDoesWhatTheCancelButtonDoes()
    {
        QFETCH(QString, target);
        QFETCH(QString, input);
        QFETCH(bool, leaves);
        const Opened opened = open(target);
        // Checked before the closures are called, as they are empty when open() gave up.
        QVERIFY2(opened.pointed, "the dialog or page did not open");
        QVERIFY(opened.stillOpen());
        sendBackInput(input, m_window, opened.pointed);
        if (leaves) {
            // Leaving may take several turns of the event loop, for deletion or for the
            // confirmation's answer, so the result is polled.
            QTRY_VERIFY_WITH_TIMEOUT(opened.cancelled(), kWaitMs);
            return;
        }
        // The transfer goes on under it and ends with its result, not before.
        QVERIFY(opened.stillOpen());
        // The delayed upload ends well within the limit, and the question appearing shows that the
        // ignored input did not stop the transfer.
        QTRY_VERIFY_WITH_TIMEOUT(findVisible<QPushButton>("KeepOriginalsButton"), kWaitMs);
        // The same closure now has to say the opposite: once the question is up, the progress
        // dialog must be gone.
        QVERIFY(!opened.stillOpen());
    }
};

QTEST_MAIN(TestMediaWaysBack)
#include "tst_media_ways_back_xvfb.moc"
