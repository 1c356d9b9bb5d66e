#pragma once

#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "testing/practice_server/fake_practice_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTest>
#include <QThread>

#include <functional>

namespace orvanta::testing {

// The practice server on a thread of its own and on another loopback address, as a remote
// server is: its writes do not wait for this thread's reads, so what it sends while this thread
// is busy piles up in the kernel.
class RemotePracticeServer {
public:
    static inline const QString kAddress = QStringLiteral("127.0.0.2");

    RemotePracticeServer()
        : m_server(new FakePracticeServer())
    {
        m_thread.start();
        m_server->moveToThread(&m_thread);
        run([this]() {
            m_listening =
                m_server->listen(QHostAddress(kAddress), FakePracticeServer::kDefaultPort);
        });
    }
    ~RemotePracticeServer()
    {
        run([this]() { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    RemotePracticeServer(const RemotePracticeServer&) = delete;
    RemotePracticeServer& operator=(const RemotePracticeServer&) = delete;

    bool isListening() const { return m_listening; }
    // Runs work on the server's thread and waits for it.
    void run(const std::function<void()>& work)
    {
        QMetaObject::invokeMethod(m_server, work, Qt::BlockingQueuedConnection);
    }
    // Hands work to the server's thread without waiting.
    void post(std::function<void()> work) { QMetaObject::invokeMethod(m_server, std::move(work)); }
    int webSocketCount(const QString& userId)
    {
        int count = 0;
        run([&]() { count = m_server->webSocketCount(userId); });
        return count;
    }
    // Only on the server's thread (inside run or post).
    FakePracticeServer& server() { return *m_server; }

private:
    QThread m_thread;
    FakePracticeServer* m_server = nullptr;
    bool m_listening = false;
};
// Points the locator's channel at the remote server and opens it for the user: whether the
// server then holds the user's socket.
inline bool openChannelToRemote(RemotePracticeServer& remote, const QString& userId)
{
    sl().get<ApiServerConfig>()->setServerIp(RemotePracticeServer::kAddress);
    const auto service = sl().get<ApiServerWebSocketService>();
    orvanta::waitFor(service->connect());
    return service->hasOpenChannel() &&
           QTest::qWaitFor([&]() { return remote.webSocketCount(userId) == 1; });
}

} // namespace orvanta::testing
