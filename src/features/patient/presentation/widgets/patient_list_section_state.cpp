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
    PatientListSectionActions actions;
    actions.refresh = [this]() {
        fireAndForget(refresh());
    };
    actions.addPatient = [this]() {
        fireAndForget(addPatient());
    };
    actions.openPatient = [this](const PatientEntity& patient) {
        fireAndForget(openPatientPage(this, patient));
    };
    actions.showContextMenu = [this](const PatientEntity& patient, const QPoint& globalPos) {
        fireAndForget(showContextMenu(patient, globalPos));
    };
    m_layout = new PatientListSectionStateLayout(scope.read(patientListFilterStateProvider()),
                                                 scope.read(patientListSortStateProvider()),
                                                 std::move(actions), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layout);

    try {
        m_notifier = scope.read(patientListNotifierProvider());
    } catch (...) {
        // The patient feature is not part of this application: the list says why.
        m_layout->setValue(PatientListSectionStateLayout::Value::error(std::current_exception()));
        return;
    }
    m_subscription = StateSubscription(
        m_notifier, [this](const PatientListValue& value) { m_layout->setValue(value); }, true);
}

PatientListSectionState::~PatientListSectionState() = default;

QCoro::Task<> PatientListSectionState::openPatientPage(QWidget* context, PatientEntity patient)
{
    Navigator* navigator = navigatorOf(context);
    if (!navigator) {
        co_return;
    }
    auto* page = new PatientDetailPage(patient, navigator);
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Fade);
    co_await route;
}

QCoro::Task<> PatientListSectionState::refresh()
{
    const std::shared_ptr<PatientListNotifier> notifier = m_notifier;
    if (!notifier) {
        co_return;
    }
    QCoro::Task<> run = runShowingFailure(this, [notifier]() { return notifier->refresh(); });
    co_await run;
}

QCoro::Task<> PatientListSectionState::addPatient()
{
    QPointer<PatientListSectionState> self(this);
    std::exception_ptr failure;
    std::optional<PatientEntity> created;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const auto controller = sl().get<PatientController>();
        QCoro::Task<std::optional<PatientEntity>> flow =
            controller->createPatientWithDialog(this, AppScope::instance(), userId);
        created = co_await flow;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->isVisible()) {
        co_return;
    }
    if (failure) {
        SnackbarController::showErrorSnackbar(self, failure);
        co_return;
    }
    if (created) {
        fireAndForget(openPatientPage(self, *created));
    }
}

QCoro::Task<> PatientListSectionState::showContextMenu(PatientEntity patient, QPoint globalPos)
{
    QPointer<PatientListSectionState> self(this);
    QCoro::Task<> run = runShowingFailure(this, [self, patient, globalPos]() {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        return sl().get<PatientController>()->showPatientContextMenu(self, patient, globalPos,
                                                                     AppScope::instance(), userId);
    });
    co_await run;
}

} // namespace orvanta
