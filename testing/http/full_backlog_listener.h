#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

namespace orvanta::testing {

// A loopback port where connecting never completes: a listening socket that never accepts,
// whose backlog is filled by a few connections of its own, so the kernel drops every later SYN
// and a client stays in its connect phase until its own time-out.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;

    // Port 0 picks a free one. False when the socket cannot be set up or the backlog does not fill.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // True while a fresh connection attempt to the port does not complete within waitMs.
    bool connectStalls(int waitMs = 200) const;

private:
    int m_listenFd = -1;
    QList<int> m_fillers;
    quint16 m_port = 0;
};

} // namespace orvanta::testing
