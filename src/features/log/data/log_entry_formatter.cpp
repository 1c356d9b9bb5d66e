/*
 * Renders a log entry as a block of box-drawn text and cuts its stack trace down to a few frames.
 * format builds the block from top to bottom and asks selectFrames for the frames; that method
 * cleans the trace's lines and tests them with isDiscardedFrame, which takes a frame apart with
 * splitFrame and qualifiedName. Error text, frames and message pass through escapeControls on
 * their way into the block. The methods share no changing state, so entries do not affect one
 * another.
 */
#include "src/features/log/data/log_entry_formatter.h"

#include "platform/async/fire_and_forget.h"

#include <QRegularExpression>

#include <array>

namespace orvanta {

namespace {

const QString bar = QStringLiteral("│ ");

// Modules of the C and C++ runtimes, Qt core and QCoro.
constexpr std::array coreModulePrefixes{
    "libc.so",  "libc-",     "ld-linux", "libm.so",    "libpthread",
    "libdl.so", "libstdc++", "libgcc_s", "libQt6Core", "libQCoro",
};

// Functions of the logger itself, of the asynchronous helpers and of the core libraries whose
// code is compiled into the calling module (templates, inline functions).
constexpr std::array discardedNamePrefixes{
    "orvanta::LogRepositoryImpl::",
    "orvanta::LogEntryFormatter::",
    "orvanta::RotatingFileOutput::",
    "orvanta::ILogRepository::",
    "orvanta::currentStackTrace",
    "orvanta::fireAndForget",
    "orvanta::reportUnhandledError",
    "orvanta::describeException",
    "orvanta::setUnhandledErrorHandler",
    "std::",
    "__gnu_cxx::",
    "__cxxabiv1::",
    "__cxa_",
    "_Unwind_",
    "__libc_",
    "QCoro::",
    "QtPrivate::",
};

// Source folders of the same components, for traces that name files.
constexpr std::array discardedPathParts{
    "src/features/log/data/",
    "platform/async/",
};

// The function name without parameters and return type: "void ns::f<int>(int)" -> "ns::f<int>".
QString qualifiedName(const QString& symbol)
{
    int depth = 0;
    qsizetype nameStart = 0;
    for (qsizetype i = 0; i < symbol.size(); ++i) {
        const QChar c = symbol.at(i);
        if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>')) {
            // A '>' without a '<' before it, as in "operator->()", leaves the depth at 0. Were it
            // to go negative, the '(' that follows would no longer end the name.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (depth == 0 && c == QLatin1Char('(')) {
            // "(anonymous namespace)" belongs to the name.
            if (symbol.mid(i).startsWith(QLatin1String("(anonymous namespace)"))) {
                // The literal has 21 characters and sizeof also counts the final NUL, giving 22.
                // Adding 20 here and 1 in the loop's own step moves past all 21, so the space
                // inside the parentheses is not taken for the end of a return type.
                i += qsizetype(sizeof("(anonymous namespace)")) - 2;
                continue;
            }
            return symbol.mid(nameStart, i - nameStart).trimmed();
        } else if (depth == 0 && c == QLatin1Char(' ')) {
            // A space outside template arguments ends a return type or qualifier, so the name
            // starts after the last such space before the parameters.
            nameStart = i + 1;
        }
    }
    return symbol.mid(nameStart).trimmed();
}

// module stays empty when a frame lacks the backtrace shape; no module prefix matches it then, and
// the name tests alone decide.
struct FrameParts {
    QString module;
    QString symbol;
};

// Splits "path/module(symbol+0x1f) [0x7f00]" into the module's file name and the symbol. Lines
// of another shape are kept whole as the symbol.
FrameParts splitFrame(const QString& frame)
{
    const qsizetype open = frame.indexOf(QLatin1Char('('));
    // The first '(' and the last ')' are paired because the symbol may hold parentheses of its
    // own: "app(ns::f(int)+0x1f) [0x7f00]" gives the module "app" and the symbol "ns::f(int)".
    const qsizetype close = frame.lastIndexOf(QLatin1Char(')'));
    const bool backtraceShape = open > 0 && close > open &&
                                !frame.left(open).contains(QLatin1Char(' ')) &&
                                frame.mid(close + 1).trimmed().startsWith(QLatin1Char('['));
    if (!backtraceShape) {
        return {QString(), frame};
    }
    FrameParts parts;
    const QString path = frame.left(open);
    parts.module = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString inner = frame.mid(open + 1, close - open - 1);
    const qsizetype offset = inner.lastIndexOf(QLatin1String("+0x"));
    // An offset at position 0 counts too: "app(+0x12) [0x7f00]" names no function and leaves an
    // empty symbol.
    if (offset >= 0) {
        inner.truncate(offset);
    }
    parts.symbol = inner;
    return parts;
}

// Splits before escaping, since escapeControls would otherwise turn the line breaks themselves
// into "\x0A". An empty text still gives one line with just the bar.
void appendBarred(QStringList& lines, const QString& text)
{
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        lines.append(bar + LogEntryFormatter::escapeControls(line));
    }
}

} // namespace

QString LogEntryFormatter::escapeControls(const QString& line)
{
    QString escaped;
    escaped.reserve(line.size());
    for (const QChar c : line) {
        const char16_t code = c.unicode();
        const bool control = (code < 0x20 && code != u'\t') || (code >= 0x7F && code <= 0x9F);
        if (!control) {
            escaped.append(c);
        } else if (code == u'\r') {
            escaped.append(QStringLiteral("\\r"));
        } else {
            // Two hexadecimal digits, padded with a zero: ESC (0x1B) becomes "\x1B" and BEL (0x07)
            // becomes "\x07". toUpper applies to the digits alone, so the "x" stays lower case.
            escaped.append(QStringLiteral("\\x") +
                           QStringLiteral("%1").arg(int(code), 2, 16, QLatin1Char('0')).toUpper());
        }
    }
    return escaped;
}

QString LogEntryFormatter::topLine()
{
    // The corner takes one column and the line the other 99, which together make frameWidth.
    return QStringLiteral("┌") + QString(frameWidth - 1, QChar(0x2500));
}

QString LogEntryFormatter::separatorLine()
{
    return QStringLiteral("├") + QString(frameWidth - 1, QChar(0x2504));
}

QString LogEntryFormatter::bottomLine()
{
    return QStringLiteral("└") + QString(frameWidth - 1, QChar(0x2500));
}

// Runs three tests in turn: source folders anywhere in the frame, then the module's file name,
// then the function name. The name prefixes work only because qualifiedName has removed the return
// type; "void std::f()" would not start with "std::" otherwise.
bool LogEntryFormatter::isDiscardedFrame(const QString& frame)
{
    for (const char* part : discardedPathParts) {
        if (frame.contains(QLatin1String(part))) {
            return true;
        }
    }
    const FrameParts parts = splitFrame(frame);
    for (const char* prefix : coreModulePrefixes) {
        if (parts.module.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    const QString name = qualifiedName(parts.symbol);
    // Compared as a whole, not as a prefix, so that a function such as "_startWorker" is kept.
    if (name == QLatin1String("_start")) {
        return true;
    }
    for (const char* prefix : discardedNamePrefixes) {
        if (name.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

QStringList LogEntryFormatter::selectFrames(const QString& stackTrace, int maxFrames)
{
    static const QRegularExpression frameNumber(QStringLiteral("^#\\d+\\s+"));
    QStringList frames;
    if (maxFrames <= 0) {
        return frames;
    }
    const QStringList lines = stackTrace.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            continue;
        }
        QString frame = line;
        // The trace's own number goes first, or "#3  std::f()" would not match the prefix "std::".
        // format numbers the kept frames again from 0, without gaps.
        frame.remove(frameNumber);
        if (frame.isEmpty() || isDiscardedFrame(frame)) {
            continue;
        }
        frames.append(frame);
        // Counted after filtering, so discarded frames do not use up the limit: with maxFrames 1,
        // the first frame that passes is the one shown.
        if (frames.size() >= maxFrames) {
            break;
        }
    }
    return frames;
}

QStringList LogEntryFormatter::format(const LogEntry& entry)
{
    QStringList lines;
    lines.append(topLine());

    const bool hasError = static_cast<bool>(entry.error);
    if (hasError) {
        appendBarred(lines, describeException(entry.error));
        lines.append(separatorLine());
    }

    // The caller's trace wins even if none of its frames survive the filter; callStack is not
    // tried as a second choice then.
    const QString& trace = entry.stackTrace.isEmpty() ? entry.callStack : entry.stackTrace;
    const QStringList frames = selectFrames(trace, hasError ? framesWithError : framesWithoutError);
    // The separator is added with the frames, so a trace without usable frames leaves no empty
    // section.
    if (!frames.isEmpty()) {
        for (qsizetype i = 0; i < frames.size(); ++i) {
            lines.append(bar + QLatin1Char('#') + QString::number(i) + QStringLiteral("   ") +
                         escapeControls(frames.at(i)));
        }
        lines.append(separatorLine());
    }

    lines.append(bar +
                 entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    lines.append(separatorLine());

    appendBarred(lines, entry.message);
    lines.append(bottomLine());
    return lines;
}

} // namespace orvanta
