/*
 * Runs a piece of work on several threads in a forked child whose address space is capped, so that
 * running out of memory there cannot harm the calling process. The child measures its own size,
 * sets the limit, runs the copies and reports through its exit status. The parent polls for that
 * status and kills the child when the time is up.
 */
#include "testing/address_space_child.h"

#include <QFile>

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace orvanta::testing {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer reserves a huge range of address space for its shadow memory, so the limit is
// left out in such builds.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A fixed stack size makes the threads' share of the limit calculable.
constexpr std::size_t kThreadStackBytes = std::size_t(2) * 1024 * 1024;

// The process's address space now, from /proc/self/status (VmSize, in kB).
qint64 addressSpaceBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:")) {
            // "VmSize:" is 7 characters long; from "VmSize:   12345 kB" this takes 12345 and
            // returns 12345 * 1024 bytes.
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}

struct Run {
    const std::function<bool()>* work = nullptr;
    std::atomic<bool>* allTrue = nullptr;
};

// Threads write nothing but false to the shared flag, so one failing copy decides the result
// whatever the finishing order.
void* runOne(void* argument)
{
    auto* run = static_cast<Run*>(argument);
    if (!(*run->work)()) {
        run->allTrue->store(false);
    }
    return nullptr;
}

[[noreturn]] void runChild(qint64 headroomBytes, int copies, const std::function<bool()>& work)
{
    // Every thread allocates from the arenas that exist: a new one would reserve 64 MB of
    // address space that the work never uses.
    mallopt(M_ARENA_MAX, 1);
    if (!kSanitized) {
        const qint64 now = addressSpaceBytes();
        if (now < 0) {
            _exit(2);
        }
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // The stacks come on top of the headroom: 4 copies add 4 * (2 MB + 64 KB), so the work
        // itself keeps the full headroomBytes.
        limit.rlim_cur = static_cast<rlim_t>(now + headroomBytes +
                                             qint64(copies) * qint64(kThreadStackBytes + 65536));
        if (setrlimit(RLIMIT_AS, &limit) != 0) {
            _exit(2);
        }
    }
    std::atomic<bool> allTrue{true};
    // Sized before the first thread starts and not resized afterwards, so the pointers handed to
    // the threads stay valid.
    std::vector<Run> runs(static_cast<std::size_t>(copies), Run{&work, &allTrue});
    std::vector<pthread_t> threads(static_cast<std::size_t>(copies));
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    int started = 0;
    for (int index = 0; index < copies; ++index) {
        if (pthread_create(&threads[std::size_t(index)], &attributes, runOne,
                           &runs[std::size_t(index)]) != 0) {
            break;
        }
        ++started;
    }
    for (int index = 0; index < started; ++index) {
        pthread_join(threads[std::size_t(index)], nullptr);
    }
    // A thread that could not be created counts as a failure. _exit() skips the exit handlers and
    // static destructors inherited from the parent.
    _exit(started == copies && allTrue.load() ? 0 : 1);
}

} // namespace

// Returns 0 when all copies ran and returned true, 1 when one did not, 2 when the limit could not
// be set up, and -1 for a failed fork or wait, a death by signal or a timeout.
int runUnderAddressSpaceLimit(qint64 headroomBytes, int copies, const std::function<bool()>& work,
                              int timeoutMs)
{
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        runChild(headroomBytes, copies, work);
    }
    // Waits for the child without a fixed sleep: a short nap between looks, bounded in all.
    const timespec nap{0, 5 * 1000 * 1000};
    // Counts naps, not clock time: a timeoutMs of 12 gives three looks, and 0 gives none, so the
    // child is killed at once.
    for (int waitedMs = 0; waitedMs < timeoutMs; waitedMs += 5) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (ended < 0) {
            return -1;
        }
        nanosleep(&nap, nullptr);
    }
    kill(child, SIGKILL);
    int status = 0;
    // Collects the killed child so that no zombie process remains.
    waitpid(child, &status, 0);
    return -1;
}

} // namespace orvanta::testing
