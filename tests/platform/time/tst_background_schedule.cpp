/*
 * Drives a BackgroundSchedule with a virtual clock and scripted runs, so hours of timing are
 * checked without waiting. The schedule calls scriptedRun(), which counts the call and answers,
 * throws or waits as the RunScript says; the test then reads the call count and the time of the
 * pending run. Two things start a run: the clock reaching the pending time, and the application
 * becoming active, which the tests imitate by emitting Qt's signal. Clock and script are made anew
 * for each test, and the mode has to be set before the run it is meant for.
 */
#include "platform/time/background_schedule.h"

#include "platform/async/fire_and_forget.h"
#include "platform/time/clock.h"

#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace orvanta;

namespace {

// Typed as qint64 so that products and sums compare directly with the schedule's times.
constexpr qint64 kSecondMs = 1000;
constexpr qint64 kMinuteMs = 60 * kSecondMs;
constexpr qint64 kHourMs = 60 * kMinuteMs;

// Answers the runs of a schedule: at once with a scripted answer, or when the test says so.
class RunScript : public QObject {
    Q_OBJECT
public:
    // The first three end a run at once; Wait suspends it until answer() is called.
    enum class Mode { Done, NotDone, Throws, Wait };
    Mode mode = Mode::NotDone;
    // Raised when a run begins, so runs that throw or are still waiting count too.
    int calls = 0;

    // The waiting runs resume from the event loop.
    void answer(bool done)
    {
        // One signal reaches all the runs that are waiting.
        Q_EMIT answered(done);
        // Two passes, so that work queued by the coroutines resumed in the first one is handled
        // before the test goes on.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

Q_SIGNALS:
    void answered(bool done);
};

// The pointer is taken by value and so lives in the coroutine's frame. As a QPointer it turns null
// when the script is deleted, where a raw pointer would dangle.
QCoro::Task<bool> scriptedRun(QPointer<RunScript> script)
{
    if (!script) {
        co_return false;
    }
    ++script->calls;
    switch (script->mode) {
    case RunScript::Mode::Done:
        co_return true;
    case RunScript::Mode::NotDone:
        co_return false;
    case RunScript::Mode::Throws:
        // Thrown inside a coroutine, the exception is kept in the task and comes out where the
        // schedule awaits it.
        throw std::runtime_error("the run broke");
    case RunScript::Mode::Wait:
        break;
    }
    // The script is not touched after this suspension, because it may be gone when the run
    // resumes.
    const bool done = co_await qCoro(script.data(), &RunScript::answered);
    co_return done;
}

} // namespace

class TestBackgroundSchedule : public QObject {
    Q_OBJECT

private:
    // Shared because both the test and the schedule use it: the test advances the time the
    // schedule waits on.
    std::shared_ptr<VirtualClock> m_clock;
    std::unique_ptr<RunScript> m_script;
    std::unique_ptr<BackgroundSchedule> m_schedule;
    // Texts of the errors that reached the unhandled error handler, emptied before each test.
    QStringList m_unhandled;

    void startSchedule()
    {
        // The callback holds a guarded pointer, so it does not own the script or keep it alive.
        QPointer<RunScript> script = m_script.get();
        m_schedule = std::make_unique<BackgroundSchedule>(
            [script]() { return scriptedRun(script); }, m_clock);
        m_schedule->start();
    }

    // Needs a started schedule, whose start time is the zero of the table of foreground moments.
    qint64 sinceStartMs() const { return m_clock->nowMs() - m_schedule->startMs(); }

    void foreground() { Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive); }

private Q_SLOTS:
    void initTestCase()
    {
        // The handler is installed once for all the tests, which is why the list it fills is a
        // member that init() clears.
        setUnhandledErrorHandler([this](std::exception_ptr error, const QString&) {
            m_unhandled.append(describeException(error));
        });
    }

    void init()
    {
        m_clock = std::make_shared<VirtualClock>();
        m_script = std::make_unique<RunScript>();
        m_unhandled.clear();
    }

    void cleanup()
    {
        // The schedule goes first, while the script and the clock it uses still exist.
        m_schedule.reset();
        m_script.reset();
        m_clock.reset();
    }

    void theDefaultsAreTheApplicationsTiming()
    {
        // A default-constructed Timing is what the other tests run with, so their expected times
        // rest on these values.
        const BackgroundSchedule::Timing timing;
        QCOMPARE(timing.firstRunDelayMs, 30 * kSecondMs);
        QCOMPARE(timing.doneRunDelayMs, 4 * kHourMs);
        QCOMPARE(timing.notDoneRunDelayMs, 5 * kMinuteMs);
        QCOMPARE(timing.foregroundMinSinceStartMs, 30 * kSecondMs);
        QCOMPARE(timing.foregroundMinSinceDoneMs, 4 * kHourMs);
    }

    void theFirstRunComes30SecondsAfterStart()
    {
        startSchedule();
        QCOMPARE(m_schedule->pendingRunAtMs(), m_schedule->startMs() + 30 * kSecondMs);
        // Stopping 1 ms short and then taking the last step pins the run to its exact moment; the
        // tests below repeat this pattern.
        m_clock->advanceMs(30 * kSecondMs - 1);
        QCOMPARE(m_script->calls, 0);
        m_clock->advanceMs(1);
        QCOMPARE(m_script->calls, 1);
    }

    void theNextRunDependsOnWhetherTheRunCounted_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("nextDelayMs");
        QTest::addColumn<bool>("done");
        // The mode travels as an int, which needs no metatype for the enum, and is cast back in
        // the test.
        QTest::newRow("done: 4 h") << int(RunScript::Mode::Done) << 4 * kHourMs << true;
        QTest::newRow("not done: 5 min") << int(RunScript::Mode::NotDone) << 5 * kMinuteMs << false;
        QTest::newRow("failed: 5 min") << int(RunScript::Mode::Throws) << 5 * kMinuteMs << false;
    }

    void theNextRunDependsOnWhetherTheRunCounted()
    {
        QFETCH(int, mode);
        QFETCH(qint64, nextDelayMs);
        QFETCH(bool, done);
        m_script->mode = static_cast<RunScript::Mode>(mode);
        startSchedule();

        m_clock->advanceMs(30 * kSecondMs);
        QCOMPARE(m_script->calls, 1);
        // These runs answer without the clock moving, so the start and the end of the run are the
        // same moment here.
        QCOMPARE(m_schedule->pendingRunAtMs(), m_clock->nowMs() + nextDelayMs);
        // A run that returns false or throws leaves no done time, which matters later for the
        // foreground rule.
        QCOMPARE(m_schedule->lastDoneMs().has_value(), done);
        if (mode == int(RunScript::Mode::Throws)) {
            // The schedule goes on, and the failure reaches the unhandled error handler.
            QCOMPARE(m_unhandled.size(), 1);
            QVERIFY(m_unhandled.first().contains(QStringLiteral("the run broke")));
        }

        m_clock->advanceMs(nextDelayMs - 1);
        QCOMPARE(m_script->calls, 1);
        m_clock->advanceMs(1);
        QCOMPARE(m_script->calls, 2);
    }

    void aScheduleThatNeverCountsRepeatsEveryFiveMinutes()
    {
        startSchedule();
        // A single advance passes several due times: runs come at 0:30, 5:30, 10:30 and 15:30,
        // which makes four.
        m_clock->advanceMs(30 * kSecondMs + 3 * 5 * kMinuteMs);
        QCOMPARE(m_script->calls, 4);
        QVERIFY(!m_schedule->lastDoneMs());
    }

    void theTimerIsArmedFromTheRunsEnd()
    {
        m_script->mode = RunScript::Mode::Wait;
        startSchedule();
        m_clock->advanceMs(30 * kSecondMs);
        QCOMPARE(m_script->calls, 1);
        // Nothing is pending while the run waits, so a slow run is not overtaken by the timer.
        QVERIFY(!m_schedule->pendingRunAtMs());
        // The answer takes 2 minutes; the next run is 4 h after it.
        m_clock->advanceMs(2 * kMinuteMs);
        // Answered at 2:30 after the start, so the next run is due at 4 h 2 min 30 s. Counting
        // from the start of the run would give 4 h 30 s.
        m_script->answer(true);
        QCOMPARE(m_schedule->lastDoneMs(), m_clock->nowMs());
        QCOMPARE(m_schedule->pendingRunAtMs(), m_clock->nowMs() + 4 * kHourMs);
    }

    void returningToTheForeground_data()
    {
        QTest::addColumn<int>("firstRunMode");      // the answer of the run at 30 s, -1: none yet
        QTest::addColumn<int>("laterRunsMode");     // the answer of the timed runs after it
        QTest::addColumn<qint64>("foregroundAtMs"); // since start
        QTest::addColumn<bool>("runsAtOnce");

        const int none = -1;
        const int done = int(RunScript::Mode::Done);
        const int notDone = int(RunScript::Mode::NotDone);
        QTest::newRow("10 s after start") << none << none << 10 * kSecondMs << false;
        QTest::newRow("just under 30 s after start") << none << none << 30 * kSecondMs - 1 << false;
        // The run at 30 s did not count, so there is no done time to hold this one back, although
        // the next timed run is due only at 5:30.
        QTest::newRow("40 s after start, before any done run")
            << notDone << notDone << 40 * kSecondMs << true;
        QTest::newRow("after runs that did not count") << notDone << notDone << 2 * kHourMs << true;
        QTest::newRow("1 h after a done run")
            << done << notDone << 30 * kSecondMs + kHourMs << false;
        // The timed run is due at 30 s + 4 h, so 1 ms earlier neither the timer nor the foreground
        // may start one.
        QTest::newRow("just under 4 h after a done run")
            << done << notDone << 30 * kSecondMs + 4 * kHourMs - 1 << false;
        // The timed runs from 4 h on do not count, so the last done run stays the one at 30 s, and
        // 5 h exceeds the 4 h required.
        QTest::newRow("5 h after a done run")
            << done << notDone << 30 * kSecondMs + 5 * kHourMs << true;
    }

    void returningToTheForeground()
    {
        QFETCH(int, firstRunMode);
        QFETCH(int, laterRunsMode);
        QFETCH(qint64, foregroundAtMs);
        QFETCH(bool, runsAtOnce);

        startSchedule();
        // A negative mode means that the foreground comes before the first run, so there is
        // nothing to script.
        if (firstRunMode >= 0) {
            m_script->mode = static_cast<RunScript::Mode>(firstRunMode);
            m_clock->advanceMs(30 * kSecondMs);
            QCOMPARE(m_script->calls, 1);
            m_script->mode = static_cast<RunScript::Mode>(laterRunsMode);
        }
        // Advances by what is left: in the 40 s row the clock already stands at 30 s, so it moves
        // 10 s more.
        m_clock->advanceMs(foregroundAtMs - sinceStartMs());
        QCOMPARE(sinceStartMs(), foregroundAtMs);
        // Taken after all the timed runs so far, so a later difference comes from the foreground
        // alone.
        const int callsAtForeground = m_script->calls;
        const std::optional<qint64> pendingBefore = m_schedule->pendingRunAtMs();
        // From here on a run counts as done, which gives the 4 h delay checked at the end.
        m_script->mode = RunScript::Mode::Done;

        // No other lifecycle change does anything.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationSuspended);
        QCOMPARE(m_script->calls, callsAtForeground);

        foreground();
        if (!runsAtOnce) {
            QCOMPARE(m_script->calls, callsAtForeground);
            // A refused return must leave the waiting timer as it was, neither cancelled nor
            // moved.
            QCOMPARE(m_schedule->pendingRunAtMs(), pendingBefore);
            return;
        }
        // The run counted as done: the timer is re-armed from its answer, for 4 h, and the
        // timer that was pending is gone.
        QCOMPARE(m_script->calls, callsAtForeground + 1);
        QCOMPARE(m_schedule->lastDoneMs(), m_clock->nowMs());
        QCOMPARE(m_schedule->pendingRunAtMs(), m_clock->nowMs() + 4 * kHourMs);
        // In the rows where the earlier run did not count, the old timer was at most 5 min away;
        // had it survived, it would have added a call during these hours.
        m_clock->advanceMs(4 * kHourMs - 1);
        QCOMPARE(m_script->calls, callsAtForeground + 1);
        m_clock->advanceMs(1);
        QCOMPARE(m_script->calls, callsAtForeground + 2);
    }

    void overlappingRunsLeaveExactlyOneTimer()
    {
        m_script->mode = RunScript::Mode::Wait;
        startSchedule();
        m_clock->advanceMs(30 * kSecondMs); // the timed run starts and waits
        m_clock->advanceMs(10 * kSecondMs);
        // 40 s after the start and with no done run yet, the foreground rule lets this run through
        // even though another is in flight.
        foreground(); // a second run starts while the first waits
        QCOMPARE(m_script->calls, 2);
        QCOMPARE(m_schedule->runsInFlight(), 2);

        // Both get their answer (one signal answers both): each re-arms, the later wins.
        m_script->answer(false);
        QCOMPARE(m_schedule->runsInFlight(), 0);
        // Both runs ended at the same virtual moment, so whichever re-armed last gives the same
        // time.
        QCOMPARE(m_schedule->pendingRunAtMs(), m_clock->nowMs() + 5 * kMinuteMs);
        // The next run must answer by itself, or it would wait and arm no timer for the last
        // check.
        m_script->mode = RunScript::Mode::NotDone;
        m_clock->advanceMs(5 * kMinuteMs);
        // Two timers left behind would have made two calls here, four in all.
        QCOMPARE(m_script->calls, 3);
        m_clock->advanceMs(5 * kMinuteMs - 1);
        QCOMPARE(m_script->calls, 3);
    }

    void aRemovedScheduleRunsNoMore()
    {
        m_script->mode = RunScript::Mode::Done;
        startSchedule();
        // The one sleeper is the wait for the first run.
        QCOMPARE(m_clock->sleeperCount(), 1);
        m_schedule.reset();
        // Its wait ends with it, without the clock moving: nothing stays suspended.
        QCOMPARE(m_clock->sleeperCount(), 0);
        // An hour is well past the 30 s at which the first run was due.
        m_clock->advanceMs(kHourMs);
        QCOMPARE(m_script->calls, 0);
        // The application object outlives the schedule, so its signal must no longer lead to a
        // run.
        foreground();
        QCOMPARE(m_script->calls, 0);
    }

    void aScheduleRemovedDuringARunEndsQuietly()
    {
        m_script->mode = RunScript::Mode::Wait;
        startSchedule();
        m_clock->advanceMs(30 * kSecondMs);
        QCOMPARE(m_script->calls, 1);
        // The run is still suspended at this point. The script stays alive, so the answer below
        // resumes it with its schedule gone.
        m_schedule.reset();
        m_script->answer(true);
        // Five hours exceed both the 5 min and the 4 h delay, so a timer armed by the late answer
        // would show up as a second call.
        m_clock->advanceMs(5 * kHourMs);
        QCOMPARE(m_script->calls, 1);
        QVERIFY(m_unhandled.isEmpty());
    }
};

// A GUI application is needed here, as foreground() emits its signal through qGuiApp.
QTEST_MAIN(TestBackgroundSchedule)
#include "tst_background_schedule.moc"
