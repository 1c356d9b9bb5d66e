#pragma once

#include <QString>
#include <QStringList>

namespace orvanta::testing {

// A private /24 (10.77.0.0/24) inside the test's own network namespace: one interface carrying
// 10.77.0.1/24 and 10.77.0.200/32, so that a sweep of the local networks has something to find.
// Only ever made where the namespace holds nothing but loopback; nothing leaves it.
class PrivateTestNetwork {
public:
    static constexpr const char* kOwnAddress = "10.77.0.1";
    static constexpr const char* kServerAddress = "10.77.0.200";

    // Answers false, with the reason, when the network cannot be made here.
    bool setUp(QString* skipReason);
    // Hosts without an address fail at once (unreachable route) unless silent is set, in which
    // case their packets just go nowhere and probes run into their time-outs.
    bool setRoutesSilent(bool silent);
    const QString& interfaceName() const { return m_interface; }
    bool isUp() const { return !m_interface.isEmpty(); }

    static bool run(const QString& program, const QStringList& arguments,
                    QString* output = nullptr);
    static bool ip(const QString& arguments);

private:
    QString m_interface;
};

} // namespace orvanta::testing
