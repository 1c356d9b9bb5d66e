#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>

namespace orvanta {

class AccessGateNotifier;
class GetCurrentIdUseCase;
class IAccessGateRepository;
class IApiServerRepository;
class IAuthRepository;
class ILogRepository;
class VersionService;

// One access gate check: the practice server's version for the current user, then the cloud's
// outcome for this client and that server, set on the notifier.
class RunAccessGateRemoteSyncUseCase {
public:
    static constexpr const char* kClientChannel = "stable";
    static constexpr const char* kPlatformKey = "linux";
    static constexpr const char* kFailureLogMessage =
        "RunAccessGateRemoteSyncUseCase: erreur (retry dans 5 min)";

    RunAccessGateRemoteSyncUseCase(std::shared_ptr<IAuthRepository> authRepository,
                                   std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
                                   std::shared_ptr<IApiServerRepository> apiServerRepository,
                                   std::shared_ptr<VersionService> versionService,
                                   std::shared_ptr<IAccessGateRepository> accessGateRepository,
                                   std::shared_ptr<AccessGateNotifier> notifier,
                                   std::shared_ptr<ILogRepository> logRepository);

    // True when an outcome was received and set. Never fails: without a cloud user the outcome
    // goes back to the initial one; a server that reports no version, platform or channel, and
    // every failure, answer false and leave the outcome as it was. Failures that only mean
    // "not yet" (no user, no server address, an unknown user, refused credentials, an
    // unreachable or slow peer) pass quietly; every other one is logged.
    QCoro::Task<bool> execute();

    // Whether a failure of a check ends it without a log entry.
    static bool isQuietFailure(std::exception_ptr error);

private:
    QCoro::Task<bool> run();

    std::shared_ptr<IAuthRepository> m_authRepository;
    std::shared_ptr<GetCurrentIdUseCase> m_getCurrentIdUseCase;
    std::shared_ptr<IApiServerRepository> m_apiServerRepository;
    std::shared_ptr<VersionService> m_versionService;
    std::shared_ptr<IAccessGateRepository> m_accessGateRepository;
    std::shared_ptr<AccessGateNotifier> m_notifier;
    std::shared_ptr<ILogRepository> m_logRepository;
};

} // namespace orvanta
