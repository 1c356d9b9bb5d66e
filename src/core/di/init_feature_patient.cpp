#include "platform/state/app_scope.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/register_server_use_case.h"
#include "src/core/di/service_locator.h"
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

namespace orvanta {

QCoro::Task<> initFeaturePatient()
{
    sl().registerLazySingleton<PatientApplicationService>([]() {
        return std::make_shared<PatientApplicationService>(sl().get<CreatePatientUseCase>(),
                                                           sl().get<DeletePatientUseCase>(),
                                                           sl().get<UpdatePatientUseCase>());
    });
    sl().registerLazySingleton<PatientLocalUpdateService>(
        []() { return std::make_shared<PatientLocalUpdateService>(); });
    sl().registerFactory<PatientController>([]() {
        return std::make_shared<PatientController>(sl().get<PatientApplicationService>());
    });
    sl().registerLazySingleton<PatientCurrentController>(
        []() { return std::make_shared<PatientCurrentController>(); });
    registerServerUseCase<GetPatientsUseCase>();
    registerServerUseCase<CreatePatientUseCase>();
    registerServerUseCase<DeletePatientUseCase>();
    registerServerUseCase<UpdatePatientUseCase>();
    registerServerUseCase<NotifyPatientOpenedUseCase>();
    registerServerUseCase<NotifyPatientClosedUseCase>();
    installPatientDialogs();

    // What belongs to the signed-in user goes with the sign-out: the patient list and picture
    // lists are discarded; the current patient, the selection and every other holder that asks
    // for it are put back.
    SignOutCleanup::add(QStringLiteral("appScope"),
                        []() { AppScope::instance().discardSignedInUserState(); });
    co_return;
}

} // namespace orvanta
