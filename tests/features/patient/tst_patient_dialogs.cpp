// The create, edit, delete and name dialogs of a patient, with their actions injected.
#include "platform/async/wait_for.h"
#include "platform/widgets/wrapping_label.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"
#include "tests/features/patient/patient_screens_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The count counterpart of gatedAction, without the call counter and the waiting flag. It starts
// when called and stays suspended until the gate's signal, so the gate has to be opened after the
// call, or the signal is missed. The thrown error lets a test see how the dialog treats a failed
// count.
QCoro::Task<int> gatedCount(QPointer<ActionGate> gate, int count)
{
    co_await qCoro(gate.data(), &ActionGate::opened);
    if (gate->fail) {
        throw std::runtime_error("no pictures for you");
    }
    co_return count;
}

} // namespace

// Each test puts one dialog over a shown window, works its fields and buttons, and awaits the task
// from open() for the dialog's result code. Most actions are held at m_gate: the test waits until
// the action has arrived there, checks the busy state, and then calls open(false) to let it
// succeed or open(true) to make it throw. This holds the busy state still for as long as the
// checks need it.
class TestPatientDialogs : public QObject {
    Q_OBJECT

private:
    QWidget* m_window = nullptr;
    // A child of m_window and new for each test, so its call counter starts afresh; it is valid
    // until cleanup() deletes the window.
    ActionGate* m_gate = nullptr;
    // Holds the patients against which the duplicate checks compare; init() refills it, so a test
    // cannot inherit another's list.
    QList<PatientEntity> m_listed;

    // The action takes the first name before the last name, although the tests fill the last name
    // field first. It holds the gate through a QPointer, which turns null if the window takes the
    // gate with it.
    PatientNamesDialog::SubmitAction submit()
    {
        QPointer<ActionGate> gate = m_gate;
        return [gate](QString firstName, QString lastName) {
            return gatedNames(gate, firstName, lastName);
        };
    }
    // The lambda reads m_listed when the dialog calls it, so the dialog gets the list as it stands
    // at that moment, not as it was when the dialog was built.
    PatientNamesDialog::ListedPatients listed()
    {
        return [this]() {
            return m_listed;
        };
    }

    // Opens the dialog and answers the task that completes with its result.
    static QCoro::Task<int> open(QDialog* dialog) { return ScrimDialog::openAndAwait(dialog); }

    // Selecting everything first makes the insertion replace a prefilled name. The comparison then
    // catches a field that cuts or alters the text; a failure there leaves this helper but not the
    // test.
    static void type(QLineEdit* field, const QString& text)
    {
        // As typed (QTest's key clicks know only ASCII).
        field->selectAll();
        field->insert(text);
        QCOMPARE(field->text(), text);
    }

private Q_SLOTS:
    // The theme is applied once, before any dialog is built, so that sizes and screenshots are
    // taken with the application's look.
    void initTestCase() { AppThemeData::apply(qApp); }

    void init()
    {
        m_window = new QWidget();
        m_window->resize(900, 640);
        m_window->show();
        // The checks on visibility, geometry and mouse clicks need a window that is really on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_gate = new ActionGate(m_window);
        // The ids matter to the edit tests: they open the dialog as patient "1", whose own name
        // must not count as a duplicate, while patient "2" supplies the name that does.
        m_listed = {
            makePatient(QStringLiteral("1"), QStringLiteral("Dupont"), QStringLiteral("Anne")),
            makePatient(QStringLiteral("2"), QStringLiteral("Martin"), QStringLiteral("Zoé"))};
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
    }

    // Rows that the create dialog must refuse by itself. A name is compared without outer blanks
    // and without regard to case: "  dUPONT " with " anne  " matches Dupont Anne, and "ZOÉ"
    // matches "Zoé", so the folding has to cover accented letters. A first name of three blanks
    // counts as missing.
    void createRefusesBeforeSending_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("error");
        const QString duplicate = QStringLiteral("Un patient avec ce nom existe déjà.");
        const QString required = QStringLiteral("Le nom et le prénom sont requis.");
        QTest::newRow("listed name") << "Dupont"
                                     << "Anne" << duplicate;
        QTest::newRow("case and blanks ignored") << "  dUPONT "
                                                 << " anne  " << duplicate;
        QTest::newRow("accented name, other case") << "MARTIN"
                                                   << "ZOÉ" << duplicate;
        QTest::newRow("blank first name") << "Dupont"
                                          << "   " << required;
        QTest::newRow("empty last name") << ""
                                         << "Anne" << required;
    }

    void createRefusesBeforeSending()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QString, error);
        auto* dialog = new CreatePatientDialog(m_window, submit(), listed());
        auto result = open(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Nouveau patient"));
        type(dialog->lastNameField(), lastName);
        type(dialog->firstNameField(), firstName);
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // Read straight after the click, without waiting: the refusal has to come from the dialog
        // itself, and the next check confirms that the action was not called.
        QCOMPARE(dialog->errorText(), error);
        QCOMPARE(m_gate->calls, 0);
        QVERIFY(dialog->isVisible());
        // The typed text stays as it was, outer blanks included; trimming for the comparison must
        // not rewrite the field.
        QCOMPARE(dialog->lastNameField()->text(), lastName);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Rejected));
        QVERIFY(!dialog->result());
    }

    void createSendsTrimmedNamesAndClosesWithThePatient()
    {
        auto* dialog = new CreatePatientDialog(m_window, submit(), listed());
        auto result = open(dialog);
        // The reverse of a listed name is another patient.
        type(dialog->lastNameField(), QStringLiteral("  Anne "));
        type(dialog->firstNameField(), QStringLiteral(" Dupont"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The action must have reached the gate before it is opened, and the busy state checked
        // below exists from then on.
        QTRY_VERIFY(m_gate->waiting);
        // The blanks around both names are gone by the time the action gets them: "  Anne "
        // arrives as "Anne".
        QCOMPARE(m_gate->lastLastName, QStringLiteral("Anne"));
        QCOMPARE(m_gate->lastFirstName, QStringLiteral("Dupont"));
        // Busy: everything disabled, the ring instead of the label, nothing closes it.
        QVERIFY(dialog->isBusy());
        QVERIFY(!dialog->lastNameField()->isEnabled());
        QVERIFY(!dialog->firstNameField()->isEnabled());
        QVERIFY(!dialog->swapButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(!dialog->submitButton()->isEnabled());
        QVERIFY(dialog->isSubmitShowingProgress());
        // While the action runs, neither Escape nor a click near the corner may close the dialog,
        // or the answer of the request would have nowhere to go.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(dialog->isVisible());
        m_gate->open(false);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Accepted));
        QVERIFY(dialog->result());
        // The result is the patient that the action returned, with the last name first, hence
        // "Anne Dupont" for the last name Anne.
        QCOMPARE(dialog->result()->fullName(), QStringLiteral("Anne Dupont"));
        QCOMPARE(m_gate->calls, 1);
    }

    void createFailureKeepsTheTextAndTheDialog()
    {
        auto* dialog = new CreatePatientDialog(m_window, submit(), listed());
        auto result = open(dialog);
        // Two hundred wide letters without a blank test the layout; together with the apostrophe
        // and the emoji in the first name they also show that a failure gives the text back
        // unchanged.
        const QString longName = QString(QStringLiteral("Ñ")).repeated(200);
        type(dialog->lastNameField(), longName);
        type(dialog->firstNameField(), QStringLiteral("d'Arc 😀"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(m_gate->waiting);
        m_gate->open(true);
        // The exception reaches the dialog through the resumed coroutine, so the end of the busy
        // state is waited for before the message is read.
        QTRY_VERIFY(!dialog->isBusy());
        QCOMPARE(dialog->errorText(),
                 QStringLiteral("Une erreur est survenue lors de la création du patient"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->lastNameField()->text(), longName);
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("d'Arc 😀"));
        QVERIFY(dialog->submitButton()->isEnabled());
        QVERIFY(!dialog->isSubmitShowingProgress());
        // The long name does not widen the card past the window.
        QVERIFY(dialog->card()->width() <= m_window->width());
        saveScreenshot(m_window, QStringLiteral("patient_create_dialog_error.png"));
        // Trying again sends again; the line goes while it runs.
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        // The gate is reused: the first run cleared this flag when it was released, so seeing it
        // set again means that the second call has arrived.
        QTRY_VERIFY(m_gate->waiting);
        QCOMPARE(dialog->errorText(), QString());
        m_gate->open(false);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Accepted));
        QCOMPARE(m_gate->calls, 2);
    }

    void createWithPrefillTitleAndSwap()
    {
        // The prefilled first name comes before the last name in the arguments, so the last name
        // field starts with "Anne" and the first name field with "Dupont".
        auto* dialog = new CreatePatientDialog(m_window, submit(), {}, QStringLiteral("Dupont"),
                                               QStringLiteral("Anne"),
                                               QStringLiteral("Créer \"Anne Dupont\" ?"));
        auto result = open(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Créer \"Anne Dupont\" ?"));
        QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("Anne"));
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Dupont"));
        QCOMPARE(dialog->swapButton()->toolTip(), QStringLiteral("Inverser nom et prénom"));
        // After the swap the fields read Dupont and Anne, a name that listed() would report as
        // taken. It goes through below because this dialog was given no list.
        QTest::mouseClick(dialog->swapButton(), Qt::LeftButton);
        QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("Dupont"));
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Anne"));
        saveScreenshot(m_window, QStringLiteral("patient_create_dialog.png"));
        // No list at hand (still loading): no duplicate; the server decides.
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(m_gate->waiting);
        QCOMPARE(m_gate->lastLastName, QStringLiteral("Dupont"));
        m_gate->open(false);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Accepted));
    }

    // The column "sent" tells whether the names reach the action. Unlike creation, editing lets
    // blank names through and leaves the refusal to the server. The patient's own name passes in
    // any case of letters because the dialog knows its id, while "martin " with "zoé" still
    // matches the other listed patient.
    void editSendsWhatTheServerDecides_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("sent");
        QTest::newRow("own name unchanged") << "Dupont"
                                            << "Anne" << true;
        QTest::newRow("own name, other case") << "DUPONT"
                                              << "anne" << true;
        QTest::newRow("empty names go to the server") << "  "
                                                      << "" << true;
        QTest::newRow("another patient's name") << "martin "
                                                << "zoé" << false;
    }

    void editSendsWhatTheServerDecides()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(bool, sent);
        auto* dialog =
            new EditPatientDialog(m_window, QStringLiteral("Anne"), QStringLiteral("Dupont"),
                                  submit(), listed(), QStringLiteral("1"));
        auto result = open(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Editer le patient"));
        QCOMPARE(dialog->lastNameField()->text(), QStringLiteral("Dupont"));
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Anne"));
        type(dialog->lastNameField(), lastName);
        type(dialog->firstNameField(), firstName);
        // Submits with Return from the first name field, so the keyboard path is covered here and
        // the button path in the other tests.
        QTest::keyClick(dialog->firstNameField(), Qt::Key_Return);
        if (!sent) {
            QCOMPARE(dialog->errorText(), QStringLiteral("Un patient avec ce nom existe déjà."));
            QCOMPARE(m_gate->calls, 0);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Rejected));
            // Nothing is held at the gate in this case, so the test ends once the cancelled dialog
            // has answered.
            return;
        }
        QTRY_VERIFY(m_gate->waiting);
        // Blank input arrives trimmed as well: the row with two blanks sends an empty last name.
        QCOMPARE(m_gate->lastLastName, lastName.trimmed());
        QCOMPARE(m_gate->lastFirstName, firstName.trimmed());
        m_gate->open(false);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Accepted));
    }

    void editFailureShowsItsLine()
    {
        auto* dialog =
            new EditPatientDialog(m_window, QStringLiteral("Anne"), QStringLiteral("Dupont"),
                                  submit(), listed(), QStringLiteral("1"));
        auto result = open(dialog);
        // Dupont Annie is not in the list, so the duplicate check passes and the failure can come
        // from the action.
        type(dialog->firstNameField(), QStringLiteral("Annie"));
        QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(m_gate->waiting);
        m_gate->open(true);
        QTRY_COMPARE(dialog->errorText(),
                     QStringLiteral("Une erreur est survenue lors de la mise à jour du patient"));
        QCOMPARE(dialog->firstNameField()->text(), QStringLiteral("Annie"));
        saveScreenshot(m_window, QStringLiteral("patient_edit_dialog_error.png"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        // A failed update leaves a dialog that can still be cancelled, and it then answers as
        // rejected.
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Rejected));
    }

    // "count" is what the count action would answer and "shown" is what the question must say. The
    // failing row keeps 12 in the first and expects 0, so a number that slipped through despite
    // the error would be noticed.
    void deleteCountsThenAsks_data()
    {
        QTest::addColumn<bool>("countFails");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::newRow("twelve") << false << 12 << 12;
        QTest::newRow("one, no singular") << false << 1 << 1;
        QTest::newRow("a failed count says 0") << true << 12 << 0;
    }

    void deleteCountsThenAsks()
    {
        QFETCH(bool, countFails);
        QFETCH(int, count);
        QFETCH(int, shown);
        // Counting gets a gate of its own, apart from the one that holds the deletion, so the test
        // can examine the dialog before the count, after it, and during the deletion.
        auto* countGate = new ActionGate(m_window);
        QPointer<ActionGate> countGuard = countGate;
        QString askedPatient;
        QString askedUser;
        const PatientEntity patient = makePatient(
            QStringLiteral("42"), QStringLiteral("<b>Le Gall</b>"), QStringLiteral("Anaïs"));
        auto* dialog = new DeletePatientDialog(
            m_window, patient, QStringLiteral("user-7"),
            [gate = QPointer<ActionGate>(m_gate)]() { return gatedAction(gate); },
            [&, countGuard, count](QString patientId, QString userId) {
                // The ids are written to locals of this test and compared right after opening,
                // which shows that the count is requested at once and for the right patient and
                // user.
                askedPatient = patientId;
                askedUser = userId;
                return gatedCount(countGuard, count);
            });
        auto result = open(dialog);
        QCOMPARE(askedPatient, QStringLiteral("42"));
        QCOMPARE(askedUser, QStringLiteral("user-7"));
        // Until the count arrives there is no number and no question, yet the delete button is
        // usable: a slow count must not block the deletion.
        QVERIFY(!dialog->pictureCount());
        QCOMPARE(dialog->questionText(), QString());
        QVERIFY(dialog->deleteButton()->isEnabled());
        countGate->open(countFails);
        QTRY_COMPARE(dialog->pictureCount(), std::optional<int>(shown));
        // The name is text: the markup-looking name stands as typed.
        QCOMPARE(dialog->questionText(),
                 QStringLiteral("Êtes-vous sûr de vouloir supprimer le patient <b>Le Gall</b> "
                                "Anaïs ainsi que ses %1 photos ?")
                     .arg(shown));
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(m_gate->waiting);
        // Both buttons are locked while the deletion is held at the gate, so it can be neither
        // started twice nor cancelled halfway.
        QVERIFY(!dialog->deleteButton()->isEnabled());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(dialog->isDeleteShowingProgress());
        m_gate->open(false);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Accepted));
    }

    void deleteFailureStaysThenCancelAnswersNo()
    {
        // A last name of two hundred letters in one word offers no blank to break at, so the label
        // has to wrap inside the word.
        const PatientEntity patient = makePatient(
            QStringLiteral("9"), QString(QStringLiteral("Ü")).repeated(200), QStringLiteral("Zoé"));
        QPointer<ActionGate> gate = m_gate;
        auto* dialog = new DeletePatientDialog(
            m_window, patient, QStringLiteral("u"), [gate]() { return gatedAction(gate); },
            [](QString, QString) -> QCoro::Task<int> { co_return 3; });
        auto result = open(dialog);
        QTRY_COMPARE(dialog->pictureCount(), std::optional<int>(3));
        // Usable at once; a click outside does nothing.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->deleteButton(), Qt::LeftButton);
        QTRY_VERIFY(m_gate->waiting);
        m_gate->open(true);
        // A failed deletion keeps the dialog open with its message, and cancelling afterwards has
        // to answer as rejected.
        QTRY_COMPARE(dialog->errorText(),
                     QStringLiteral("Une erreur est survenue lors de la suppression du patient"));
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->isDeleteShowingProgress());
        // The label has replaced the progress ring again, so the button must be at least wide
        // enough for the whole word.
        QVERIFY(
            dialog->deleteButton()->width() >=
            dialog->deleteButton()->fontMetrics().horizontalAdvance(QStringLiteral("Supprimer")));
        QVERIFY(dialog->card()->width() <= m_window->width());
        // The long name wraps inside the card; the whole question stays visible.
        QTRY_COMPARE(dialog->questionLabel()->height(),
                     dialog->questionLabel()->heightForWidth(dialog->questionLabel()->width()));
        // The height check above would also hold for a single line; more than three lines of text
        // proves that the name was really wrapped.
        QVERIFY(dialog->questionLabel()->height() > 3 * dialog->fontMetrics().height());
        saveScreenshot(m_window, QStringLiteral("patient_delete_dialog_error.png"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(result)), int(QDialog::Rejected));
    }

    void nameDialogFillsTheWindow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Fermer") << "close";
        QTest::newRow("click outside") << "outside";
    }

    void nameDialogFillsTheWindow()
    {
        QFETCH(QString, how);
        auto* dialog = new PatientNameDialog(m_window, QStringLiteral("N'Guessan Élodie"));
        auto result = open(dialog);
        // The card leaves 16 pixels free on each side: in a window of 900 by 640 it starts at (16,
        // 16) and measures 868 by 608. The check is repeated because the layout may settle after
        // opening.
        QTRY_COMPARE(dialog->card()->geometry(), m_window->rect().adjusted(16, 16, -16, -16));
        QCOMPARE(dialog->closeButton()->text(), QStringLiteral("Fermer"));
        // The font size is fitted to the space, so a short name in this window must come out
        // larger than 48 pixels.
        const int bigPx = dialog->nameText()->fittedPixelSize();
        QVERIFY2(bigPx > 48, qPrintable(QString::number(bigPx)));
        saveScreenshot(m_window, QStringLiteral("patient_name_dialog.png"));
        if (how == QLatin1String("close")) {
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        } else {
            // The point (4, 4) lies within the 16-pixel margin, so it hits the dialog but not its
            // card.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        }
        orvanta::waitFor(std::move(result));
        // The dialog has to be destroyed and not merely hidden, which may take another turn of the
        // event loop after the result is known.
        QTRY_VERIFY(!m_window->findChild<PatientNameDialog*>());
    }
};

QTEST_MAIN(TestPatientDialogs)
#include "tst_patient_dialogs.moc"
