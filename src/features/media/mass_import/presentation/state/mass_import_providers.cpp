/*
 * Wires the mass import together: one service made from the locator's use cases, and two
 * controllers that work on it. Each function returns a provider whose factory builds the object
 * when a scope needs it. Both controllers read the same service provider, which is how the
 * transfer sees the groups and the selection made through the data controller.
 */
#include "src/features/media/mass_import/presentation/state/mass_import_providers.h"

#include "src/core/di/service_locator.h"
#include "src/features/media/mass_import/application/mass_import_application_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/delete_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/transfer_media_use_case.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_controller.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

namespace orvanta {

const Provider<IMassImportApplicationService>& massImportServiceProvider()
{
    // A static local, so each call returns the same provider object, created at the first call.
    static const Provider<IMassImportApplicationService> provider(
        QStringLiteral("massImportServiceProvider"), ScopeLifetime::Process, [](AppScope&) {
            auto transferMediaUseCase = sl().get<TransferMediaUseCase>();
            // The service gets the transfer as a plain function and need not know the use case.
            // The capture is a copy, so the use case is still there after this factory has
            // returned.
            MassImportTransferFunction transfer =
                [transferMediaUseCase](QList<MassMediaEntity> mediaList, PatientEntity patient,
                                       TransferProgressSink sink, TransferCancellation cancellation,
                                       TransferReceipts receipts) {
                    // The lambda is not a coroutine itself: it only passes on the task that
                    // execute() returns, so no coroutine frame depends on the lambda's captures.
                    return transferMediaUseCase->execute(std::move(mediaList), std::move(patient),
                                                         std::move(sink), cancellation, receipts);
                };
            return std::make_shared<MassImportApplicationServiceImpl>(
                sl().get<LoadAndGroupLocalMediaUseCase>(), sl().get<RegroupAnalyzedMediaUseCase>(),
                sl().get<DeleteLocalMediaUseCase>(), transfer);
        });
    return provider;
}

const Provider<MassImportDataController>& massImportDataControllerProvider()
{
    static const Provider<MassImportDataController> provider(
        QStringLiteral("massImportDataControllerProvider"), ScopeLifetime::Process,
        [](AppScope& scope) {
            auto controller =
                std::make_shared<MassImportDataController>(scope.read(massImportServiceProvider()));
            // This has to come after make_shared and cannot move into the constructor:
            // followPatientList() calls weak_from_this(), which is still empty while the object is
            // being constructed.
            controller->followPatientList(scope.read(patientListNotifierProvider()));
            return controller;
        });
    return provider;
}

const Provider<MassImportTransferController>& massImportTransferControllerProvider()
{
    static const Provider<MassImportTransferController> provider(
        QStringLiteral("massImportTransferControllerProvider"), ScopeLifetime::Process,
        [](AppScope& scope) {
            // Takes only the service; unlike the data controller it needs no patient list, since
            // the groups in the service already carry their patients.
            return std::make_shared<MassImportTransferController>(
                scope.read(massImportServiceProvider()));
        });
    return provider;
}

} // namespace orvanta
