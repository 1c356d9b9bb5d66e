/*
 * Draws synthetic pages for a text reader, plus a bright noisy picture without text. The text
 * pages start from blankPage and size their font by capital height through printFont; filler words
 * come from runningLine, which drawRunningText trims to a width. Words and grain come from hashes
 * of positions and seeds, not from a random source, so the same arguments give the same picture
 * where the same fonts are installed.
 */
#include "testing/pictures/print_pages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace orvanta::testing {

namespace {

// On the Grayscale8 pages only the grey values of these two colours remain.
const QColor kPaper(238, 236, 230);
const QColor kInk(30, 30, 34);

} // namespace

QFont printFont(PrintFace face, qreal capHeightPx)
{
    const bool serif = face == PrintFace::Serif || face == PrintFace::SerifBold;
    QFont font(serif ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"));
    font.setBold(face == PrintFace::SansBold || face == PrintFace::SerifBold);
    font.setPixelSize(100);
    // Capital height grows in step with pixel size, so one measurement at 100 px gives the scale.
    // If capitals measure 73 px there, a wish for 20 px gives 100 * 20 / 73, rounded to 27. The
    // lower bound of 1 is there because Qt refuses a pixel size of zero.
    font.setPixelSize(std::max(1, qRound(100 * capHeightPx / QFontMetricsF(font).capHeight())));
    return font;
}

namespace {

QFont fontFor(PrintFace face, qreal capHeightPx)
{
    return printFont(face, capHeightPx);
}

// Grey: a page of a hundred megapixels takes a hundred MB.
QImage blankPage(QSize size)
{
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(kPaper);
    return page;
}

std::uint32_t hashed(std::uint32_t seed, std::uint32_t x, std::uint32_t y)
{
    // Each input has its own odd multiplier, so swapping x and y changes the result; the unsigned
    // products simply wrap.
    return mixedBits(seed * 0x9E3779B9U ^ x * 0x85EBCA6BU ^ y * 0xC2B2AE35U);
}

} // namespace

QString runningLine(int line, int words)
{
    static const QStringList kWords{
        QStringLiteral("le"),
        QStringLiteral("patient"),
        QStringLiteral("présente"),
        QStringLiteral("une"),
        QStringLiteral("évolution"),
        QStringLiteral("favorable"),
        QStringLiteral("depuis"),
        QStringLiteral("la"),
        QStringLiteral("dernière"),
        QStringLiteral("séance"),
        QStringLiteral("du"),
        QStringLiteral("traitement"),
        QStringLiteral("et"),
        QStringLiteral("les"),
        QStringLiteral("photographies"),
        QStringLiteral("montrent"),
        QStringLiteral("cicatrisation"),
        QStringLiteral("nette"),
        QStringLiteral("sans"),
        QStringLiteral("complication"),
        QStringLiteral("à"),
        QStringLiteral("revoir"),
        QStringLiteral("dans"),
        QStringLiteral("trois"),
        QStringLiteral("semaines"),
        QStringLiteral("avec"),
        QStringLiteral("contrôle"),
        QStringLiteral("Docteur"),
        QStringLiteral("cabinet"),
        QStringLiteral("rendez-vous"),
        QStringLiteral("2024"),
        QStringLiteral("n°"),
        QStringLiteral("Lyon"),
    };
    // Each word depends on the line and its own position, not on how many words are asked for. A
    // shorter call therefore returns the beginning of a longer one, which drawRunningText relies
    // on when it trims a line.
    QStringList picked;
    for (int word = 0; word < words; ++word) {
        picked.append(kWords.at(static_cast<qsizetype>(
            hashed(7U, static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(word)) %
            static_cast<std::uint32_t>(kWords.size()))));
    }
    return picked.join(QLatin1Char(' '));
}

namespace {

// Lines of running text from `top` down, each as wide as `widthPx` allows, `count` of them at
// most; answers where the next line would go.
qreal drawRunningText(QPainter& painter, const QFont& font, qreal left, qreal top, qreal widthPx,
                      int count, int firstLine)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal pitch = metrics.capHeight() * 1.6;
    qreal baseline = top + metrics.ascent();
    for (int line = 0; line < count; ++line) {
        int words = 40;
        QString text = runningLine(firstLine + line, words);
        // Drops words from the end until the line fits. The last word is drawn even if it is wider
        // than the space.
        while (words > 1 && metrics.horizontalAdvance(text) > widthPx) {
            text = runningLine(firstLine + line, --words);
        }
        painter.drawText(QPointF(left, baseline), text);
        baseline += pitch;
    }
    // Turns the next baseline back into a top edge, the same measure as `top`.
    return baseline - metrics.ascent();
}

} // namespace

std::uint32_t mixedBits(std::uint32_t value)
{
    // Every step can be undone, so different inputs never share a result; zero stays zero.
    value ^= value >> 16;
    value *= 0x7FEB352DU;
    value ^= value >> 15;
    value *= 0x846CA68BU;
    value ^= value >> 16;
    return value;
}

QImage renderNamePage(const QString& text, qreal capHeightPx, QSize size, PrintFace face)
{
    QImage page = blankPage(size);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(fontFor(face, capHeightPx));
    painter.setPen(kInk);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return page;
}

QImage renderDensePage(qreal capHeightPx, QSize size)
{
    QImage page = blankPage(size);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kInk);
    const QFont font = fontFor(PrintFace::Serif, capHeightPx);
    const qreal margin = capHeightPx * 3;
    const qreal pitch = QFontMetricsF(font).capHeight() * 1.6;
    // Uses the line pitch of drawRunningText, and the two must stay equal for the page to fill.
    // With capitals of 20 px, a height of 1000 leaves 880 between the margins; at a pitch of 32
    // that makes 27 lines.
    const int lines = std::max(1, static_cast<int>((size.height() - 2 * margin) / pitch));
    drawRunningText(painter, font, margin, margin, size.width() - 2 * margin, lines, 0);
    return page;
}

QImage renderLetter(const QString& nameLine, qreal nameCapHeightPx, int bodyLines,
                    qreal bodyCapHeightPx, QSize size)
{
    QImage page = blankPage(size);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kInk);
    const QFont nameFont = fontFor(PrintFace::Sans, nameCapHeightPx);
    const qreal margin = size.width() / 12.0;
    painter.setFont(nameFont);
    const QFontMetricsF nameMetrics(nameFont);
    painter.drawText(QPointF(margin, margin + nameMetrics.ascent()), nameLine);
    const qreal bodyTop = margin + nameMetrics.height() + nameCapHeightPx * 2;
    drawRunningText(painter, fontFor(PrintFace::Serif, bodyCapHeightPx), margin, bodyTop,
                    size.width() - 2 * margin, bodyLines, 100);
    return page;
}

QImage renderScatteredWords(int columns, int rows, qreal capHeightPx, QSize size)
{
    QImage page = blankPage(size);
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(kInk);
    painter.setFont(fontFor(PrintFace::Sans, capHeightPx));
    const qreal cellWidth = qreal(size.width()) / columns;
    const qreal cellHeight = qreal(size.height()) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int cell = row * columns + column;
            // Even cells get one word and odd cells two; the cell number also serves as the line
            // number, which varies the words.
            const QString word = runningLine(cell, 1 + cell % 2);
            painter.drawText(QRectF(column * cellWidth, row * cellHeight, cellWidth, cellHeight),
                             Qt::AlignCenter, word);
        }
    }
    return page;
}

QImage renderBrightNoise(QSize size, unsigned seed)
{
    QImage page(size, QImage::Format_RGB32);
    const qreal centreX = size.width() / 2.0;
    const qreal centreY = size.height() / 2.0;
    for (int y = 0; y < size.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const qreal dx = (x - centreX) / centreX;
            const qreal dy = (y - centreY) / centreY;
            // Falls from 225 in the centre to about 165 in the corners, where both squares reach
            // 1. Grain then adds -30 to 30, so tones run from about 135 to 255.
            const int light = qRound(225 - 30 * (dx * dx + dy * dy));
            const int grain = static_cast<int>(
                hashed(seed, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 61U);
            const int tone = std::clamp(light + grain - 30, 0, 255);
            pixels[x] = qRgb(tone, tone, std::clamp(tone - 8, 0, 255));
        }
    }
    return page;
}

} // namespace orvanta::testing
