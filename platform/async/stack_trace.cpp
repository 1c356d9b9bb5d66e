/*
 * Captures up to 64 return addresses, has them turned into text, then rewrites each frame's
 * mangled name; a frame that cannot be demangled keeps its raw text.
 */
#include "platform/async/stack_trace.h"

#include <QStringList>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace orvanta {

namespace {
QString demangleFrame(const char* frame)
{
    // Frames look like "module(mangled+0x12) [0xaddr]".
    const QString text = QString::fromLocal8Bit(frame);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    const qsizetype plus = text.indexOf(QLatin1Char('+'), open);
    // A frame without a symbol, such as "module(+0x12)", has the plus right after the parenthesis
    // and no name between them.
    if (open < 0 || plus < 0 || plus == open + 1) {
        return text;
    }
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) {
        return text;
    }
    // "app(_Z3foov+0x12)" becomes "app(foo()+0x12)".
    return text.left(open + 1) + QString::fromLocal8Bit(demangled.get()) + text.mid(plus);
}
} // namespace

QString currentStackTrace(int skipFrames)
{
    void* frames[64] = {};
    const int count = backtrace(frames, 64);
    // The strings lie inside the one block backtrace_symbols allocates, so only the array is
    // freed.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                         &std::free);
    if (!symbols) {
        return {};
    }
    QStringList lines;
    // The default skip of 1 leaves out this function's own frame; numbering still starts at #0.
    for (int i = skipFrames; i < count; ++i) {
        // One arg() call: a frame's text may itself hold "%1".
        lines.append(QStringLiteral("#%1      %2")
                         .arg(QString::number(i - skipFrames), demangleFrame(symbols.get()[i])));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvanta
