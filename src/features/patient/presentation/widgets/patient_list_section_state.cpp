/*
 * Connects the shared patient list to the widgets that draw it. The constructor builds the layout,
 * then reads the list notifier and subscribes to it, so list values flow into the layout's
 * setValue. User actions flow the other way: actionsFor packs callbacks that start static
 * coroutines, and these work only from the widget handed to them, not from members of this class.
 * Because the widget may be gone before a callback or a dialog finishes, it is held through
 * QPointer and tested before use.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_state.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/failure_toast.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

PatientListSectionState::PatientListSectionState(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PatientListSectionState"));
    AppScope& scope = AppScope::instance();
    m_layout = new PatientListSectionStateLayout(scope.read(patientListFilterStateProvider()),
                                                 scope.read(patientListSortStateProvider()),
                                                 actionsFor(this), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layout);

    // The layout has to exist by now, since a failed read is shown through it. In that case
    // m_notifier stays null and no subscription is made.
    try {
        m_notifier = scope.read(patientListNotifierProvider());
    } catch (...) {
        // The patient feature is not part of this application: the list says why.
        m_layout->setValue(PatientListSectionStateLayout::Value::error(std::current_exception()));
        return;
    }
    // The callback captures this. m_subscription is declared after m_notifier, so it is destroyed
    // first, and both go before the QWidget base deletes the child m_layout.
    m_subscription = StateSubscription(
        m_notifier, [this](const PatientListValue& value) { m_layout->setValue(value); }, true);
}

PatientListSectionState::~PatientListSectionState() = default;

// The patient is taken by value because a coroutine's reference parameters are not copied into its
// frame; the caller's object may be gone while the page is still open.
QCoro::Task<> PatientListSectionState::openPatientPage(QWidget* context, PatientEntity patient)
{
    Navigator* navigator = navigatorOf(context);
    if (!navigator) {
        // Without a navigator the coroutine ends before a page is created, so no ownerless page is
        // left behind.
        co_return;
    }
    auto* page = new PatientDetailPage(patient, navigator);
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Fade);
    co_await route;
}

PatientListSectionActions PatientListSectionState::actionsFor(QWidget* context)
{
    // Each callback copies this guarded pointer, so one that is called after the widget's
    // destruction does nothing. The callbacks return void, hence fireAndForget around the
    // coroutines.
    QPointer<QWidget> screen(context);
    PatientListSectionActions actions;
    actions.refresh = [screen]() {
        if (screen) {
            fireAndForget(refresh(screen));
        }
    };
    actions.addPatient = [screen]() {
        if (screen) {
            fireAndForget(addPatient(screen));
        }
    };
    actions.openPatient = [screen](const PatientEntity& patient) {
        if (screen) {
            fireAndForget(openPatientPage(screen, patient));
        }
    };
    actions.showContextMenu = [screen](const PatientEntity& patient, const QPoint& globalPos) {
        if (screen) {
            fireAndForget(showContextMenu(screen, patient, globalPos));
        }
    };
    return actions;
}

QCoro::Task<> PatientListSectionState::refresh(QWidget* context)
{
    // This copy lives in the coroutine frame until the reload ends, so the notifier stays alive
    // even if the widget that asked for it goes away.
    std::shared_ptr<PatientListNotifier> notifier;
    try {
        notifier = AppScope::instance().read(patientListNotifierProvider());
    } catch (...) {
        // Without the patient feature there is no list to reload.
        co_return;
    }
    QCoro::Task<> run = runShowingFailure(context, [notifier]() { return notifier->refresh(); });
    co_await run;
}

QCoro::Task<> PatientListSectionState::addPatient(QWidget* context)
{
    QPointer<QWidget> self(context);
    std::exception_ptr failure;
    std::optional<PatientEntity> created;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto controller = sl().get<PatientController>();
        QCoro::Task<std::optional<PatientEntity>> flow =
            controller->createPatientWithDialog(self, AppScope::instance(), userId);
        created = co_await flow;
    } catch (...) {
        // The exception is kept instead of being shown here, so that success and failure both pass
        // the same check of the widget below.
        failure = std::current_exception();
    }
    // The widget may have been destroyed or hidden while the dialog was open. Then neither a toast
    // nor a page appears, even if a patient was created. The null test must come before isVisible.
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
        co_return;
    }
    // An empty result without a failure ends quietly. The page is started without being awaited,
    // so addPatient finishes without waiting for it to close.
    if (created) {
        fireAndForget(openPatientPage(self, *created));
    }
}

QCoro::Task<> PatientListSectionState::showContextMenu(QWidget* context, PatientEntity patient,
                                                       QPoint globalPos)
{
    QPointer<QWidget> self(context);
    // The lookups sit inside the callable, so an exception from them arises under
    // runShowingFailure and not ahead of it. The patient and position are captured as copies.
    QCoro::Task<> run = runShowingFailure(context, [self, patient, globalPos]() {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        return sl().get<PatientController>()->showPatientContextMenu(self, patient, globalPos,
                                                                     AppScope::instance(), userId);
    });
    co_await run;
}

} // namespace orvanta
