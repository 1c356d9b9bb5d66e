#pragma once

#include "src/features/connectivity/domain/repositories/i_access_point_repository.h"

namespace orvanta {

// Asks the system's ping for one echo request: "ping -n -c 1 -W 2 ADDRESS", the address
// passed as one argument and only when it is a dotted IPv4 literal. Reachable when ping ends
// with 0. A ping that cannot be started, or outlives its own wait by far, answers not reachable
// and prints why to the debug console.
class AccessPointRepositoryImpl : public IAccessPointRepository {
public:
    static constexpr int kReplyWaitSeconds = 2;
    // How long the child may take in all before it is stopped.
    static constexpr int kProcessLimitMs = 10'000;

    explicit AccessPointRepositoryImpl(QString program = QStringLiteral("ping"));

    QCoro::Task<bool> isReachable(QString address) override;

    // The arguments given to ping for an address.
    static QStringList pingArguments(const QString& address);

private:
    QString m_program;
};

} // namespace orvanta
