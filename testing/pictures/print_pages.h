#pragma once

#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

namespace orvanta::testing {

// The typefaces pages are printed in.
enum class PrintFace { Sans, SansBold, Serif, SerifBold };

// The face's font, sized so that its capitals are `capHeightPx` high.
QFont printFont(PrintFace face, qreal capHeightPx);

// Running French text of `words` words, the same for the same line number.
QString runningLine(int line, int words);

// Pages that photographed paper shows a text reader, drawn dark on light: each kind is one that
// users bring in (name pages in any print and face, letters, forms, pages full of text) or one
// that costs a reader the most.

// A value whose bits all depend on every bit of `value`: the source of the pages' seeded
// variety.
std::uint32_t mixedBits(std::uint32_t value);

// `text` (lines separated by line feeds) in the middle of a light page, its capitals
// `capHeightPx` high.
QImage renderNamePage(const QString& text, qreal capHeightPx, QSize size,
                      PrintFace face = PrintFace::Sans);

// The whole page covered in lines of running French text whose capitals are `capHeightPx`
// high, one line every 1.6 capitals.
QImage renderDensePage(qreal capHeightPx, QSize size);

// A letter: `nameLine` at the top, its capitals `nameCapHeightPx` high, above `bodyLines`
// lines of running text in smaller print (capitals `bodyCapHeightPx`).
QImage renderLetter(const QString& nameLine, qreal nameCapHeightPx, int bodyLines,
                    qreal bodyCapHeightPx, QSize size);

// Short words (one or two each) scattered on a grid of `columns` x `rows` cells, their capitals
// `capHeightPx` high: a form, a chart or a label sheet.
QImage renderScatteredWords(int columns, int rows, qreal capHeightPx, QSize size);

// A bright photograph with no text: a light, unevenly lit surface and heavy sensor grain.
QImage renderBrightNoise(QSize size, unsigned seed = 1);

} // namespace orvanta::testing
