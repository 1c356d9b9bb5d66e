/*
 * Registers the patient feature's services and ties patient screens to events from outside the
 * feature. Services and use cases are lazy singletons and PatientController is a factory. While
 * the step runs it also installs the dialogs and hands over three callbacks: one opens a patient's
 * page when the web socket handler asks for it, one clears user state on sign-out and one reloads
 * the patient list when the user changes. The callbacks look up the navigator or the scope when
 * called, so neither has to exist yet at registration.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/register_server_use_case.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/patient/application/patient_application_service.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/application/patient_local_update_service.h"
#include "src/features/patient/domain/usecases/create_patient_use_case.h"
#include "src/features/patient/domain/usecases/delete_patient_use_case.h"
#include "src/features/patient/domain/usecases/get_patients_use_case.h"
#include "src/features/patient/domain/usecases/notify_patient_closed_use_case.h"
#include "src/features/patient/domain/usecases/notify_patient_opened_use_case.h"
#include "src/features/patient/domain/usecases/update_patient_use_case.h"
#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/dialogs/patient_dialogs_installer.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

namespace orvanta {

namespace {

// "Voir le patient" of a pushed picture: the patient's page above the root navigator's pages.
QCoro::Task<> openPatientPageOnRootNavigator(PatientEntity patient)
{
    Navigator* navigator = navigatorKeyState();
    // Without a root navigator the request is dropped quietly: no page is created and nothing is
    // kept for later.
    if (!navigator) {
        co_return;
    }
    auto* page = new PatientDetailPage(patient, navigator);
    // The push happens here, before the await, which then keeps the coroutine alive until the
    // route's task completes. The QVariant result is ignored.
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Fade);
    co_await route;
}

} // namespace

QCoro::Task<> initFeaturePatient()
{
    sl().registerLazySingleton<PatientApplicationService>([]() {
        return std::make_shared<PatientApplicationService>(sl().get<CreatePatientUseCase>(),
                                                           sl().get<DeletePatientUseCase>(),
                                                           sl().get<UpdatePatientUseCase>());
    });
    sl().registerLazySingleton<PatientLocalUpdateService>(
        []() { return std::make_shared<PatientLocalUpdateService>(); });
    // A new controller per lookup, all of them working on the one PatientApplicationService.
    sl().registerFactory<PatientController>([]() {
        return std::make_shared<PatientController>(sl().get<PatientApplicationService>());
    });
    // Must stay a singleton: the gateway media sync service looks up this type too, and a factory
    // would give it a separate controller with its own state.
    sl().registerLazySingleton<PatientCurrentController>(
        []() { return std::make_shared<PatientCurrentController>(); });
    registerServerUseCase<GetPatientsUseCase>();
    registerServerUseCase<CreatePatientUseCase>();
    registerServerUseCase<DeletePatientUseCase>();
    registerServerUseCase<UpdatePatientUseCase>();
    registerServerUseCase<NotifyPatientOpenedUseCase>();
    registerServerUseCase<NotifyPatientClosedUseCase>();
    installPatientDialogs();
    ApiServerWebSocketEventHandler::setPatientPageOpener([](const PatientEntity& patient) {
        // The opener is a plain callback, so the coroutine is started and left to finish without
        // being awaited.
        fireAndForget(openPatientPageOnRootNavigator(patient));
    });

    // What belongs to the signed-in user goes with the sign-out: the patient list and picture
    // lists are discarded; the current patient, the selection and every other holder that asks
    // for it are put back.
    SignOutCleanup::add(QStringLiteral("appScope"),
                        []() { AppScope::instance().discardSignedInUserState(); });
    // Another user taking the place of the one held: the patient list loads again under the
    // new id.
    CurrentUserService::whenUserSwitches([](const QString& userId) {
        // Reloads just when the scope already holds a patient list; with an empty result from peek
        // the new id is not passed on.
        if (const auto list = AppScope::instance().peek(patientListNotifierProvider())) {
            list->reloadForUser(userId);
        }
    });
    co_return;
}

} // namespace orvanta
