#pragma once

#include "testing/practice_server/fake_practice_server.h"

#include <QHostAddress>
#include <QString>

#include <memory>

namespace orvanta::testing {

struct PracticeSimulatorOptions {
    QHostAddress address = QHostAddress::LocalHost;
    quint16 port = FakePracticeServer::kDefaultPort;
    // Empty: everything in memory.
    QString dataDirectory;
};

// The local practice simulator: the fake practice server on loopback, where every user it meets
// for the first time gets a few sample patients with pictures drawn at start, and which stores
// uploads under the numbered names the practice's server gives them.
class PracticeSimulator {
public:
    explicit PracticeSimulator(PracticeSimulatorOptions options = {});
    ~PracticeSimulator();

    bool start();
    QString errorString() const;
    FakePracticeServer& server() { return *m_server; }
    const PracticeSimulatorOptions& options() const { return m_options; }

    // Three patients with two or three pictures each, dated over the last days.
    static void addSamplePatients(FakePracticeServer& server, const QString& userId);

private:
    PracticeSimulatorOptions m_options;
    std::unique_ptr<FakePracticeServer> m_server;
};

} // namespace orvanta::testing
