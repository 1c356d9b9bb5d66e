#pragma once

#include "src/features/log/data/log_entry.h"

#include <QStringList>

namespace orvanta {

// Turns an entry into its framed block of lines:
//
//   ┌───…   (100 characters wide)
//   │ error text lines            (only with an error)
//   ├┄┄┄…
//   │ #0   frame                  (only when stack frames remain)
//   ├┄┄┄…
//   │ yyyy-MM-dd HH:mm:ss.zzz     (local time)
//   ├┄┄┄…
//   │ message lines
//   └───…
//
// The level is not written. Stack frames come from the entry's trace, or from the stack of the
// logging call when it has none (callStack); blank lines and frames of the logger itself and of the
// core libraries are dropped; 1 frame is kept without an error, 5 with one.
class LogEntryFormatter {
public:
    static constexpr int frameWidth = 100;
    static constexpr int framesWithoutError = 1;
    static constexpr int framesWithError = 5;

    static QStringList format(const LogEntry& entry);
    // The line with its control characters (NUL, CR, ESC, ...; a tab stays) written as escapes,
    // so that a log shown in a terminal cannot be made to draw anything.
    static QString escapeControls(const QString& line);

    // The frames kept from a trace's text: at most maxFrames, without their own numbers.
    static QStringList selectFrames(const QString& stackTrace, int maxFrames);
    // True for frames of the logger itself and of the core libraries.
    static bool isDiscardedFrame(const QString& frame);

    static QString topLine();
    static QString separatorLine();
    static QString bottomLine();
};

} // namespace orvanta
