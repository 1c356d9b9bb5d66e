#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"

#include <QRectF>
#include <QString>

#include <vector>

namespace orvanta {

// One line of text the engine read, placed on the upright page at its full size.
struct PageLine {
    QString text;
    QRectF box;
    // The height of its capitals, on the page and in the picture the engine read it from.
    qreal capHeightPx = 0;
    qreal readCapHeightPx = 0;
    // How sure the engine is of the line, 0 to 100.
    qreal confidence = 0;
    // A row the engine did not recognise (too small, or passed over beside larger print), with no
    // text yet: a closer look reads it.
    bool unread = false;
};

// The engine reads capitals at least this high (in the picture it is given) reliably.
inline constexpr qreal kReliableCapHeightPx = 14;

int letterCount(const QString& text);

// A line with letters whose capitals are too small for the engine to read them reliably at the
// size it read them.
bool readTooSmall(const PageLine& line);

// Below this confidence, a line is the engine's guess at a texture or at print it could not make
// out (a real line it reads is at 80 and more).
inline constexpr qreal kMinNameConfidence = 50;

// A line that may be a name line, read at a size the engine reads reliably and sure enough.
bool mayBeAName(const PageLine& line);

// A line that reads as a name line: once the digits, punctuation and a civility are left out, two
// to five words of letters, not many of them tiny, 3 to 50 letters long, as the application keeps
// name lines.
bool looksLikeANameLine(const QString& text);

// How much a line looks like a name, to read the likeliest first: two to four words of letters, a
// word in capitals, a short line.
int nameLikeness(const QString& text);

// The letters of a text without their accents, and how many of them have one.
QString withoutAccents(const QString& text);
int accentedLetters(const QString& text);

// Two readings of the same letters with the accents either of them read, letter by letter
// (the engine drops accents far more often than it invents them); where both read an accent on a
// letter, the second's (the caller gives the reading the engine is surer of second: "Zoé" read
// closer at 94 for the "Zoë" it read at 80 in print 8 px high); none when their letters differ.
QString withAccentsOfBoth(const QString& first, const QString& second);

// A line's text with an i the engine read twice once: the two dots of a diaeresis over an i of
// small bold print are sometimes read as a letter of their own beside it ("Éloïise", "Éloiïse"
// for "Éloïse"). No French word holds an i beside an ï.
GLYPHWELL_EXPORT QString withDiaeresisReadOnce(const QString& text);

QString joinLines(const std::vector<PageLine>& lines);

// How sure the engine is of a reading made of these lines, each weighed by its letters.
qreal confidenceOf(const std::vector<PageLine>& lines);

// The lines in reading order: from the top of the page down.
void sortByTop(std::vector<PageLine>& lines);

} // namespace orvanta
