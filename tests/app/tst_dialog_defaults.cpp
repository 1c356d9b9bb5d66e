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

#include <QApplication>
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

constexpr int kWaitMs = 5000;

const PatientEntity kPatient{QStringLiteral("p-1"), QStringLiteral("Anne"),
                             QStringLiteral("Dupont"),
                             QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC)};
const MediaEntity kMedia{QStringLiteral("a.jpg"), QStringLiteral("a"),
                         QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC),
                         QStringLiteral("image/jpeg"), 1000};

QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<int> noPictures(QString, QString)
{
    co_return 0;
}

QCoro::Task<PatientEntity> samePatient(QString, QString)
{
    co_return kPatient;
}

// Opens one dialog over the window; the dialog is found by its class or object name.
using Opener = std::function<void(QWidget* window)>;

void openScrim(QDialog* dialog)
{
    fireAndForget([](QPointer<QDialog> shown) -> QCoro::Task<> {
        co_await ScrimDialog::openAndAwait(shown);
    }(dialog));
}

// The shown dialog that holds the keyboard.
QDialog* shownDialog(QWidget* window)
{
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        QWidget* focused = QApplication::focusWidget();
        if (dialog->isVisible() && focused &&
            (focused == dialog || dialog->isAncestorOf(focused))) {
            return dialog;
        }
    }
    return nullptr;
}

QPushButton* defaultButtonOf(QDialog* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(Opener)

class TestDialogDefaults : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QWidget* m_window = nullptr;
    AppScope m_scope;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        NetworkImageCacheOptions options;
        options.directory = m_folder.filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
    }

    void cleanupTestCase() { NetworkImageCache::setInstance({}); }

    void init()
    {
        m_scope.clear();
        m_window = new QWidget();
        m_window->resize(1000, 700);
        m_window->show();
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
    }

    void cleanup()
    {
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
        QTest::newRow("Nouveau patient") << Opener([](QWidget* window) {
            openScrim(new CreatePatientDialog(
                window, samePatient, []() { return QList<PatientEntity>(); },
                QStringLiteral("Anne"), QStringLiteral("Dupont")));
        }) << QStringLiteral("Valider") << QStringLiteral("PatientLastNameField");
        QTest::newRow("Editer le patient") << Opener([](QWidget* window) {
            openScrim(new EditPatientDialog(
                window, QStringLiteral("Anne"), QStringLiteral("Dupont"), samePatient,
                []() { return QList<PatientEntity>(); }, kPatient.id));
        }) << QStringLiteral("Valider") << QStringLiteral("PatientLastNameField");
        QTest::newRow("Suppression (patient)") << Opener([](QWidget* window) {
            openScrim(new DeletePatientDialog(window, kPatient, QStringLiteral("dr.martin"),
                                              nothing, noPictures));
        }) << QStringLiteral("Annuler") << QString();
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
        QTest::newRow("Détail de l'erreur") << Opener([](QWidget* window) {
            auto* error = new MediaImageErrorWidget(
                std::make_exception_ptr(std::runtime_error("Délai dépassé")), window);
            error->show();
            error->showDetails();
        }) << QStringLiteral("Fermer") << QString();
        QTest::newRow("Supprimer le cache des images ?") << Opener([](QWidget* window) {
            auto* card = new ClearCachedNetworkImagesCard(window);
            card->show();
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
        open(m_window);
        QDialog* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shownDialog(m_window)) != nullptr, kWaitMs);
        QPushButton* button = defaultButtonOf(dialog);
        QVERIFY(button);
        QCOMPARE(button->text(), defaultText);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWaitMs);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (field.isEmpty()) {
            QCOMPARE(focused, static_cast<QWidget*>(button));
        } else {
            QVERIFY(qobject_cast<QLineEdit*>(focused));
            QCOMPARE(focused->objectName().isEmpty() ? focused->accessibleName()
                                                     : focused->objectName(),
                     field);
        }
        QSignalSpy pressed(button, &QPushButton::clicked);
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_COMPARE(pressed.size(), 1);
    }
};

QTEST_MAIN(TestDialogDefaults)
#include "tst_dialog_defaults.moc"
