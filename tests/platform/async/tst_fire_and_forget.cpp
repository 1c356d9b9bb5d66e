#include "platform/async/fire_and_forget.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QObject>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace orvanta;
using namespace std::chrono_literals;

// An object whose signal ends a wait.
class Relay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void finished();
};

namespace {

constexpr char kLeaveATaskWaiting[] = "leave-a-task-waiting";

// What a timed wait shares between the task and its waiter: the object whose signal ends the wait.
struct SharedWait {
    std::unique_ptr<Relay> relay = std::make_unique<Relay>();
};

// Waits for the relay it holds for an hour: its frame holds the relay, whose connection holds
// the frame.
QCoro::Task<> waitOnTheRelay(std::shared_ptr<SharedWait> shared)
{
    co_await qCoro(shared->relay.get(), &Relay::finished, std::chrono::hours(1));
}

QCoro::Task<> waitWithin(std::shared_ptr<SharedWait> shared)
{
    co_await waitOnTheRelay(std::move(shared));
}

// The child: an application that ends while two tasks still wait, one inside another, as a
// sign-in attempt does when the window is closed during it.
int leaveATaskWaiting(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    fireAndForget(waitWithin(std::make_shared<SharedWait>()));
    fireAndForget(waitOnTheRelay(std::make_shared<SharedWait>()));
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}

QCoro::Task<> endWith(Relay* relay)
{
    co_await qCoro(relay, &Relay::finished);
}

QCoro::Task<> failWith(Relay* relay)
{
    co_await qCoro(relay, &Relay::finished);
    throw std::runtime_error("failed on purpose");
}

} // namespace

class TestFireAndForget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTaskStillWaitingAtExitIsNotReportedAsLost()
    {
#if !defined(__SANITIZE_ADDRESS__)
        QSKIP("only the sanitizer build checks the memory left at exit");
#endif
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kLeaveATaskWaiting)});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForFinished(120000));
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(!errors.contains("LeakSanitizer"), errors.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void aTaskLeavesTheRunningOnesWhenItEnds()
    {
        setUnhandledErrorHandler([](std::exception_ptr, const QString&) {});
        const int before = tasksStillRunning();
        Relay ends;
        Relay fails;
        fireAndForget(endWith(&ends));
        fireAndForget(failWith(&fails));
        QCOMPARE(tasksStillRunning(), before + 2);
        Q_EMIT ends.finished();
        QTRY_COMPARE(tasksStillRunning(), before + 1);
        Q_EMIT fails.finished();
        QTRY_COMPARE(tasksStillRunning(), before);
        // A task that ends before it first waits never stays listed.
        fireAndForget([]() -> QCoro::Task<> {
            co_return;
        }());
        QCOMPARE(tasksStillRunning(), before);
        setUnhandledErrorHandler({});
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kLeaveATaskWaiting) == 0) {
        return leaveATaskWaiting(argc, argv);
    }
    QCoreApplication application(argc, argv);
    TestFireAndForget test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fire_and_forget.moc"
