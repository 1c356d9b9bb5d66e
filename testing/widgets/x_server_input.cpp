/*
 * Turns each kind of input into arguments for an xdotool process and waits for it to end. The
 * commands go through run(), which watches the process from a nested event loop, so that the
 * widgets go on handling what the X server delivers while xdotool is still sending. Time limits
 * for typing grow with the number of keys.
 */
#include "testing/widgets/x_server_input.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace orvanta::testing {

namespace {

// Generous: xdotool waits on the server, which waits on a machine that may be busy.
constexpr int kPerKeyLimitMs = 2000;
// Also how long run() waits for the process to start, apart from the time limit it is given.
constexpr int kBaseLimitMs = 20000;
constexpr int kPollMs = 10;

// Runs the event loop until condition holds or timeoutMs have passed.
bool runUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (condition() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    if (condition()) {
        return true;
    }
    poll.start();
    loop.exec();
    // Asked once more, so that a condition met just as the time ran out still counts.
    return condition();
}

} // namespace

bool XServerInput::run(const QStringList& arguments, int timeoutMs)
{
    QProcess xdotool;
    xdotool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(kBaseLimitMs)) {
        qWarning("xdotool did not start");
        return false;
    }
    const bool finished =
        runUntil([&]() { return xdotool.state() == QProcess::NotRunning; }, timeoutMs);
    if (!finished) {
        qWarning("xdotool did not finish: %s", qPrintable(arguments.join(QLatin1Char(' '))));
        xdotool.kill();
        // Waits for the killed process to be gone before the local QProcess is destroyed.
        xdotool.waitForFinished();
        return false;
    }
    // What the server delivered meanwhile reaches the widgets.
    QCoreApplication::processEvents();
    const bool done = xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
    if (!done) {
        qWarning("xdotool failed (%d): %s", xdotool.exitCode(),
                 qPrintable(arguments.join(QLatin1Char(' '))));
    }
    return done;
}

bool XServerInput::activate(QWidget* window, int timeoutMs)
{
    QWidget* topLevel = window ? window->window() : nullptr;
    if (!topLevel) {
        return false;
    }
    if (!topLevel->isActiveWindow()) {
        const QString id = QString::number(topLevel->winId());
        if (!run({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}, timeoutMs)) {
            return false;
        }
    }
    // The application learns of its activation through an event of its own, which may come after
    // xdotool has ended. This wait gets timeoutMs afresh.
    return runUntil([&]() { return topLevel->isActiveWindow(); }, timeoutMs);
}

bool XServerInput::type(const QString& text, int delayMs)
{
    // Five characters with a delay of 60 get 20000 + 5 * (60 + 2000) = 30300 ms.
    const int timeoutMs = kBaseLimitMs + int(text.size()) * (delayMs + kPerKeyLimitMs);
    // The bare -- ends the options, so that text beginning with a dash is typed and not read as
    // one.
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs),
                QStringLiteral("--"), text},
               timeoutMs);
}

bool XServerInput::keys(const QStringList& names, int delayMs)
{
    const int timeoutMs = kBaseLimitMs + int(names.size()) * (delayMs + kPerKeyLimitMs);
    QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"),
                          QString::number(delayMs), QStringLiteral("--")};
    arguments << names;
    return run(arguments, timeoutMs);
}

bool XServerInput::key(const QString& name, int times, int delayMs)
{
    QStringList names;
    for (int i = 0; i < times; ++i) {
        names << name;
    }
    return keys(names, delayMs);
}

bool XServerInput::click(QWidget* widget, std::optional<QPoint> at, bool withControl)
{
    if (!widget || !widget->isVisible()) {
        qWarning("no widget shown to click");
        return false;
    }
    // A point is taken in the widget's own coordinates and turned into a place on the screen,
    // which is what mousemove expects.
    const QPoint global = widget->mapToGlobal(at.value_or(widget->rect().center()));
    QStringList arguments;
    if (withControl) {
        arguments << QStringLiteral("keydown") << QStringLiteral("ctrl");
    }
    arguments << QStringLiteral("mousemove") << QString::number(global.x())
              << QString::number(global.y()) << QStringLiteral("click") << QStringLiteral("1");
    // Ctrl goes up in the same command line that pressed it, after the click, so the key is not
    // left held for later input.
    if (withControl) {
        arguments << QStringLiteral("keyup") << QStringLiteral("ctrl");
    }
    return run(arguments, kBaseLimitMs);
}

} // namespace orvanta::testing
