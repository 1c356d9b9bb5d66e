#pragma once

#include "src/core/utils/repeated_failure.h"
#include "src/features/connectivity/domain/repositories/i_access_point_repository.h"

#include <memory>

namespace orvanta {

// Asks the system's ping for one echo request: "ping -n -c 1 -W 2 ADDRESS", the address
// passed as one argument and only when it is a dotted IPv4 literal. Reachable when ping ends
// with 0. A ping that cannot be started, or outlives its own wait by far, answers not reachable
// and prints why to the debug console: once when it starts failing so, and once when a ping
// runs again, with the number of checks in between.
class AccessPointRepositoryImpl : public IAccessPointRepository {
public:
    static constexpr int kReplyWaitSeconds = 2;
    // How long the child may take in all before it is stopped.
    static constexpr int kProcessLimitMs = 10'000;

    explicit AccessPointRepositoryImpl(QString program = QStringLiteral("ping"));

    QCoro::Task<bool> isReachable(QString address,
                                  std::shared_ptr<LoopStop> stop = nullptr) override;

    // The arguments given to ping for an address.
    static QStringList pingArguments(const QString& address);

private:
    QString m_program;
    // Shared with the checks under way, which may outlive the repository at exit.
    std::shared_ptr<RepeatedFailure> m_failure = std::make_shared<RepeatedFailure>();
};

} // namespace orvanta
