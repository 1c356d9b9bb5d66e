/*
 * Runs the capture match behind one button and turns its outcome into a page, a dialog or a toast.
 * A click starts runCaptureMatch, which holds the busy state around match and reports failures;
 * match runs the use case on the patients already loaded, brings the application forward, then
 * opens the patient found or hands the recognised text to offerCreation. These coroutines can
 * outlive the widget, so each one checks a QPointer after a wait before it touches the button
 * again.
 */
#include "src/features/home/presentation/widgets/patient_gateway_button.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/presentation/widgets/circular_progress_indicator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/patient/application/patient_application_service.h"
#include "src/features/patient/presentation/dialogs/patient_dialogs_installer.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>

namespace orvanta {

namespace {

constexpr int kIconSizePx = 26;
constexpr int kSpinnerPx = 20;

// The patient list loaded last, kept while a reload runs or after one failed; none during the
// first load; a failed first load fails the match.
QList<PatientEntity> patientsForMatch()
{
    const std::shared_ptr<PatientListNotifier> notifier =
        AppScope::instance().read(patientListNotifierProvider());
    return notifier->latestPatients();
}

void showCaptureFailure(QWidget* context, const QString& message)
{
    ToastHost* host = ToastHost::forWidget(context);
    if (!host) {
        return;
    }
    ToastSnackBar* bar = host->showSnackBar(message, ToastSnackBar::kUntilDismissed,
                                            ToastSnackBar::defaultBackground());
    // The toast stays until it is dismissed and may outlast the widget, so its action holds a
    // guarded pointer and does nothing once the widget is gone.
    QPointer<QWidget> guarded(context);
    bar->setAction(PatientGatewayButton::kSettingsAction, [guarded]() {
        if (guarded) {
            fireAndForget(openSettingsPage(guarded));
        }
    });
}

} // namespace

GatewayNameProposal proposeNamesFromHint(const QString& hint)
{
    GatewayNameProposal proposal;
    // For "  DUPONT   Jean Marc " the hint becomes "DUPONT Jean Marc", the last name "DUPONT" and
    // the first name "Jean Marc".
    proposal.hint = hint.simplified();
    const QStringList words = proposal.hint.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value(0) gives an empty string when there are no words, so an empty hint yields three empty
    // fields; a single word leaves the first name empty.
    proposal.lastName = words.value(0);
    if (words.size() >= 2) {
        proposal.firstName = words.mid(1).join(QLatin1Char(' '));
    }
    return proposal;
}

QString creationTitleForHint(const QString& normalisedHint)
{
    // Expects the text already simplified, as offerCreation passes it: blanks alone would not
    // count as empty here.
    if (normalisedHint.isEmpty()) {
        return QStringLiteral("Créer un nouveau patient ?");
    }
    return QStringLiteral("Créer \"%1\" ?").arg(normalisedHint);
}

PatientGatewayButton::PatientGatewayButton(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientGatewayButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("PatientGatewayToolButton"));
    m_button->setToolTip(kTooltip);
    m_button->setAccessibleName(kTooltip);
    m_button->setAutoRaise(true);
    m_button->setIcon(MaterialIcons::icon(QStringLiteral("person_search"), kIconSizePx, Qt::white));
    m_button->setIconSize(QSize(kIconSizePx, kIconSizePx));
    m_button->setFixedSize(44, 44);
    m_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_button);

    // The spinner is a child of the tool button and in no layout, so it lies over the place of the
    // icon; the move below centres it, (44 - 20) / 2 = 12 px from the left and the top.
    m_spinner = new CircularProgressIndicator(kSpinnerPx, Qt::white, m_button, 2.0);
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->move((44 - kSpinnerPx) / 2, (44 - kSpinnerPx) / 2);
    m_spinner->resize(kSpinnerPx, kSpinnerPx);
    m_spinner->hide();

    connect(m_button, &QToolButton::clicked, this, [this]() { fireAndForget(runCaptureMatch()); });
}

void PatientGatewayButton::setBusy(bool busy)
{
    // Leaving early on an unchanged value means busyChanged is emitted only for real changes.
    if (m_busy == busy) {
        return;
    }
    // Stored before the signal, so a slot that calls isBusy() already sees the new value.
    m_busy = busy;
    m_button->setEnabled(!busy);
    m_button->setIcon(
        busy ? QIcon()
             : MaterialIcons::icon(QStringLiteral("person_search"), kIconSizePx, Qt::white));
    m_spinner->setVisible(busy);
    Q_EMIT busyChanged(busy);
}

QCoro::Task<> PatientGatewayButton::runCaptureMatch()
{
    if (m_busy) {
        co_return;
    }
    QPointer<PatientGatewayButton> self(this);
    // No wait lies between the test above and this call, so a second click cannot start another
    // run in between.
    setBusy(true);
    std::exception_ptr failure;
    try {
        QCoro::Task<> run = match();
        co_await run;
    } catch (...) {
        // Kept for later instead of being handled here, so that the busy state is lifted in one
        // place, after success and failure alike, and before any toast appears.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    self->setBusy(false);
    if (!failure) {
        co_return;
    }
    try {
        // Thrown again only to sort it by type: a CaptureOcrException shows its own message with
        // the settings action, anything else is logged and shown as a general message for 4000 ms.
        std::rethrow_exception(failure);
    } catch (const CaptureOcrException& e) {
        showCaptureFailure(self, e.message());
    } catch (...) {
        sl().get<ILogRepository>()->logException(QStringLiteral("Erreur inattendue"), failure, {});
        if (ToastHost* host = ToastHost::forWidget(self)) {
            host->showSnackBar(kUnexpectedMessage, kUnexpectedSnackBarMs);
        }
    }
}

QCoro::Task<> PatientGatewayButton::match()
{
    QPointer<PatientGatewayButton> self(this);
    // Read once before the capture starts, so the match works on this list even if a reload ends
    // meanwhile. An exception from here on ends in the catch of runCaptureMatch.
    const QList<PatientEntity> patients = patientsForMatch();
    const std::shared_ptr<MatchPatientFromCaptureOcrUseCase> useCase =
        sl().get<MatchPatientFromCaptureOcrUseCase>();
    QCoro::Task<MatchPatientFromCaptureOcrResult> matching = useCase->execute(patients);
    const MatchPatientFromCaptureOcrResult result = co_await matching;
    // The button may have been deleted or hidden during the wait; the match then ends quietly
    // instead of opening a page over whatever the user went on to. The same test follows the next
    // wait.
    if (!self || !self->isVisible()) {
        co_return;
    }
    const std::shared_ptr<IExternalSourceCaptureRepository> repository =
        sl().get<IExternalSourceCaptureRepository>();
    QCoro::Task<> activation = repository->activateApp();
    co_await activation;
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (result.patient) {
        // Not awaited, so the busy state ends while the patient's page is still opening or open.
        fireAndForget(PatientListSectionState::openPatientPage(self, *result.patient));
        co_return;
    }
    QCoro::Task<> creation = self->offerCreation(result.hint);
    // Awaited, unlike the page above: the button stays busy until the creation dialog has closed.
    co_await creation;
}

QCoro::Task<> PatientGatewayButton::offerCreation(QString hint)
{
    QPointer<PatientGatewayButton> self(this);
    const GatewayNameProposal proposal = proposeNamesFromHint(hint);
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    const std::shared_ptr<PatientApplicationService> service =
        sl().get<PatientApplicationService>();
    AppScope* scope = &AppScope::instance();
    // The action owns the service and a copy of the user id and does not capture the button, so it
    // does not depend on the button still existing when the dialog submits.
    PatientNamesDialog::SubmitAction submit = [service, scope, userId](QString firstName,
                                                                       QString lastName) {
        return service->addPatient(std::move(firstName), std::move(lastName), *scope, userId);
    };
    QCoro::Task<std::optional<PatientEntity>> shown =
        showCreatePatientDialog(this, std::move(submit), proposal.firstName, proposal.lastName,
                                creationTitleForHint(proposal.hint));
    const std::optional<PatientEntity> created = co_await shown;
    // An empty result opens nothing, and neither does a patient created after the button went away
    // or was hidden.
    if (created && self && self->isVisible()) {
        fireAndForget(PatientListSectionState::openPatientPage(self, *created));
    }
}

} // namespace orvanta
