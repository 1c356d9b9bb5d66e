/*
 * Makes a loopback port on which connecting hangs, by using up the kernel's accept queue. listen()
 * binds with a backlog of 0, then connects to its own port until an attempt stays pending, and
 * m_fillers holds those descriptors open so the queue stays full. connectStalls() probes the port
 * with a throwaway socket, so it needs a successful listen() first.
 */
#include "testing/http/full_backlog_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta::testing {

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Starts a non-blocking connection; answers the socket, or -1.
int startConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    const sockaddr_in address = loopback(port);
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    // EINPROGRESS is the normal result of a non-blocking connect: the handshake is still under
    // way, and completes() waits for it.
    if (result != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the connection of fd completed within waitMs.
bool completes(int fd, int waitMs)
{
    pollfd entry{};
    entry.fd = fd;
    entry.events = POLLOUT;
    // Zero means the time ran out and a negative value that poll failed; both count as not
    // completed.
    if (::poll(&entry, 1, waitMs) <= 0) {
        return false;
    }
    // poll also wakes for a refused connection, so SO_ERROR has to tell success, 0, from failure.
    int error = 0;
    socklen_t length = sizeof(error);
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

} // namespace

FullBacklogListener::FullBacklogListener() = default;

FullBacklogListener::~FullBacklogListener()
{
    for (const int fd : m_fillers) {
        ::close(fd);
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
    }
}

bool FullBacklogListener::listen(quint16 port)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        return false;
    }
    const int reuse = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in address = loopback(port);
    if (::bind(m_listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listenFd, 0) != 0) {
        return false;
    }
    // For port 0 the kernel picked the number during bind, so it is read back here.
    socklen_t length = sizeof(address);
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Fill the accept queue until a connection no longer completes.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = startConnect(m_port);
        if (fd < 0) {
            return false;
        }
        // Stored before the test, so the destructor closes the pending descriptor too.
        m_fillers.append(fd);
        // If two attempts complete and the third is still pending after 200 ms, three fillers are
        // held and listen() succeeds.
        if (!completes(fd, 200)) {
            return true;
        }
    }
    return false;
}

QString FullBacklogListener::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool FullBacklogListener::connectStalls(int waitMs) const
{
    const int fd = startConnect(m_port);
    if (fd < 0) {
        return false;
    }
    const bool stalled = !completes(fd, waitMs);
    ::close(fd);
    return stalled;
}

} // namespace orvanta::testing
