// Every dialog opens with its default button ready: the button that loses nothing when pressed
// by mistake ("Fermer" where the dialog only tells, "Annuler" before a deletion, a discard or a
// sign-out, the dialog's own action where the user fills a field) has the keyboard, or a field
// to type in has it first, and Enter presses that button.
#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/image_editor/editor_close_dialog.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/developer_pages/image_processing/image_processing_result_dialog.h"
#include "src/developer_pages/test_data_generation_dialog.h"
#include "src/developer_pages/test_prompt_alert_dialog_widget.h"
#include "src/features/api_server/presentation/widgets/manual_ip_dialog.h"
#include "src/features/api_server/presentation/widgets/patient_deleted_dialog.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/widgets/connectivity_dialogs.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"
#include "src/features/media/presentation/media_list/widgets/media_calendar.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/patient_name_dialog.h"
#include "src/features/settings/presentation/widgets/clear_cached_network_images_card.h"
#include "testing/screenshots.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <stdexcept>

using namespace orvanta;

namespace {

// Upper limit in milliseconds for a dialog to become ready. openReady polls and goes on as soon as
// it is, so only a failing row waits this long.
constexpr int kWaitMs = 5000;

const PatientEntity kPatient{QStringLiteral("p-1"), QStringLiteral("Anne"),
                             QStringLiteral("Dupont"),
                             QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC)};
const MediaEntity kMedia{QStringLiteral("a.jpg"), QStringLiteral("a"),
                         QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC),
                         QStringLiteral("image/jpeg"), 1000};

// Ends without waiting for anything. The delete dialogs get it as an action, so confirming one
// would have nothing to carry out.
QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<int> noPictures(QString, QString)
{
    co_return 0;
}

// Answers kPatient whatever names are submitted, so the create and edit dialogs need no server
// when Enter presses "Valider".
QCoro::Task<PatientEntity> samePatient(QString, QString)
{
    co_return kPatient;
}

// Opens one dialog over the window; the dialog is found by its class or object name.
using Opener = std::function<void(QWidget* window)>;

// Starts the dialog and returns while its coroutine still waits for the answer, because the test
// itself has to go on and press the keys.
void openScrim(QDialog* dialog)
{
    // The dialog is a parameter, not a capture: a coroutine copies its parameters into its frame,
    // while captures stay in the lambda object, a temporary that is gone once this statement ends.
    // The same holds for the other coroutine lambdas below.
    fireAndForget([](QPointer<QDialog> shown) -> QCoro::Task<> {
        co_await ScrimDialog::openAndAwait(shown);
    }(dialog));
}

void openDeletePatient(QWidget* window)
{
    openScrim(new DeletePatientDialog(window, kPatient, QStringLiteral("dr.martin"), nothing,
                                      noPictures));
}

void openCreatePatient(QWidget* window)
{
    openScrim(new CreatePatientDialog(
        window, samePatient, []() { return QList<PatientEntity>(); }, QStringLiteral("Anne"),
        QStringLiteral("Dupont")));
}

void openEditPatient(QWidget* window)
{
    openScrim(new EditPatientDialog(
        window, QStringLiteral("Anne"), QStringLiteral("Dupont"), samePatient,
        []() { return QList<PatientEntity>(); }, kPatient.id));
}

// The dialog under test belongs to an error widget, so that widget is shown first and then asked
// for its details. make_exception_ptr supplies the error without a throw.
void openErrorDetails(QWidget* window)
{
    auto* error = new MediaImageErrorWidget(
        std::make_exception_ptr(std::runtime_error("Délai dépassé")), window);
    error->show();
    error->showDetails();
}

// The shown dialog that holds the keyboard.
QDialog* shownDialog(QWidget* window)
{
    // The search goes through all descendants, so a dialog whose parent is a widget inside the
    // window is found too.
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        QWidget* focused = QApplication::focusWidget();
        // isAncestorOf is false for the widget itself, hence the separate test for a dialog that
        // holds the focus directly. With no focus widget at all, no dialog qualifies.
        if (dialog->isVisible() && focused &&
            (focused == dialog || dialog->isAncestorOf(focused))) {
            return dialog;
        }
    }
    return nullptr;
}

// A disabled default button is still returned, and openReady checks that part itself. Null means
// that no visible button is marked as default.
QPushButton* defaultButtonOf(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// The controls of the dialog that Tab stops at.
QList<QWidget*> tabStopsOf(QDialog* dialog)
{
    // The list follows the object tree, not the Tab order, so callers may test membership but must
    // not expect Tab to visit the controls in this sequence.
    QList<QWidget*> stops;
    for (QWidget* widget : dialog->findChildren<QWidget*>()) {
        // TabFocus is one bit of the policy: StrongFocus contains it, ClickFocus does not. A
        // widget with a focus proxy hands the focus on and would never be the focus widget itself,
        // so it is no stop of its own.
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy()) {
            stops.append(widget);
        }
    }
    return stops;
}

// Whether a control drawn as focused differs from its look without the keyboard round its
// edges, on each of its four sides: a ring, not the style's faint frame round the label.
bool ringedIn(const QImage& focused, const QImage& unfocused)
{
    // Pixels can only be compared at equal sizes. Two null images also have equal sizes, so the
    // null test is needed as well, for instance when a lookup in the hash found nothing.
    if (focused.size() != unfocused.size() || focused.isNull()) {
        return false;
    }
    // How far inwards from each edge a difference still counts as part of the ring.
    constexpr int kDepthPx = 4;
    const int w = focused.width();
    const int h = focused.height();
    const auto differs = [&](int x, int y) {
        return focused.pixel(x, y) != unfocused.pixel(x, y);
    };
    bool left = false;
    bool right = false;
    bool top = false;
    bool bottom = false;
    // Samples one line inwards from the middle of each side. For a 100 by 40 control these are x 0
    // to 3 and 99 to 96 at y 20, and y 0 to 3 and 39 to 36 at x 50. The half-size limits keep
    // opposite samples from crossing in tiny controls; a control one pixel wide gets no sample and
    // counts as not ringed.
    for (int d = 0; d < kDepthPx && d < w / 2 && d < h / 2; ++d) {
        left = left || differs(d, h / 2);
        right = right || differs(w - 1 - d, h / 2);
        top = top || differs(w / 2, d);
        bottom = bottom || differs(w / 2, h - 1 - d);
    }
    // All four sides must differ: a change along the bottom only, such as an underline, is not a
    // ring.
    return left && right && top && bottom;
}

// Draws each widget in its present state, so the caller must take the focus away first if the
// pictures are to serve as the unfocused look.
QHash<QWidget*, QImage> looksOf(const QList<QWidget*>& widgets)
{
    QHash<QWidget*, QImage> looks;
    for (QWidget* widget : widgets) {
        looks.insert(widget, widget->grab().toImage());
    }
    return looks;
}

} // namespace

// Lets an Opener travel through a test data column, which stores its values by meta-type. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Opener)

class TestDialogDefaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Made anew by init and deleted by cleanup for each data row, so no dialog is left over for
    // the next one.
    QWidget* m_window = nullptr;
    // Outlives the rows, whose openers reach it through the test object; init empties it before
    // each of them.
    AppScope m_scope;

    // Opens the dialog and answers it once it holds the keyboard with its default button
    // usable; null when that does not come.
    QDialog* openReady(const Opener& open)
    {
        // The opener only starts the dialog. The wait below runs the event loop, in which showing
        // and focusing can finish.
        open(m_window);
        QDialog* dialog = nullptr;
        const bool ready = QTest::qWaitFor(
            [&]() {
                // Looked up again at each poll, since the dialog may appear, or receive the
                // keyboard, only after some events have run.
                dialog = shownDialog(m_window);
                QPushButton* button = dialog ? defaultButtonOf(dialog) : nullptr;
                return button && button->isEnabled();
            },
            kWaitMs);
        // After a timeout a dialog may have been found without a usable default button, so the
        // pointer alone would not prove readiness.
        return ready ? dialog : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        NetworkImageCacheOptions options;
        options.directory = m_folder.filePath(QStringLiteral("images"));
        // The cache instance is shared by the whole process, so it is set before any dialog opens
        // and keeps its files in the temporary folder.
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
    }

    // Lets go of the cache before m_folder, a member of the test object, is destroyed and removes
    // its directory.
    void cleanupTestCase() { NetworkImageCache::setInstance({}); }

    void init()
    {
        m_scope.clear();
        m_window = new QWidget();
        m_window->resize(1000, 700);
        m_window->show();
        // Qt gives the keyboard focus only within the active window. Without this and the wait
        // below, QApplication::focusWidget could stay null and no dialog would ever count as
        // ready.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
        // Deletes the dialogs still open in the window too, as they are its descendants.
        delete m_window;
        m_window = nullptr;
    }

    void theDefaultHasTheKeyboardAndEnterPressesIt_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("defaultText");
        // The field that has the keyboard before the default button, when there is one (its
        // object name or, without one, its accessible name).
        QTest::addColumn<QString>("field");

        // The explicit Opener matters: QTest checks the type of each value against its column, and
        // a bare lambda or function pointer has another type.
        QTest::newRow("Déconnexion") << Opener([](QWidget* window) {
            fireAndForget([](QPointer<QWidget> host) -> QCoro::Task<> {
                co_await CommonDialogController::showConfirmationDialog(host);
            }(window));
        }) << QStringLiteral("Annuler")
                                     << QString();
        QTest::newRow("Modifications non sauvegardées") << Opener([](QWidget* window) {
            ImageEditorTexts texts;
            texts.closeWarningTitle = QStringLiteral("Modifications non sauvegardées");
            texts.closeWarningCancel = QStringLiteral("Annuler");
            texts.closeWarningConfirm = QStringLiteral("Quitter");
            openScrim(new EditorCloseDialog(window, texts, ImageEditorTheme{}));
        }) << QStringLiteral("Annuler") << QString();
        // Captures the test object because the helper needs m_scope. The lambda runs later, when
        // the row is tested, and the test object is still alive then.
        QTest::newRow("Résultat de l'import") << Opener([this](QWidget* window) {
            MediaImportResultHelper::showResultDialog(
                window, kPatient, m_scope,
                MediaImportResult{1,
                                  QDateTime::currentDateTimeUtc(),
                                  {{QStringLiteral("/tmp/a.png"), QStringLiteral("Erreur")}}});
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Chemin complet du fichier") << Opener([](QWidget* window) {
            MediaImportResultHelper::showFullPathDialog(window, QStringLiteral("/tmp/a.png"));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Patient supprimé")
            << Opener([](QWidget* window) { openScrim(new PatientDeletedDialog(window)); })
            << QStringLiteral("Fermer") << QString();
        QTest::newRow("Saisir l'adresse IP") << Opener([](QWidget* window) {
            auto* dialog = new ManualIpDialog(window);
            dialog->open();
            // Filled in before openReady starts polling, so "Vérifier" is judged with an address
            // in the field.
            dialog->field()->setText(QStringLiteral("192.168.1.20"));
        }) << QStringLiteral("Vérifier") << QStringLiteral("ManualIpField");
        QTest::newRow("Connexion au serveur") << Opener([](QWidget* window) {
            openScrim(new ConnectivityApiServerDialogWidget(
                window, std::nullopt, std::make_shared<ConnectivityService>()));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Connexion WebSocket") << Opener([](QWidget* window) {
            openScrim(new ConnectivityApiServerWebSocketDialogWidget(
                window, std::nullopt, std::make_shared<ConnectivityService>()));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Connexion au point d'accès") << Opener([](QWidget* window) {
            openScrim(new ConnectivityAccessPointDialogWidget(
                window, std::nullopt, std::make_shared<ConnectivityService>()));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Connexion à l'appareil photo") << Opener([](QWidget* window) {
            openScrim(new ConnectivityGatewayDialogWidget(window, std::nullopt,
                                                          std::make_shared<ConnectivityService>()));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Nouveau patient") << Opener(openCreatePatient) << QStringLiteral("Valider")
                                         << QStringLiteral("PatientLastNameField");
        QTest::newRow("Editer le patient") << Opener(openEditPatient) << QStringLiteral("Valider")
                                           << QStringLiteral("PatientLastNameField");
        QTest::newRow("Suppression (patient)")
            << Opener(openDeletePatient) << QStringLiteral("Annuler") << QString();
        QTest::newRow("Nom en grand") << Opener([](QWidget* window) {
            openScrim(new PatientNameDialog(window, kPatient.fullName()));
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Suppression (image)") << Opener([](QWidget* window) {
            fireAndForget([](DeleteMediaDialog* dialog) -> QCoro::Task<> {
                co_await dialog->showAndWait();
            }(new DeleteMediaDialog(window, kMedia, kPatient, nothing)));
        }) << QStringLiteral("Annuler") << QString();
        QTest::newRow("Supprimer les médias sélectionnés") << Opener([this](QWidget* window) {
            fireAndForget([](QPointer<QWidget> host, AppScope* scope) -> QCoro::Task<> {
                // The controller lives in the coroutine's frame, so it lasts as long as the wait
                // for the answer. The scope comes in by pointer, so the frame holds its address
                // and not a copy.
                MediaController controller(nullptr, nullptr, nullptr);
                co_await controller.deleteSelectedMedias(host, kPatient, *scope,
                                                         QList<MediaEntity>() << kMedia,
                                                         QStringLiteral("dr.martin"));
            }(window, &m_scope));
        }) << QStringLiteral("Annuler") << QString();
        QTest::newRow("Choisir le mois et l'année") << Opener([](QWidget* window) {
            auto* calendar = new MediaCalendar(window, QDate(2024, 3, 5));
            calendar->show();
            fireAndForget(calendar->pickMonthYear());
        }) << QStringLiteral("OK") << QString();
        QTest::newRow("Détail de l'erreur")
            << Opener(openErrorDetails) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Supprimer le cache des images ?") << Opener([](QWidget* window) {
            auto* card = new ClearCachedNetworkImagesCard(window);
            card->show();
            // The click on the card's button is what opens the confirmation, so this row goes the
            // way a user does.
            card->findChild<QPushButton*>()->click();
        }) << QStringLiteral("Annuler") << QString();
        QTest::newRow("Saisie (pages de test)") << Opener([](QWidget* window) {
            fireAndForget([](TestPromptAlertDialogWidget* dialog) -> QCoro::Task<> {
                co_await dialog->showAndWait();
            }(new TestPromptAlertDialogWidget(window, QStringLiteral("Nom"))));
        }) << TestPromptAlertDialogWidget::kConfirmText
                                                << QStringLiteral("TestPromptField");
        QTest::newRow("Créer des données de test") << Opener([](QWidget* window) {
            fireAndForget([](QPointer<QWidget> host) -> QCoro::Task<> {
                co_await TestDataGenerationDialog::ask(host);
            }(window));
        }) << QStringLiteral("Valider") << QStringLiteral("Nombre de patients");
        QTest::newRow("OCR - Résultats en lot") << Opener([](QWidget* window) {
            fireAndForget([](ImageProcessingResultDialog* dialog) -> QCoro::Task<> {
                co_await dialog->showAndWait();
            }(ImageProcessingResultDialog::ocrBatch(window, ImageProcessingRun{}, {})));
        }) << QStringLiteral("Fermer") << QString();
    }

    void theDefaultHasTheKeyboardAndEnterPressesIt()
    {
        QFETCH(Opener, open);
        QFETCH(QString, defaultText);
        QFETCH(QString, field);
        // Must come first: the default button and the focus are only worth checking once the
        // dialog has the keyboard.
        QDialog* dialog = openReady(open);
        QVERIFY(dialog);
        QPushButton* button = defaultButtonOf(dialog);
        QCOMPARE(button->text(), defaultText);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // An empty field column means that no input comes first, so the default button itself must
        // hold the keyboard.
        if (field.isEmpty()) {
            QCOMPARE(focused, static_cast<QWidget*>(button));
        } else {
            QVERIFY(qobject_cast<QLineEdit*>(focused));
            // The accessible name is used only where the object name is empty, as in the row that
            // expects "Nombre de patients".
            QCOMPARE(focused->objectName().isEmpty() ? focused->accessibleName()
                                                     : focused->objectName(),
                     field);
        }
        QSignalSpy pressed(button, &QPushButton::clicked);
        // The key goes to the focused control, not to the button. From a text field it must travel
        // up to the dialog, which then presses its default button; that path is what the field
        // rows prove.
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(pressed.size(), 1);
    }

    // The keyboard shows where it is: the control that has it at opening is ringed (drawn
    // otherwise round its edges than once it has lost it), and so is each control Tab reaches
    // next, round the dialog.
    void theKeyboardShowsWhereItIs_data()
    {
        QTest::addColumn<Opener>("open");
        // The row names also become part of the screenshot file names.
        QTest::newRow("Suppression (patient)") << Opener(openDeletePatient);
        QTest::newRow("Nouveau patient") << Opener(openCreatePatient);
        QTest::newRow("Editer le patient") << Opener(openEditPatient);
        QTest::newRow("Détail de l'erreur") << Opener(openErrorDetails);
    }

    void theKeyboardShowsWhereItIs()
    {
        QFETCH(Opener, open);
        QDialog* dialog = openReady(open);
        QVERIFY(dialog);
        const QList<QWidget*> stops = tabStopsOf(dialog);
        QWidget* first = QApplication::focusWidget();
        // The Tab round below ends at this control, so it has to be one of the stops.
        QVERIFY(stops.contains(first));
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        QVERIFY(testing::saveScreenshot(m_window, tag + QStringLiteral(", opening.png")));

        // At opening, before any key.
        const QImage firstFocused = first->grab().toImage();
        // The order matters: the look at opening is grabbed before the focus is cleared, then
        // every stop is drawn without focus, then the focus is put back for the Tab round. The
        // ring checked first is thus the one from the opening, not one caused by setFocus.
        first->clearFocus();
        QHash<QWidget*, QImage> unfocused = looksOf(stops);
        first->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), first);
        QVERIFY2(ringedIn(firstFocused, unfocused.value(first)),
                 qPrintable(first->objectName() + QStringLiteral(" shows no focus at opening")));

        // Tab, round every control and back to the first (a dialog with one control keeps it).
        QList<QWidget*> reached{first};
        // One Tab per stop: with stops A, B and C, three presses give A, B, C, A in the reached
        // list.
        for (int tab = 0; tab < stops.size(); ++tab) {
            QWidget* from = QApplication::focusWidget();
            // Taken afresh before each Tab, so that other changes of look since the last step are
            // not mistaken for a ring. The focused control is left out, as its picture would show
            // the ring; its earlier unfocused one stays in the hash.
            for (QWidget* stop : stops) {
                if (stop != from) {
                    unfocused.insert(stop, stop->grab().toImage());
                }
            }
            // Grabbed before the key, while the ring is still there, for the check below that it
            // goes away.
            const QImage fromFocused = from->grab().toImage();
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget* to = QApplication::focusWidget();
            QVERIFY(to && stops.contains(to));
            // With a single stop, Tab has nowhere else to go, so staying put is accepted only
            // then.
            QVERIFY(stops.size() == 1 || to != from);
            if (tab == 0) {
                QVERIFY(testing::saveScreenshot(m_window, tag + QStringLiteral(", tab.png")));
            }
            QVERIFY2(ringedIn(to->grab().toImage(), unfocused.value(to)),
                     qPrintable(to->objectName() + QStringLiteral(" shows no focus after Tab")));
            if (to != from) {
                // The control just left must look different on all four sides from its focused
                // picture, otherwise two controls would seem to have the keyboard.
                QVERIFY2(ringedIn(fromFocused, from->grab().toImage()),
                         qPrintable(from->objectName() + QStringLiteral(" keeps its ring")));
            }
            reached.append(to);
        }
        // With the loop below, this proves a full round: n presses end at the first control and
        // every stop was reached, so none was visited twice on the way.
        QCOMPARE(reached.last(), first);
        for (QWidget* stop : stops) {
            QVERIFY(reached.contains(stop));
        }
    }
};

// The dialogs are widgets and need the QApplication that this macro creates.
QTEST_MAIN(TestDialogDefaults)
#include "tst_dialog_defaults.moc"
