#pragma once

#include <QSet>
#include <QString>

namespace orvanta {

// The longest file name most file systems take.
inline constexpr int kMaxFileNameBytes = 255;

// One file name, safe to write in a folder, made from outside text (a picture's name from the
// server, a patient's name, a gateway's log file name): folder separators and the characters
// other systems reserve (\ : * ? " < > |) become "_", and so do control characters (newline
// and tab included); surrounding blanks, leading dots and trailing dots go; a name Windows
// reserves (CON, NUL, COM1...) gets a leading "_"; the name is cut between two characters to
// at most 255 bytes in UTF-8, its extension kept. Nothing left: the fallback.
QString cleanFileName(const QString& name, const QString& fallback = QStringLiteral("image"));

// A clean name with " (number)" before its extension, still within 255 bytes.
QString numberedFileName(const QString& cleanName, int number);

// The clean name when nothing of that name is in the folder nor among taken (names in lower
// case), else the first of " (1)", " (2)"... before its extension that is free: a file already
// there is never replaced.
QString freeFileNameIn(const QString& folderPath, const QString& cleanName,
                       const QSet<QString>& takenLowerCase = {});

} // namespace orvanta
