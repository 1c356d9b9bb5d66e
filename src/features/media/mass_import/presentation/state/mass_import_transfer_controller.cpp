/*
 * Runs the transfer and its clean-up through the import service and publishes each stage as a
 * state. startTransfer() goes from Transferring to Result or Error, and finalizeTransfer() brings
 * the state back to Idle. Both hold the controller weakly across their wait, so the service's
 * answer still reaches the caller when the controller is gone.
 */
#include "src/features/media/mass_import/presentation/state/mass_import_transfer_controller.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/media/mass_import/application/i_mass_import_application_service.h"

namespace orvanta {

MassImportTransferController::MassImportTransferController(
    std::shared_ptr<IMassImportApplicationService> service)
    : m_service(std::move(service))
{}

MassImportTransferController::~MassImportTransferController()
{
    // The flag limits the cancel to a transfer started here and not yet ended; the waiting
    // coroutine has its own hold on the service.
    if (m_transferring) {
        m_service->cancelTransfer();
    }
}

QCoro::Task<std::optional<QString>> MassImportTransferController::startTransfer()
{
    setState(MassImportTransferState::Transferring{});
    m_transferring = true;
    std::weak_ptr<MassImportTransferController> weak = weak_from_this();
    auto service = m_service;
    std::optional<QString> refusal;
    // Kept so that the error state can be set first and the same exception then rethrown, even if
    // the controller no longer exists.
    std::exception_ptr failure;
    try {
        refusal = co_await service->startTransfer();
    } catch (...) {
        failure = std::current_exception();
    }
    auto self = weak.lock();
    if (self) {
        self->m_transferring = false;
    }
    if (failure) {
        if (self) {
            self->setState(MassImportTransferState::Error{describeException(failure)});
        }
        std::rethrow_exception(failure);
    }
    if (!self) {
        co_return refusal;
    }
    if (refusal) {
        self->setState(MassImportTransferState::Error{*refusal});
        co_return refusal;
    }
    // No refusal does not prove a result: without this check the dereference below could read an
    // empty value.
    if (!service->lastResult()) {
        self->setState(MassImportTransferState::Error{kNoResult});
        co_return kNoResult;
    }
    self->setState(MassImportTransferState::Result{*service->lastResult()});
    co_return std::nullopt;
}

QCoro::Task<QStringList> MassImportTransferController::finalizeTransfer(bool deleteTransferred)
{
    std::weak_ptr<MassImportTransferController> weak = weak_from_this();
    auto service = m_service;
    QStringList failures = co_await service->finalizeTransfer(deleteTransferred);
    if (auto self = weak.lock()) {
        self->setState(MassImportTransferState::Idle{});
    }
    co_return failures;
}

} // namespace orvanta
