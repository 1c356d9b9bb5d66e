/*
 * Checks how LogEntryFormatter turns a LogEntry into framed lines: error, stack, time and message,
 * in that order, with a separator between the sections that are present. Some tests compare the
 * complete output of format(), while others call isDiscardedFrame() and selectFrames() directly to
 * pin down which stack frames survive and how they are trimmed. The expected times are local, so
 * the time zone is fixed once before the first test. The last test covers the two text forms of
 * PlainException, whose what() text also appears in a formatted entry.
 */
#include "src/core/utils/plain_exception.h"
#include "src/features/log/data/log_entry_formatter.h"

#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

using namespace orvanta;

namespace {

// The frame lines written out in full, so that a change of width or character shows.
const QString top = QStringLiteral("┌──────────────────────────────────────────────────────────────"
                                   "─────────────────────────────────────");
// Stands between two sections, never before the first or after the last: an entry with error,
// stack, time and message has three of these, and one without a stack has two.
const QString sep = QStringLiteral("├┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄"
                                   "┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄┄");
const QString bottom = QStringLiteral("└───────────────────────────────────────────────────────────"
                                      "────────────────────────────────────────");

// 2024-03-05 06:08:09.045 UTC, which is 07:08:09.045 in Paris.
QDateTime fixedTime()
{
    // The value is held in UTC while the output is local. A formatter that printed it unconverted
    // would show 06:08 where the tests expect 07:08.
    return QDateTime(QDate(2024, 3, 5), QTime(6, 8, 9, 45), QTimeZone::utc());
}

// A stack as the platform writes it: the logger's own frames and runtime frames first.
const QString callStack = QStringLiteral(
    "#0      /opt/orvanta/libApp.so(orvanta::LogRepositoryImpl::logInfo(QString const&)+0x2a) "
    "[0x7f0000000100]\n"
    "\n"
    "#1      /lib/x86_64-linux-gnu/libstdc++.so.6(+0xd1a3) [0x7f0000000200]\n"
    "#2      /opt/orvanta/libApp.so(orvanta::PatientListNotifier::refresh()+0x42) "
    "[0x7f0000001000]\n"
    "#3      /opt/orvanta/libApp.so(orvanta::PatientPage::showEvent(QShowEvent*)+0x11) "
    "[0x7f0000002000]\n");

// Eleven frames, of which five survive: #3, #5, #7, #8 and #9. The others are the capture and
// reporting functions, a QCoro template, Qt Core, a std::function handler and libc. The survivors
// are mixed with dropped frames, so cutting off a leading run would not be enough.
const QString errorStack = QStringLiteral(
    "#0      /opt/orvanta/libApp.so(orvanta::currentStackTrace(int)+0x40) [0x7f01]\n"
    "#1      /opt/orvanta/libApp.so(orvanta::reportUnhandledError(std::__exception_ptr::"
    "exception_ptr)+0x30) [0x7f02]\n"
    "#2      /opt/orvanta/libApp.so(void QCoro::detail::TaskPromiseBase::"
    "unhandled_exception()+0x10) [0x7f03]\n"
    "#3      /opt/orvanta/libApp.so(orvanta::MediaController::upload(QString)+0x99) [0x7f04]\n"
    "#4      /lib/x86_64-linux-gnu/libQt6Core.so.6(QObject::event(QEvent*)+0x1a) [0x7f05]\n"
    "#5      /lib/x86_64-linux-gnu/libQt6Widgets.so.6(QWidget::event(QEvent*)+0x1b) [0x7f06]\n"
    "#6      /opt/orvanta/libApp.so(std::_Function_handler<void (), orvanta::X>::_M_invoke("
    "std::_Any_data const&)+0x5) [0x7f07]\n"
    "#7      /opt/orvanta/Orvanta(+0x1234) [0x7f08]\n"
    "#8      /opt/orvanta/libApp.so(orvanta::(anonymous namespace)::sendNext()+0x7) [0x7f09]\n"
    "#9      /opt/orvanta/libApp.so(orvanta::MainApp::MainApp()+0x8) [0x7f0a]\n"
    "#10      /lib/x86_64-linux-gnu/libc.so.6(__libc_start_main+0x85) [0x7f0b]\n");

} // namespace

class TestLogEntryFormatter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The C library keeps the zone it has read, so tzset() must follow the change of TZ, and
        // both must come before the first conversion to local time.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    // Frame #0 belongs to the logger and #1 to libstdc++, so refresh() is the first to survive and
    // is renumbered from #2 to #0. showEvent() would survive too, but an entry without an error
    // shows a single frame.
    void anEntryWithoutErrorKeepsOneFrameOfTheCaller()
    {
        LogEntry entry;
        entry.level = LogLevel::Info;
        // The line break splits the message into two output lines, each with its own border.
        entry.message = QStringLiteral("Patient list loaded\n42 patients");
        entry.callStack = callStack;
        entry.time = fixedTime();

        const QStringList expected{
            top,
            QStringLiteral("│ #0   /opt/orvanta/libApp.so(orvanta::PatientListNotifier::refresh()"
                           "+0x42) [0x7f0000001000]"),
            sep,
            QStringLiteral("│ 2024-03-05 07:08:09.045"),
            sep,
            QStringLiteral("│ Patient list loaded"),
            QStringLiteral("│ 42 patients"),
            bottom,
        };
        QCOMPARE(LogEntryFormatter::format(entry), expected);
    }

    // The error's text opens the block, ahead of the stack, and is split at its line break like a
    // message.
    void anEntryWithAnErrorKeepsFiveFramesOfItsOwnTrace()
    {
        LogEntry entry;
        entry.level = LogLevel::Fatal;
        entry.message = QStringLiteral("Unhandled error");
        entry.error = std::make_exception_ptr(std::runtime_error("Upload failed\nstatus 500"));
        entry.stackTrace = errorStack;
        entry.callStack = callStack; // not used: the entry has its own trace
        entry.time = fixedTime();

        // Numbering restarts after the filter: the original #3, #5, #7, #8 and #9 come out as #0
        // to #4.
        const QStringList expected{
            top,
            QStringLiteral("│ Upload failed"),
            QStringLiteral("│ status 500"),
            sep,
            QStringLiteral("│ #0   /opt/orvanta/libApp.so(orvanta::MediaController::upload(QString)"
                           "+0x99) [0x7f04]"),
            QStringLiteral("│ #1   /lib/x86_64-linux-gnu/libQt6Widgets.so.6(QWidget::event(QEvent*)"
                           "+0x1b) [0x7f06]"),
            QStringLiteral("│ #2   /opt/orvanta/Orvanta(+0x1234) [0x7f08]"),
            QStringLiteral(
                "│ #3   /opt/orvanta/libApp.so(orvanta::(anonymous namespace)::sendNext()"
                "+0x7) [0x7f09]"),
            QStringLiteral(
                "│ #4   /opt/orvanta/libApp.so(orvanta::MainApp::MainApp()+0x8) [0x7f0a]"),
            sep,
            QStringLiteral("│ 2024-03-05 07:08:09.045"),
            sep,
            QStringLiteral("│ Unhandled error"),
            bottom,
        };
        QCOMPARE(LogEntryFormatter::format(entry), expected);
    }

    // Both frames lie in core libraries and are dropped. The stack section then disappears
    // together with its separator, so no empty section is left between error and time.
    void noStackSectionWhenNoFrameRemains()
    {
        LogEntry entry;
        entry.level = LogLevel::Warning;
        entry.message = QStringLiteral("Server not reachable");
        // The expected line carries the "Exception: " prefix, which shows that the error section
        // uses what() and not the bare message.
        entry.error = std::make_exception_ptr(PlainException(QStringLiteral("Timeout")));
        entry.callStack = QStringLiteral(
            "#0      /lib/x86_64-linux-gnu/libQt6Core.so.6(QTimer::timeout()+0x1) [0x1]\n\n"
            "#1      /lib/x86_64-linux-gnu/libc.so.6(+0x2d) [0x2]\n");
        entry.time = fixedTime();

        const QStringList expected{
            top,    QStringLiteral("│ Exception: Timeout"),
            sep,    QStringLiteral("│ 2024-03-05 07:08:09.045"),
            sep,    QStringLiteral("│ Server not reachable"),
            bottom,
        };
        QCOMPARE(LogEntryFormatter::format(entry), expected);
    }

    // Frames are given without their leading "#n", which selectFrames() strips. The rows expecting
    // true come first, then the near misses that must be kept.
    void framesOfTheLoggerAndTheCoreLibrariesAreDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("libc") << QStringLiteral("/lib/x86_64-linux-gnu/libc.so.6(+0x271ca) [0x1]")
                              << true;
        QTest::newRow("loader") << QStringLiteral("/lib64/ld-linux-x86-64.so.2(+0x1) [0x1]")
                                << true;
        QTest::newRow("libstdc++")
            << QStringLiteral("/lib/x86_64-linux-gnu/libstdc++.so.6(__cxa_throw+0x3b) [0x1]")
            << true;
        QTest::newRow("Qt core") << QStringLiteral(
                                        "/lib/x86_64-linux-gnu/libQt6Core.so.6(QCoreApplication::"
                                        "notifyInternal2(QObject*, QEvent*)+0x118) [0x1]")
                                 << true;
        QTest::newRow("QCoro library")
            << QStringLiteral("/lib/x86_64-linux-gnu/libQCoro6Core.so.0(+0x9a) [0x1]") << true;
        QTest::newRow("QCoro template")
            << QStringLiteral("./app(QCoro::detail::TaskFinalSuspend::await_suspend("
                              "std::__n4861::coroutine_handle<void>)+0x1) [0x1]")
            << true;
        // The symbol begins with a return type, so looking for std:: at the very start of the
        // symbol would miss this frame.
        QTest::newRow("std template with return type")
            << QStringLiteral("./app(void std::__invoke_impl<void, F&>(std::__invoke_other, F&)"
                              "+0x1) [0x1]")
            << true;
        QTest::newRow("Qt slot template")
            << QStringLiteral("./app(QtPrivate::QFunctorSlotObject<F, 0, QtPrivate::List<>, void>"
                              "::impl(int, QtPrivate::QSlotObjectBase*, QObject*, void**, bool*)"
                              "+0x2) [0x1]")
            << true;
        // The logger's own classes are dropped although they share the orvanta namespace with
        // application code that is kept.
        QTest::newRow("repository")
            << QStringLiteral("./app(orvanta::LogRepositoryImpl::logError(QString const&, "
                              "std::__exception_ptr::exception_ptr, QString const&)+0x1) [0x1]")
            << true;
        QTest::newRow("formatter")
            << QStringLiteral(
                   "./app(orvanta::LogEntryFormatter::format(orvanta::LogEntry const&)+0x1) [0x1]")
            << true;
        QTest::newRow("output") << QStringLiteral(
                                       "./app(orvanta::RotatingFileOutput::flush()+0x1) [0x1]")
                                << true;
        QTest::newRow("stack capture")
            << QStringLiteral("./app(orvanta::currentStackTrace(int)+0x1) [0x1]") << true;
        QTest::newRow("fire and forget")
            << QStringLiteral("./app(orvanta::fireAndForget(QCoro::Task<void>)+0x1) [0x1]") << true;
        // Another frame form, "function at path:line". No class name is there to recognise, so the
        // source folder has to decide.
        QTest::newRow("logger source path")
            << QStringLiteral("log() at src/features/log/data/rotating_file_output.cpp:80") << true;
        QTest::newRow("async source path")
            << QStringLiteral("guard() at platform/async/fire_and_forget.cpp:20") << true;

        // Kept, while the Qt Core row above is dropped: matching on "libQt6" alone would lose this
        // frame.
        QTest::newRow("Qt widgets")
            << QStringLiteral("/lib/x86_64-linux-gnu/libQt6Widgets.so.6(QWidget::event(QEvent*)"
                              "+0x1b) [0x1]")
            << false;
        QTest::newRow("application")
            << QStringLiteral("./app(orvanta::PatientPage::load()+0x1) [0x1]") << false;
        // Counterpart of the return-type row above: std:: appears in the return type, but the
        // function belongs to the application. The function's own name decides.
        QTest::newRow("application returning std type")
            << QStringLiteral("./app(std::vector<int> orvanta::MediaUtils::days()+0x1) [0x1]")
            << false;
        // Two traps in one symbol: the parentheses of the anonymous namespace inside the symbol's
        // own, and a function name that starts with "std" without being in that namespace.
        QTest::newRow("anonymous application function")
            << QStringLiteral("./app(orvanta::(anonymous namespace)::std_helper()+0x1) [0x1]")
            << false;
        // An offset without a symbol is kept for the program itself, while the libc row, which has
        // no symbol either, is dropped because of its library.
        QTest::newRow("no symbol") << QStringLiteral("./app(+0x1234) [0x1]") << false;
        // A frame in an unknown format is kept, so nothing is lost merely because it could not be
        // parsed.
        QTest::newRow("other format")
            << QStringLiteral("main (file:///app/main.dart:3:5)") << false;
    }
    void framesOfTheLoggerAndTheCoreLibrariesAreDropped()
    {
        QFETCH(QString, frame);
        QFETCH(bool, dropped);
        QCOMPARE(LogEntryFormatter::isDiscardedFrame(frame), dropped);
    }

    void framesLoseTheirOwnNumbersAndBlankLines()
    {
        // Covers a leading empty line, a line of spaces, a one-digit and a two-digit number with
        // different spacing, and a frame with no number at all.
        const QString trace = QStringLiteral("\n#0      ./app(a()+0x1) [0x1]\n   \n"
                                             "#12 ./app(b()+0x1) [0x2]\n./app(c()+0x1) [0x3]\n");
        QCOMPARE(LogEntryFormatter::selectFrames(trace, 5),
                 QStringList({QStringLiteral("./app(a()+0x1) [0x1]"),
                              QStringLiteral("./app(b()+0x1) [0x2]"),
                              QStringLiteral("./app(c()+0x1) [0x3]")}));
        // The limit counts kept frames and not input lines: the blank first line does not use up
        // the single place.
        QCOMPARE(LogEntryFormatter::selectFrames(trace, 1),
                 QStringList({QStringLiteral("./app(a()+0x1) [0x1]")}));
    }

    // Carriage return becomes \r, and the other control characters become \x with two upper-case
    // hex digits. A tab passes through unchanged.
    void controlCharactersAreWrittenAsEscapes()
    {
        // A typed name or a server's answer that holds NUL, CR or an escape sequence must not
        // reach a terminal that shows the log: it could erase or redraw the lines around it.
        LogEntry entry;
        entry.level = LogLevel::Error;
        entry.message = QStringLiteral("Patient \x1b[2J\x1b[1;31mDupont\rfake line\ttab") +
                        QChar(0) + QStringLiteral("end") + QChar(0x9b) + QChar(0x7f);
        // The literal is split because a hex escape takes in all hex digits that follow: in one
        // piece, the b and e of "bell" would become part of the escape.
        entry.error = std::make_exception_ptr(std::runtime_error("bad\x07" "bell"));
        entry.time = fixedTime();
        const QStringList lines = LogEntryFormatter::format(entry);
        QVERIFY(lines.contains(QStringLiteral("│ Patient \\x1B[2J\\x1B[1;31mDupont\\rfake "
                                              "line\ttab\\x00end\\x9B\\x7F")));
        QVERIFY(lines.contains(QStringLiteral("│ bad\\x07bell")));
        // Sweeps each character of each line, frame lines included. Allowed are the tab, 0x20 to
        // 0x7e and anything above 0x9f, which rules out DEL and the range 0x80 to 0x9f as well as
        // the low control codes.
        for (const QString& line : lines) {
            for (const QChar c : line) {
                QVERIFY2(c == QLatin1Char('\t') || (c.unicode() >= 0x20 && c.unicode() != 0x7f &&
                                                    (c.unicode() < 0x80 || c.unicode() > 0x9f)),
                         qPrintable(line));
            }
        }
    }

    // what() carries the "Exception: " prefix as UTF-8 bytes, while message() returns the text
    // without it.
    void plainExceptionTextForm()
    {
        const PlainException error(QStringLiteral("Le dernier fichier de log n'existe pas."));
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Exception: Le dernier fichier de log n'existe pas."));
        QCOMPARE(error.message(), QStringLiteral("Le dernier fichier de log n'existe pas."));
    }
};

QTEST_GUILESS_MAIN(TestLogEntryFormatter)
#include "tst_log_entry_formatter.moc"
