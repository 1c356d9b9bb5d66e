/*
 * Runs one check from the signed-in user to the notifier. execute wraps run and turns every
 * exception into false, logging those that isQuietFailure does not excuse. run goes through its
 * steps in order, each needing the one before: the user, the server's version details, the cloud's
 * outcome. The notifier is touched just at the two ends, with the initial outcome when no user is
 * there and with the received one at the end.
 */
#include "src/features/access_gate/domain/usecases/run_access_gate_remote_sync_use_case.h"

#include "platform/async/stack_trace.h"
#include "platform/cloud/cloud_exception.h"
#include "platform/http/http_exception.h"
#include "src/core/services/version_service.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/domain/repositories/i_access_gate_repository.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/exceptions/server_configuration_exception.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/exceptions/auth_exception.h"
#include "src/features/auth/domain/repositories/i_auth_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

namespace orvanta {

namespace {

// Makes a missing value and one of mere blanks look the same, so that run needs a single test for
// both.
QString trimmedOrEmpty(const std::optional<QString>& value)
{
    return value ? value->trimmed() : QString();
}

} // namespace

RunAccessGateRemoteSyncUseCase::RunAccessGateRemoteSyncUseCase(
    std::shared_ptr<IAuthRepository> authRepository,
    std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
    std::shared_ptr<IApiServerRepository> apiServerRepository,
    std::shared_ptr<VersionService> versionService,
    std::shared_ptr<IAccessGateRepository> accessGateRepository,
    std::shared_ptr<AccessGateNotifier> notifier, std::shared_ptr<ILogRepository> logRepository)
    : m_authRepository(std::move(authRepository))
    , m_getCurrentIdUseCase(std::move(getCurrentIdUseCase))
    , m_apiServerRepository(std::move(apiServerRepository))
    , m_versionService(std::move(versionService))
    , m_accessGateRepository(std::move(accessGateRepository))
    , m_notifier(std::move(notifier))
    , m_logRepository(std::move(logRepository))
{}

// Rethrows the exception to sort it by type, as an exception_ptr cannot be inspected directly. A
// null pointer counts as quiet, since there is nothing to log.
bool RunAccessGateRemoteSyncUseCase::isQuietFailure(std::exception_ptr error)
{
    if (!error) {
        return true;
    }
    try {
        std::rethrow_exception(error);
    } catch (const NotAuthenticatedException&) {
        return true;
    } catch (const ServerConfigurationException&) {
        return true;
    } catch (const CloudAuthException&) {
        return true;
    } catch (const ApiServerException& apiError) {
        // Of the API server's errors just 404 is quiet; a 500 gets logged.
        return apiError.statusCode() == 404;
    } catch (const HttpException& httpError) {
        const std::optional<HttpResponse>& response = httpError.response();
        // The status is looked at before the kind, so a refused credential is quiet whatever kind
        // the exception carries. Other statuses are judged by the kind alone.
        if (response && (response->statusCode == 401 || response->statusCode == 403)) {
            return true;
        }
        switch (httpError.kind()) {
        case HttpExceptionKind::ConnectionTimeout:
        case HttpExceptionKind::SendTimeout:
        case HttpExceptionKind::ReceiveTimeout:
        case HttpExceptionKind::ConnectionError:
            return true;
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

QCoro::Task<bool> RunAccessGateRemoteSyncUseCase::execute()
{
    std::exception_ptr failure;
    try {
        // Awaiting inside the try is what brings an exception of run to this handler; the pointer
        // keeps it alive after the handler ends.
        co_return co_await run();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isQuietFailure(failure)) {
        QString stackTrace;
        // An HttpException brings its own trace. For the others the trace is taken here, after
        // unwinding, so it shows this place and not the one that threw.
        try {
            std::rethrow_exception(failure);
        } catch (const HttpException& httpError) {
            stackTrace = httpError.stackTrace();
        } catch (...) {
            stackTrace = currentStackTrace();
        }
        try {
            m_logRepository->logException(QString::fromUtf8(kFailureLogMessage), failure,
                                          stackTrace);
        } catch (...) {
            // A check never fails towards its caller, not even when the log cannot take it.
        }
    }
    co_return false;
}

QCoro::Task<bool> RunAccessGateRemoteSyncUseCase::run()
{
    const std::optional<QString> uid = m_authRepository->getCurrentUserUid();
    // Ends the check before any request is made and takes back the outcome, so that an earlier one
    // does not outlast the signed-in user.
    if (!uid || uid->isEmpty()) {
        m_notifier->setOutcome(AccessGateOutcome::initial());
        co_return false;
    }

    // The uid above just proves that someone is signed in; the server is asked with this id
    // instead.
    const QString userId = m_getCurrentIdUseCase->execute();
    const UserStatsModel stats = co_await m_apiServerRepository->getUserStats(userId);
    const QString serverVersion = trimmedOrEmpty(stats.serverVersion);
    const QString serverPlatform = trimmedOrEmpty(stats.serverPlatform);
    const QString serverChannel = trimmedOrEmpty(stats.serverChannel);
    // One missing detail is enough to stop: version "2.1" and channel "stable" with a blank
    // platform never reach the cloud, and the notifier keeps what it had.
    if (serverVersion.isEmpty() || serverPlatform.isEmpty() || serverChannel.isEmpty()) {
        co_return false;
    }

    const AccessGateOutcome outcome = co_await m_accessGateRepository->resolveRemoteAccessGate(
        QString::fromLatin1(kClientChannel), QString::fromLatin1(kPlatformKey),
        m_versionService->version(), serverChannel, serverPlatform, serverVersion);
    // Set after both awaits have succeeded, which is why a failure on the way leaves the former
    // outcome in place.
    m_notifier->setOutcome(outcome);
    co_return true;
}

} // namespace orvanta
