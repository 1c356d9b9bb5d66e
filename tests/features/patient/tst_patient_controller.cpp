/*
 * Drives the controller's context menu and its deletion and edit flows against the fixture's fake
 * server, with lambdas standing in for the dialogs. Before a test, init() builds the fixture,
 * signs in, stores one patient, installs the lambdas and shows a window. A test opens the menu,
 * triggers or dismisses it, waits for the controller's task to end, and then compares the server,
 * the loaded list and the calls recorded in m_shown. The dialogs are set statically on the
 * controller, so cleanup() replaces them before the objects they use go away.
 */
#include "tests/features/patient/patient_test_support.h"

#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QAction>
#include <QMenu>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("dr.martin@example.com");
} // namespace

// The flows of the patient screens, with stand-in dialogs that answer as a user would.
class TestPatientController : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    QWidget* m_window = nullptr;
    PatientEntity m_patient;
    QStringList m_shown;
    // What the stand-in confirmation answers: run the deletion, or cancel.
    bool m_confirm = false;

    // Reads the list through the application scope and waits up to five seconds for its loading to
    // end; a timeout answers null, which the callers verify.
    std::shared_ptr<PatientListNotifier> loadedList()
    {
        auto list = m_fixture->scope().read(patientListNotifierProvider());
        const bool loaded = QTest::qWaitFor([&]() { return !list->state().isLoading(); }, 5000);
        return loaded ? list : nullptr;
    }

    // The controller's task goes back through the parameter because it is still running while the
    // menu is open. The caller has to close the menu and then await that task. Null means that no
    // visible menu with this object name appeared under the window in time.
    QMenu* openMenu(QCoro::Task<>& running)
    {
        running = sl().get<PatientController>()->showPatientContextMenu(
            m_window, m_patient, m_window->mapToGlobal(QPoint(40, 40)), m_fixture->scope(), kUser);
        QMenu* menu = nullptr;
        const bool shown = QTest::qWaitFor([&]() {
            menu = m_window->findChild<QMenu*>(QStringLiteral("patientContextMenu"));
            return menu && menu->isVisible();
        });
        return shown ? menu : nullptr;
    }

    // Hides the menu before triggering the entry, so the controller has to accept a choice that
    // arrives after its menu has closed.
    void choose(QMenu* menu, const QString& label)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == label) {
                menu->hide();
                action->trigger();
                return;
            }
        }
        // QFAIL returns from this helper alone; the calling test runs on, already marked as
        // failed.
        QFAIL(qPrintable("no entry " + label));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Zoé"), QStringLiteral("Martin"));
        // Built from what the server stored, so that the id used by the controller is the one that
        // the server knows.
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        m_shown.clear();
        PatientDialogs dialogs;
        // Keeps the first name and submits "Moreau" as the last name, so the change passes through
        // the submit action that the controller supplies.
        dialogs.edit =
            [this](QWidget*, PatientEntity patient,
                   PatientDialogs::Submit submit) -> QCoro::Task<std::optional<PatientEntity>> {
            m_shown.append(QStringLiteral("edit ") + patient.fullName());
            co_return co_await submit(patient.firstName, QStringLiteral("Moreau"));
        };
        // An empty answer stands for a dialog that was cancelled; the deletion runs solely when
        // m_confirm is set, and it is awaited before the answer is true.
        dialogs.confirmDelete =
            [this](QWidget*, PatientEntity patient, QString userId,
                   PatientDialogs::DeleteAction deleteAction) -> QCoro::Task<std::optional<bool>> {
            m_shown.append(QStringLiteral("delete ") + patient.fullName() + " " + userId);
            if (!m_confirm) {
                co_return std::nullopt;
            }
            co_await deleteAction();
            co_return true;
        };
        PatientController::setDialogs(dialogs);
        m_window = new QWidget();
        m_window->resize(600, 400);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // The installed lambdas capture this object, so they are replaced before the window and
        // the fixture are taken down. The window may already be null after the test that deletes
        // it, and deleting null does nothing.
        PatientController::setDialogs({});
        delete m_window;
        m_fixture.reset();
    }

    void theMenuOffersEditThenDelete()
    {
        QCoro::Task<> running;
        QMenu* menu = openMenu(running);
        QVERIFY(menu);
        QStringList labels;
        for (QAction* action : menu->actions()) {
            labels.append(action->text());
        }
        QCOMPARE(labels, QStringList({"Editer", "Supprimer"}));
        // Hiding the menu without a choice has to end the task too; otherwise the wait on the next
        // line would not finish.
        menu->hide();
        orvanta::waitFor(std::move(running));
        QVERIFY(m_shown.isEmpty());
        QCOMPARE(toString(PatientContextMenuAction::Delete),
                 QStringLiteral("PatientContextMenuAction.delete"));
    }

    void cancellingTheDeletionChangesNothing()
    {
        const auto list = loadedList();
        QVERIFY(list);
        QCoro::Task<> running;
        QMenu* menu = openMenu(running);
        QVERIFY(menu);
        choose(menu, QStringLiteral("Supprimer"));
        orvanta::waitFor(std::move(running));
        QCOMPARE(m_shown, QStringList({"delete Martin Zoé " + kUser}));
        QVERIFY(m_fixture->server().patient(kUser, m_patient.id));
        QCOMPARE(list->state().value(), QList<PatientEntity>({m_patient}));
        // Called directly, without the menu, a cancelled confirmation has to come back as false
        // rather than as an error.
        QCOMPARE(orvanta::waitFor(sl().get<PatientController>()->deletePatientWithConfirmation(
                     m_window, m_patient, m_fixture->scope(), kUser)),
                 false);
    }

    void aConfirmedDeletionRemovesThePatient()
    {
        // The list is loaded before the deletion, so an empty list at the end shows that a loaded
        // list was updated, not that a first load came late.
        const auto list = loadedList();
        QVERIFY(list);
        m_confirm = true;
        QVERIFY(orvanta::waitFor(sl().get<PatientController>()->deletePatientWithConfirmation(
            m_window, m_patient, m_fixture->scope(), kUser)));
        QVERIFY(!m_fixture->server().patient(kUser, m_patient.id));
        QVERIFY(list->state().value().isEmpty());
    }

    void editingRenamesOnTheServerAndInTheList()
    {
        const auto list = loadedList();
        QVERIFY(list);
        QCoro::Task<> running;
        QMenu* menu = openMenu(running);
        QVERIFY(menu);
        choose(menu, QStringLiteral("Editer"));
        orvanta::waitFor(std::move(running));
        QCOMPARE(m_shown, QStringList({"edit Martin Zoé"}));
        QCOMPARE(m_fixture->server().patient(kUser, m_patient.id)->lastName,
                 QStringLiteral("Moreau"));
        // The full name puts the last name first, so "Martin Zoé" becomes "Moreau Zoé" without a
        // reload by the test.
        QCOMPARE(list->state().value().constFirst().fullName(), QStringLiteral("Moreau Zoé"));
    }

    void aChoiceAfterTheScreenIsGoneIsDropped()
    {
        QCoro::Task<> running;
        QMenu* menu = openMenu(running);
        QVERIFY(menu);
        QAction* edit = menu->actions().constFirst();
        menu->hide();
        // Nothing runs the event loop between this trigger and the deletion of the window, so
        // whatever the controller leaves to the loop finds its window gone. The task must still
        // end, and no dialog may open.
        edit->trigger();
        delete m_window;
        // cleanup() deletes this pointer as well, so it must be null by then.
        m_window = nullptr;
        orvanta::waitFor(std::move(running));
        QVERIFY(m_shown.isEmpty());
    }
};

QTEST_MAIN(TestPatientController)
#include "tst_patient_controller.moc"
