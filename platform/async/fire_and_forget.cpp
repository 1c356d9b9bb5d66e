#include "platform/async/fire_and_forget.h"

#include "platform/async/stack_trace.h"

#include <QDebug>

#include <coroutine>
#include <mutex>
#include <unordered_set>

namespace orvanta {

namespace {
UnhandledErrorHandler& handlerSlot()
{
    static UnhandledErrorHandler handler;
    return handler;
}

// The frames of the tasks started here that have not ended. A task may still wait when the
// application ends (a sign-in attempt, a reconnection's delay): it is left where it waits, and
// its frames, the signal connection it waits on and the state it shares then only point at one
// another. Listed here, they stay reachable from this process's globals, so that the leak
// checker of the sanitizer build does not report a task abandoned at exit as lost memory.
// The list itself is never freed, for the same reason: tasks may outlive static destruction.
struct RunningTasks {
    std::mutex mutex;
    std::unordered_set<void*> frames;
};

RunningTasks& runningTasks()
{
    static auto* const tasks = new RunningTasks;
    return *tasks;
}

// co_await ThisFrame{} answers the address of the awaiting coroutine's frame, without suspending.
struct ThisFrame {
    void* address = nullptr;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) noexcept
    {
        address = handle.address();
        return false;
    }
    void* await_resume() const noexcept { return address; }
};

class RunningTaskEntry {
public:
    explicit RunningTaskEntry(void* frame)
        : m_frame(frame)
    {
        const std::lock_guard<std::mutex> lock(runningTasks().mutex);
        runningTasks().frames.insert(m_frame);
    }
    ~RunningTaskEntry()
    {
        const std::lock_guard<std::mutex> lock(runningTasks().mutex);
        runningTasks().frames.erase(m_frame);
    }
    RunningTaskEntry(const RunningTaskEntry&) = delete;
    RunningTaskEntry& operator=(const RunningTaskEntry&) = delete;

private:
    void* m_frame = nullptr;
};

QCoro::Task<> guard(QCoro::Task<> task)
{
    const RunningTaskEntry entry(co_await ThisFrame{});
    try {
        co_await std::move(task);
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
}
} // namespace

int tasksStillRunning()
{
    const std::lock_guard<std::mutex> lock(runningTasks().mutex);
    return static_cast<int>(runningTasks().frames.size());
}

void setUnhandledErrorHandler(UnhandledErrorHandler handler)
{
    handlerSlot() = std::move(handler);
}

void reportUnhandledError(std::exception_ptr error)
{
    const QString stack = currentStackTrace();
    if (handlerSlot()) {
        try {
            handlerSlot()(error, stack);
            return;
        } catch (...) {
            // The handler could not log (no logger yet): no log can record it, only the console.
        }
    }
    qWarning().noquote() << "Unhandled error:" << describeException(error);
}

void fireAndForget(QCoro::Task<> task)
{
    (void)guard(std::move(task));
}

QString describeException(std::exception_ptr error)
{
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& text) {
        return text;
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace orvanta
