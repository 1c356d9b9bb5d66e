/*
 * Paints synthetic photographs of pages that bear a name and encodes them as JPEG or PNG bytes.
 * cameraPageCorpus() lists the pages, and photographCameraPage() turns one of them into a file.
 * One Draws sequence, started from the page's seed, settles the camera first and the layout after
 * it, so an added, removed or moved draw changes what follows on that page. The painted tones then
 * pass through photographed(), which adds light, blur, tint and grain, and are encoded last,
 * turned and tagged when the page has an orientation other than 1.
 */
#include "testing/pictures/camera_pages.h"

#include "testing/pictures/jpeg_coding.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace orvanta::testing {

namespace {

// Numbers drawn from a seed (splitmix64): the same seed draws the same numbers everywhere.
class Draws {
public:
    explicit Draws(std::uint32_t seed)
        : m_state(std::uint64_t(seed) * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL)
    {}

    // The top 53 bits of a draw fit a double exactly, so the answer runs from 0 to just under 1
    // and never reaches 1. chance(1.0) therefore always holds and chance(0.0) never does.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    // Spread evenly over the ratios: as many pages between 1/40 and 1/80 as between 1/80
    // and 1/160.
    double spread(double low, double high)
    {
        // Both bounds must be above 0 for their logarithms. The halfway draw gives the geometric
        // mean: between 30 and 120 it is 60, not 75.
        return std::exp(between(std::log(low), std::log(high)));
    }
    // Answers 0 to count - 1. The count must be positive: 0 would divide by zero, and a negative
    // one would turn into a huge unsigned number.
    int below(int count) { return static_cast<int>(next() % static_cast<std::uint64_t>(count)); }
    bool chance(double probability) { return unit() < probability; }
    template <typename T> const T& pick(const QList<T>& list)
    {
        // The answer refers into the list, so the list must outlive it, and an empty list would
        // end in below(0).
        return list.at(below(static_cast<int>(list.size())));
    }

private:
    std::uint64_t next()
    {
        // The state moves on by one fixed step and only a copy of it is scrambled, so one call is
        // one step of the sequence. The unsigned arithmetic is meant to wrap.
        std::uint64_t value = (m_state += 0x9E3779B97F4A7C15ULL);
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ULL;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBULL;
        return value ^ (value >> 31);
    }

    std::uint64_t m_state = 0;
};

std::uint32_t mixed(std::uint32_t value)
{
    return mixedBits(value);
}

std::uint32_t stableHash(const QString& text)
{
    // FNV-1a over the UTF-16 units of the text, mixed once more at the end. Qt does not promise
    // the same qHash() values from one version to the next, while these must hold: they seed the
    // pages, and a changed hash would repaint each page seeded from its file name.
    std::uint32_t hash = 2166136261U;
    for (const QChar character : text) {
        hash = (hash ^ character.unicode()) * 16777619U;
    }
    return mixed(hash);
}

PrintFace boldOf(PrintFace face)
{
    return face == PrintFace::Serif || face == PrintFace::SerifBold ? PrintFace::SerifBold
                                                                    : PrintFace::SansBold;
}

PrintFace regularOf(PrintFace face)
{
    return face == PrintFace::Serif || face == PrintFace::SerifBold ? PrintFace::Serif
                                                                    : PrintFace::Sans;
}

// How the camera saw the page, drawn from its seed.
struct Camera {
    // Goes to QPainter::rotate(), so a positive tilt turns the sheet clockwise.
    double tiltDegrees = 0;
    int paperTone = 240;
    int inkTone = 30;
    int deskTone = 90;
    // Must not exceed 2: photographed() keeps the rows under its filter in an array of 5, which is
    // 2 * 2 + 1.
    int blurRadiusPx = 1;
    // The share of light lost at the middle of an edge. A corner is as far out in both directions
    // and loses it twice.
    double vignetting = 0.15;
    double lightSlope = 0.05;
    // In radians: at 0 the light grows towards the right edge, at a quarter turn towards the foot.
    double lightAngle = 0;
    // The grain in grey levels to either side: 5 moves a pixel's luma by at most 5 up or down.
    double grainLevels = 5;
    // Red has no factor of its own, so green and blue below 1 make the paper look warm: a tone of
    // 240 becomes about 240, 236 and 226.
    double greenTint = 0.985;
    double blueTint = 0.94;
    int quality = 90;
    bool progressive = false;
    // The light's strength: below 1 in a dim room.
    double brightness = 1.0;
};

Camera cameraFor(Draws& draws)
{
    // Takes thirteen draws for every page, in this order, before a kind's own settings replace
    // some of the fields. The brightness is not drawn here and stays 1.
    Camera camera;
    camera.tiltDegrees = draws.between(-3.0, 3.0);
    // The ranges of the three tones do not meet: ink is 18 to 43, the desk 55 to 124 and the paper
    // 232 to 247, so ink stays darker than the desk and the desk darker than the paper.
    camera.paperTone = 232 + draws.below(16);
    camera.inkTone = 18 + draws.below(26);
    camera.deskTone = 55 + draws.below(70);
    camera.blurRadiusPx = draws.chance(0.3) ? 2 : 1;
    camera.vignetting = draws.between(0.06, 0.24);
    camera.lightSlope = draws.between(0.0, 0.14);
    camera.lightAngle = draws.between(0.0, 6.2832);
    camera.grainLevels = draws.between(3.0, 8.0);
    camera.greenTint = draws.between(0.97, 0.995);
    camera.blueTint = draws.between(0.9, 0.975);
    // From 80 to 98.
    camera.quality = 80 + draws.below(19);
    camera.progressive = draws.chance(1.0 / 3.0);
    return camera;
}

// The frame being painted: the painter's origin is the frame's centre, turned by the tilt, so a
// sheet drawn around the origin lies a little turned on the desk.
struct Shot {
    QPainter& painter;
    const CameraPage& page;
    const Camera& camera;
    // A reference, so a painter that takes a const Shot still moves the one sequence on, and the
    // next painter goes on from where it stopped.
    Draws& draws;
    // The size of the upright scene, which for a page stored sideways is the stored size with its
    // sides swapped.
    qreal widthPx = 0;
    qreal heightPx = 0;

    QColor ink() const { return QColor(camera.inkTone, camera.inkTone, camera.inkTone); }
    QColor paper() const { return QColor(camera.paperTone, camera.paperTone, camera.paperTone); }
    // A fraction of the frame's height in pixels: type sizes are given so.
    qreal ofHeight(qreal divisor) const { return heightPx / divisor; }
};

// The face's font with capitals `capHeightPx` high, made smaller when `text` would be wider
// than `widthPx`.
QFont fittedFont(PrintFace face, qreal capHeightPx, const QString& text, qreal widthPx)
{
    QFont font = printFont(face, capHeightPx);
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    if (advance > widthPx && advance > 0) {
        // Width grows nearly in step with type size, so one scaling is enough: text 1200 px wide
        // at 60 px, with room for 1000, is set at 50 px. The cast rounds down, to the side that
        // fits, and the floor of 1 is there because setPixelSize() needs a size above 0. The test
        // for a positive advance above keeps empty text from dividing by zero when the room is
        // negative.
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * widthPx / advance)));
    }
    return font;
}

QRectF landscapeSheet(const Shot& shot, qreal coverage)
{
    const qreal width = shot.widthPx * coverage;
    // The height takes 0.02 more of the frame than the width does, up to 0.97, so desk shows above
    // and below an untilted sheet: a coverage of 0.9 gives 0.92 of the height, and the cap is
    // reached at 0.95.
    const qreal height = shot.heightPx * std::min(0.97, coverage + 0.02);
    return {-width / 2, -height / 2, width, height};
}

// A4 standing in the landscape frame, as a letter is photographed.
QRectF portraitSheet(const Shot& shot, qreal heightFraction)
{
    const qreal height = shot.heightPx * heightFraction;
    // The sides of A4 stand as 1 to the root of 2. In a frame 4000 px high, a fraction of 0.94
    // gives a sheet of 3760 by about 2659 px.
    const qreal width = height / 1.414;
    return {-width / 2, -height / 2, width, height};
}

void fillSheet(const Shot& shot, const QRectF& sheet)
{
    shot.painter.fillRect(sheet, shot.paper());
}

// One line of text, its left end at `left` and its capitals' top at `top`; answers the top of
// the line that follows `pitchCaps` capitals lower.
qreal drawLine(const Shot& shot, const QFont& font, qreal left, qreal top, const QString& text,
               qreal pitchCaps = 1.7)
{
    const QFontMetricsF metrics(font);
    shot.painter.setFont(font);
    shot.painter.setPen(shot.ink());
    // drawText() takes the baseline, so the cap height is added to put the capitals' top at `top`;
    // accents on capitals rise above it. With capitals of 100 px and a pitch of 1.7 the next line
    // starts 170 px lower. The pitch is measured in the font just drawn, not in the one that
    // follows.
    shot.painter.drawText(QPointF(left, top + metrics.capHeight()), text);
    return top + metrics.capHeight() * pitchCaps;
}

qreal drawCentredLine(const Shot& shot, const QFont& font, const QRectF& across, qreal top,
                      const QString& text, qreal pitchCaps = 1.7)
{
    // Only the horizontal centre of `across` counts. Text wider than it is not shrunk but runs
    // over equally at both ends.
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    return drawLine(shot, font, across.center().x() - advance / 2, top, text, pitchCaps);
}

// `count` lines of running text as wide as `widthPx` allows (a paragraph's last line shorter);
// answers the top of the line after them.
qreal drawRunningText(const Shot& shot, const QFont& font, qreal left, qreal top, qreal widthPx,
                      int count, int firstLine)
{
    const QFontMetricsF metrics(font);
    for (int line = 0; line < count; ++line) {
        const int number = firstLine + line;
        // The line's number alone decides where a paragraph ends, about once in seven lines, so a
        // given starting line has the same breaks in any font and at any width.
        const bool lastOfParagraph = mixed(static_cast<std::uint32_t>(number) * 31U) % 7U == 0;
        int words = 40;
        QString text = runningLine(number, words);
        const qreal room = lastOfParagraph ? widthPx * 0.55 : widthPx;
        // Asks for 40 words and then for one fewer until the line fits. The loop stops at one
        // word, which is drawn even when it is wider than the room, so a very narrow column cannot
        // hang it.
        while (words > 1 && metrics.horizontalAdvance(text) > room) {
            text = runningLine(number, --words);
        }
        top = drawLine(shot, font, left, top, text, lastOfParagraph ? 2.6 : 1.7);
    }
    return top;
}

QString randomDate(Draws& draws)
{
    // One draw, from 01/01/1940 to 18/02/2022, the day 29999 days later.
    const QDate date = QDate(1940, 1, 1).addDays(draws.below(30000));
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString nameLinePrefixed(Draws& draws, const QString& name)
{
    // The prefix and the name share one line, while the corpus's expectedName holds the name
    // alone.
    static const QStringList kPrefixes{
        QStringLiteral("Patient : "),  QStringLiteral("Patiente : "), QStringLiteral("Nom : "),
        QStringLiteral("Concerne : "), QStringLiteral("Mme "),        QStringLiteral("M. "),
    };
    return draws.pick(kPrefixes) + name;
}

// A name card: the name in large letters above a smaller date, on a sheet that fills most of
// the frame.
void paintCard(const Shot& shot)
{
    const QRectF sheet = landscapeSheet(shot, shot.draws.between(0.86, 0.94));
    fillSheet(shot, sheet);
    // The capitals are a tenth to a twentieth of the frame high unless the name is then too wide
    // for the sheet, in which case fittedFont() makes them smaller.
    const QFont name = fittedFont(shot.page.face, shot.ofHeight(shot.draws.between(10, 20)),
                                  shot.page.name, sheet.width() * 0.9);
    shot.painter.setFont(name);
    shot.painter.setPen(shot.ink());
    // The name stands on the foot of a box that ends at 0.55 of the sheet, and the date hangs from
    // 0.62, so the two keep apart at any type size.
    shot.painter.drawText(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.55),
                          Qt::AlignHCenter | Qt::AlignBottom, shot.page.name);
    QFont date = printFont(regularOf(shot.page.face), shot.ofHeight(55));
    shot.painter.setFont(date);
    shot.painter.drawText(QRectF(sheet.left(), sheet.top() + sheet.height() * 0.62, sheet.width(),
                                 sheet.height() * 0.2),
                          Qt::AlignHCenter | Qt::AlignTop,
                          randomDate(shot.draws) + QStringLiteral(" 10:30"));
}

// The name card the mass import's camera folders hold: bold sans letters a tenth, a fourteenth
// or a twentieth of the frame high (by the seed), or capitals 1/capDivisor of it when given,
// the date under them.
void paintReportedCard(const Shot& shot, int capDivisor = 0)
{
    // Nothing here comes from shot.draws: the sheet and the date are fixed, and the remainder of
    // the seed picks the size. Seeds 1, 2 and 3 give a fourteenth, a twentieth and a tenth of the
    // frame's height.
    const QRectF sheet(-shot.widthPx * 0.46, -shot.heightPx * 0.47, shot.widthPx * 0.92,
                       shot.heightPx * 0.94);
    fillSheet(shot, sheet);
    const int divisors[] = {10, 14, 20};
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setBold(true);
    // This sets the font's pixel size, not the height of its capitals, unlike the divisors that
    // the other painters take. In a frame 4000 px high, seed 2 gives 200 px type, whose capitals
    // are lower than that.
    name.setPixelSize(static_cast<int>(shot.heightPx) / divisors[shot.page.seed % 3U]);
    if (capDivisor > 0) {
        const qreal capHeightPx = shot.heightPx / capDivisor;
        // Scales from the capitals the font has to the capitals wanted. If 200 px type has
        // capitals of 146 px, then 1/87 of 4000 px, about 46 px, needs type of 63 px.
        name.setPixelSize(
            std::max(1, qRound(name.pixelSize() * capHeightPx / QFontMetricsF(name).capHeight())));
    }
    shot.painter.setFont(name);
    shot.painter.setPen(shot.ink());
    shot.painter.drawText(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() * 0.55),
                          Qt::AlignHCenter | Qt::AlignBottom, shot.page.name);
    QFont line(QStringLiteral("DejaVu Sans"));
    line.setPixelSize(static_cast<int>(shot.heightPx) / 40);
    shot.painter.setFont(line);
    shot.painter.drawText(QRectF(sheet.left(), sheet.top() + sheet.height() * 0.62, sheet.width(),
                                 sheet.height() * 0.2),
                          Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("14/05/2024 10:30"));
}

// The name alone in ordinary print somewhere near the middle of the sheet.
void paintAlone(const Shot& shot, qreal capDivisor)
{
    const QRectF sheet = landscapeSheet(shot, shot.draws.between(0.85, 0.95));
    fillSheet(shot, sheet);
    const QFont font =
        fittedFont(shot.page.face, shot.ofHeight(capDivisor), shot.page.name, sheet.width() * 0.8);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(shot.page.name);
    // Half the free width lies on each side of a centred name, and the shift takes at most 0.3 of
    // it, so the name stays on the sheet. With a sheet of 5400 px and a name of 1400, 2000 px are
    // free on each side and the shift is at most 600.
    const qreal left = sheet.center().x() - advance / 2 +
                       shot.draws.between(-0.3, 0.3) * (sheet.width() - advance) / 2;
    // Puts the capitals' top between 35% and 65% of the sheet's height.
    const qreal top = sheet.center().y() + shot.draws.between(-0.3, 0.3) * sheet.height() / 2;
    drawLine(shot, font, left, top, shot.page.name);
}

// The sheet and the text block within its margins, in coordinates measured from the frame's
// centre. It holds no lower limit and nothing clips the text, so a painter must choose line counts
// that end above the sheet's foot.
struct LetterArea {
    QRectF sheet;
    qreal left = 0;
    qreal top = 0;
    qreal width = 0;
};

LetterArea letterSheet(const Shot& shot)
{
    const QRectF sheet = portraitSheet(shot, shot.draws.between(0.9, 0.96));
    // Paints the paper as well as measuring it, so a painter calls this once and before it puts
    // down any ink.
    fillSheet(shot, sheet);
    const qreal margin = sheet.width() * shot.draws.between(0.08, 0.12);
    return {sheet, sheet.left() + margin, sheet.top() + sheet.height() * 0.06,
            sheet.width() - 2 * margin};
}

// The name line in large bold print tops the letter's running text.
void paintLetterTopLarge(const Shot& shot, qreal nameDivisor, int bodyLines)
{
    const LetterArea area = letterSheet(shot);
    const QFont name =
        fittedFont(boldOf(shot.page.face), shot.ofHeight(nameDivisor), shot.page.name, area.width);
    // The wide pitch of 3 capitals sets the name apart from the body. It grows with the name, so a
    // larger name also leaves a larger gap.
    qreal top = drawLine(shot, name, area.left, area.top, shot.page.name, 3.0);
    const QFont body = printFont(regularOf(shot.page.face), shot.ofHeight(110));
    drawRunningText(shot, body, area.left, top, area.width, bodyLines,
                    static_cast<int>(shot.page.seed % 500U));
}

// The name line, in the body's size, tops the running text.
void paintLetterTopSmall(const Shot& shot)
{
    const LetterArea area = letterSheet(shot);
    // The name line and the text share this one font, bold when the page's face is bold, so the
    // name differs from the body by its place and its prefix, not by its print.
    const QFont body = printFont(shot.page.face, shot.ofHeight(shot.draws.between(90, 120)));
    qreal top = drawLine(shot, body, area.left, area.top,
                         nameLinePrefixed(shot.draws, shot.page.name), 3.2);
    drawRunningText(shot, body, area.left, top, area.width, 26 + shot.draws.below(10),
                    static_cast<int>(shot.page.seed % 500U));
}

// The name line amid the letter's small print.
void paintLetterMiddle(const Shot& shot)
{
    const LetterArea area = letterSheet(shot);
    const QFont body = printFont(shot.page.face, shot.ofHeight(shot.draws.between(100, 130)));
    const int firstLine = static_cast<int>(shot.page.seed % 500U);
    // From 8 to 19 lines stand above the name.
    const int before = 8 + shot.draws.below(12);
    qreal top = drawRunningText(shot, body, area.left, area.top, area.width, before, firstLine);
    top += body.pixelSize() * 0.8;
    top = drawLine(shot, body, area.left, top, nameLinePrefixed(shot.draws, shot.page.name), 2.6);
    // Numbering goes on where the upper part stopped, so the text below the name does not repeat
    // the lines above it.
    drawRunningText(shot, body, area.left, top, area.width, 10 + shot.draws.below(12),
                    firstLine + before);
}

// The name line under the letter's small print, or above a foot in 7 pt print.
void paintLetterBottom(const Shot& shot)
{
    const LetterArea area = letterSheet(shot);
    const QFont body = printFont(shot.page.face, shot.ofHeight(shot.draws.between(100, 125)));
    // Without a foot the body has 26 to 33 lines and with one 22 to 29, which leaves room for the
    // 4 to 7 small lines below the name.
    const bool footBelow = shot.draws.chance(0.5);
    qreal top = drawRunningText(shot, body, area.left, area.top, area.width,
                                (footBelow ? 22 : 26) + shot.draws.below(8),
                                static_cast<int>(shot.page.seed % 500U));
    top += body.pixelSize() * 1.2;
    top = drawLine(shot, body, area.left, top, nameLinePrefixed(shot.draws, shot.page.name), 3.0);
    if (footBelow) {
        // 7 pt on an A4 sheet that fills the frame's height.
        const QFont foot = printFont(regularOf(shot.page.face), shot.ofHeight(180));
        // The body's line numbers end at 527 at the latest when there is a foot, a start of at
        // most 499 and up to 29 lines, so numbers from 900 cannot meet them.
        drawRunningText(shot, foot, area.left, top, area.width, 4 + shot.draws.below(4), 900);
    }
}

// A letterhead: the name large at the head of the sheet, centred, above small print.
void paintLetterhead(const Shot& shot, qreal nameDivisor)
{
    const LetterArea area = letterSheet(shot);
    const QFont name =
        fittedFont(shot.page.face, shot.ofHeight(nameDivisor), shot.page.name, area.width);
    qreal top = drawCentredLine(shot, name, area.sheet, area.top, shot.page.name, 2.0);
    const QFont small = printFont(regularOf(shot.page.face), shot.ofHeight(150));
    top = drawCentredLine(shot, small, area.sheet, top,
                          QStringLiteral("12 rue des Lilas - 69003 Lyon"), 1.8);
    top = drawCentredLine(shot, small, area.sheet, top,
                          QStringLiteral("Tél. 04 78 12 34 56 - contact@cabinet.fr"), 2.5);
    // The rule gets thicker with the frame, about 2.7 px at a height of 4000, and is at least 2 px
    // so that the blur leaves something of it in small frames.
    shot.painter.setPen(QPen(shot.ink(), std::max(2.0, shot.heightPx / 1500)));
    shot.painter.drawLine(QPointF(area.left, top), QPointF(area.left + area.width, top));
    top += QFontMetricsF(small).capHeight() * 3;
    const QFont body =
        printFont(regularOf(shot.page.face), shot.ofHeight(shot.draws.between(110, 140)));
    drawRunningText(shot, body, area.left, top, area.width, 24 + shot.draws.below(10),
                    static_cast<int>(shot.page.seed % 500U));
}

// A letterhead whose name stands at the left margin, close to the practice's logo or to a bar
// printed along the sheet's left edge, its address under it, a letter below.
void paintLetterheadWithLogo(const Shot& shot, qreal nameDivisor)
{
    const LetterArea area = letterSheet(shot);
    const QFont name =
        fittedFont(shot.page.face, shot.ofHeight(nameDivisor), shot.page.name, area.width * 0.8);
    // Measured after the name was fitted, so the logo and its gap keep their proportion to the
    // letters as they are printed, even when a long name was made smaller.
    const qreal cap = QFontMetricsF(name).capHeight();
    const qreal gap = cap * shot.draws.between(0.15, 0.8);
    const qreal mark = cap * shot.draws.between(1.2, 2.4);
    const qreal nameLeft = area.left + mark + gap;
    // The mark is centred on the capitals' height. It is at least 1.2 capitals high, so it stands
    // out above and below them: with capitals of 80 px and a mark of 160 it reaches 40 px past
    // them on both sides.
    const QRectF logo(area.left, area.top + cap / 2 - mark / 2, mark, mark);
    shot.painter.setPen(Qt::NoPen);
    switch (shot.draws.below(3)) {
    case 0: // a filled square holding a white cross
        shot.painter.fillRect(logo, shot.ink());
        shot.painter.fillRect(
            QRectF(logo.center().x() - mark * 0.1, logo.top() + mark * 0.2, mark * 0.2, mark * 0.6),
            shot.paper());
        shot.painter.fillRect(QRectF(logo.left() + mark * 0.2, logo.center().y() - mark * 0.1,
                                     mark * 0.6, mark * 0.2),
                              shot.paper());
        break;
    case 1: // a ring
        shot.painter.setPen(QPen(shot.ink(), mark * 0.14));
        // A pen lies half on each side of its outline, here 0.07 of the mark. The inset of 0.1
        // thus keeps the ring inside the logo's square, and it does not eat into the gap before
        // the name.
        shot.painter.drawEllipse(logo.adjusted(mark * 0.1, mark * 0.1, -mark * 0.1, -mark * 0.1));
        break;
    default: // a bar down the sheet's left edge
        // The bar's right edge lies exactly `gap` before the name, as a logo's square does. The
        // name keeps the place it would have beside a logo, further in than the bar alone would
        // need.
        shot.painter.fillRect(QRectF(nameLeft - gap - mark * 0.25, area.sheet.top(), mark * 0.25,
                                     area.sheet.height()),
                              shot.ink());
        break;
    }
    qreal top = drawLine(shot, name, nameLeft, area.top, shot.page.name, 2.0);
    const QFont small = printFont(regularOf(shot.page.face), shot.ofHeight(150));
    top =
        drawLine(shot, small, nameLeft, top, QStringLiteral("12 rue des Lilas - 69003 Lyon"), 1.8);
    top = drawLine(shot, small, nameLeft, top,
                   QStringLiteral("Tél. 04 78 12 34 56 - contact@cabinet.fr"), 2.5);
    top += QFontMetricsF(small).capHeight() * 3;
    const QFont body =
        printFont(regularOf(shot.page.face), shot.ofHeight(shot.draws.between(110, 140)));
    // Everything under the name is aligned with it and not with the margin, so the text gets only
    // the width left between the name's start and the right margin.
    drawRunningText(shot, body, nameLeft, top, area.left + area.width - nameLeft,
                    24 + shot.draws.below(10), static_cast<int>(shot.page.seed % 500U));
}

// A patient form: labelled boxes, "Nom : NAME" in one of them, a ruled table below.
void paintForm(const Shot& shot)
{
    const LetterArea area = letterSheet(shot);
    const QFont title = printFont(boldOf(shot.page.face), shot.ofHeight(60));
    qreal top =
        drawCentredLine(shot, title, area.sheet, area.top, QStringLiteral("Fiche patient"), 2.6);
    const QFont text = printFont(shot.page.face, shot.ofHeight(shot.draws.between(95, 115)));
    // The unit for the whole form: pens, boxes, rows and paddings are multiples of this cap
    // height, so the form grows and shrinks with its print.
    const qreal cap = QFontMetricsF(text).capHeight();
    const qreal pen = std::max(2.0, cap / 9);
    const qreal boxHeight = cap * 3;
    // Five digits, 10000 to 99998. It is drawn before the date of birth below, and swapping the
    // two would change both.
    const QString dossier = QString::number(10000 + shot.draws.below(89999));
    // Each entry is a label and its share of the row's width; the shares of a row must add up to
    // 1, or its boxes end short of the right margin or run past it.
    const QList<QList<QPair<QString, qreal>>> rows{
        {{QStringLiteral("Nom : ") + shot.page.name, 0.64}, {QStringLiteral("Prénom :"), 0.36}},
        {{QStringLiteral("Date de naissance : ") + randomDate(shot.draws), 0.55},
         {QStringLiteral("N° dossier : ") + dossier, 0.45}},
        {{QStringLiteral("Médecin traitant :"), 0.55}, {QStringLiteral("Téléphone :"), 0.45}},
    };
    for (const auto& row : rows) {
        qreal left = area.left;
        for (const auto& [label, share] : row) {
            const qreal width = area.width * share;
            // The box is one capital narrower than its share, which leaves the gap to the next
            // box.
            const QRectF box(left, top, width - cap, boxHeight);
            // The pen has to be set again for every box, because drawLine() leaves the thin text
            // pen behind.
            shot.painter.setPen(QPen(shot.ink(), pen));
            shot.painter.drawRect(box);
            // The text starts 0.7 of a capital inside the box and may take its width less 1.5,
            // which leaves 0.8 free at the right. A long name is therefore printed smaller than
            // the other labels and does not cross the frame of its box.
            const QFont fitted = fittedFont(shot.page.face, cap, label, box.width() - cap * 1.5);
            drawLine(shot, fitted, box.left() + cap * 0.7, box.top() + cap, label);
            left += width;
        }
        top += boxHeight + cap * 1.2;
    }
    top += cap * 2;
    // The table of visits: a header row and ruled rows, a few of them filled in.
    const QStringList headers{QStringLiteral("Date"), QStringLiteral("Acte"),
                              QStringLiteral("Zone"), QStringLiteral("Observations")};
    // One share for each header, adding up to 1, so the last column ends at the table's right
    // edge.
    const qreal shares[] = {0.2, 0.25, 0.15, 0.4};
    const int tableRows = 9 + shot.draws.below(5);
    const qreal rowHeight = cap * 2.6;
    shot.painter.setPen(QPen(shot.ink(), pen));
    // One row more than `tableRows`, for the headers.
    shot.painter.drawRect(QRectF(area.left, top, area.width, rowHeight * (tableRows + 1)));
    for (int row = 1; row <= tableRows; ++row) {
        const qreal y = top + rowHeight * row;
        // The first rule closes the header row and is drawn twice as thick.
        shot.painter.setPen(QPen(shot.ink(), row == 1 ? pen * 2 : pen));
        shot.painter.drawLine(QPointF(area.left, y), QPointF(area.left + area.width, y));
    }
    qreal columnLeft = area.left;
    for (int column = 0; column < 4; ++column) {
        if (column > 0) {
            shot.painter.setPen(QPen(shot.ink(), pen));
            shot.painter.drawLine(QPointF(columnLeft, top),
                                  QPointF(columnLeft, top + rowHeight * (tableRows + 1)));
        }
        drawLine(shot, text, columnLeft + cap * 0.6, top + cap * 0.8, headers.at(column));
        // Drawn anew for each column, 2 to 5 cells, so columns end at different rows. The table
        // has at least 9 rows, so the cells always fit.
        const int filled = 2 + shot.draws.below(4);
        for (int row = 1; row <= filled; ++row) {
            // Seven numbers for each row and at most four columns give every cell a line number of
            // its own: row 2 uses 15, 16 and 17 for its text columns.
            const QString cell = column == 0 ? randomDate(shot.draws)
                                             : runningLine(row * 7 + column, column == 3 ? 3 : 1);
            const QFont fitted =
                fittedFont(shot.page.face, cap * 0.9, cell, area.width * shares[column] - cap);
            drawLine(shot, fitted, columnLeft + cap * 0.6, top + rowHeight * row + cap * 0.8, cell);
        }
        columnLeft += area.width * shares[column];
    }
}

// A sticker on a darker surface: the name line and a second line with a date or a number.
void paintLabel(const Shot& shot)
{
    const qreal width = shot.widthPx * shot.draws.between(0.3, 0.55);
    const qreal height = width * shot.draws.between(0.4, 0.6);
    // The sticker's side lies at most 0.275 + 0.15 = 0.425 of the frame's width from the centre,
    // so it stays within the frame's sides before the tilt. No sheet is painted: the desk is the
    // surface it sticks to, and photographCameraPage() darkens it for this kind.
    const QRectF label(-width / 2 + shot.draws.between(-0.15, 0.15) * shot.widthPx,
                       -height / 2 + shot.draws.between(-0.15, 0.15) * shot.heightPx, width,
                       height);
    QPainterPath rounded;
    rounded.addRoundedRect(label, height * 0.08, height * 0.08);
    shot.painter.fillPath(rounded, shot.paper());
    // Measured against the sticker's height and not the frame's, so the name comes out much
    // smaller than the divisors 6 to 9 suggest on other pages. With the left padding of 0.07, a
    // width of 0.85 leaves 0.08 free at the right.
    const QFont name =
        fittedFont(shot.page.face, height / shot.draws.between(6, 9), shot.page.name, width * 0.85);
    const qreal nameCap = QFontMetricsF(name).capHeight();
    const qreal left = label.left() + width * 0.07;
    qreal top = label.top() + height * 0.3;
    top = drawLine(shot, name, left, top, shot.page.name, 2.2);
    const QString second =
        shot.draws.chance(0.5)
            ? QStringLiteral("Né(e) le ") + randomDate(shot.draws)
            : QStringLiteral("N° ") + QString::number(100000 + shot.draws.below(899999));
    drawLine(shot, printFont(regularOf(shot.page.face), nameCap * 0.6), left, top, second);
}

// A patient's photograph as a practice prints it: a face and shoulders on a ground of one colour
// (its brightness: the page is painted in the tones the camera's luma sees), a little darker
// towards its foot.
void paintPortrait(const Shot& shot, const QRectF& frame)
{
    QPainter& painter = shot.painter;
    const auto tone = [](int level) {
        return QColor(level, level, level);
    };
    const int ground = 70 + shot.draws.below(120);
    QLinearGradient groundLight(frame.topLeft(), frame.bottomLeft());
    groundLight.setColorAt(0, tone(ground));
    groundLight.setColorAt(1, tone(ground * 4 / 5));
    painter.fillRect(frame, groundLight);
    const qreal width = frame.width();
    const qreal height = frame.height();
    const qreal middle = frame.center().x();
    const int skin = 140 + shot.draws.below(80);
    const int hair = 15 + shot.draws.below(120);
    const int clothes = 20 + shot.draws.below(200);
    painter.save();
    // The shoulders' ellipse reaches down to 1.3 times the picture's height, and the clip cuts it
    // at the edge. save() and restore() keep the clip from cutting off the name and date that are
    // drawn next.
    painter.setClipRect(frame);
    painter.setPen(Qt::NoPen);
    // The parts are painted from back to front, each covering some of the last: shoulders, neck,
    // hair, face, eyes, mouth. In another order the hair would hide the face.
    painter.setBrush(tone(clothes));
    painter.drawEllipse(QRectF(frame.left() + width * 0.04, frame.top() + height * 0.7,
                               width * 0.92, height * 0.6));
    painter.setBrush(tone(skin * 9 / 10));
    painter.drawRect(
        QRectF(middle - width * 0.08, frame.top() + height * 0.55, width * 0.16, height * 0.2));
    painter.setBrush(tone(hair));
    // Wider than the face and starting higher, so the face painted over it leaves a rim of hair at
    // the top and the sides.
    painter.drawEllipse(
        QRectF(middle - width * 0.24, frame.top() + height * 0.1, width * 0.48, height * 0.5));
    painter.setBrush(tone(skin));
    painter.drawEllipse(
        QRectF(middle - width * 0.19, frame.top() + height * 0.2, width * 0.38, height * 0.45));
    painter.setBrush(tone(hair / 2));
    for (const qreal side : {-1.0, 1.0}) {
        painter.drawEllipse(QRectF(middle + side * width * 0.08 - width * 0.035,
                                   frame.top() + height * 0.37, width * 0.07, height * 0.035));
    }
    painter.setPen(QPen(tone(skin * 2 / 3), std::max(2.0, height / 80)));
    painter.drawLine(QPointF(middle - width * 0.07, frame.top() + height * 0.54),
                     QPointF(middle + width * 0.07, frame.top() + height * 0.54));
    painter.restore();
}

// A patient's colour print: a thin white border, a studio ground of one saturated colour lit
// brighter behind the head, shoulders in clothes of their own colour, a face in skin tones
// shaded towards its edges, hair, eyes and a mouth.
void paintColourPortrait(const Shot& shot, const QRectF& print)
{
    QPainter& painter = shot.painter;
    Draws& draws = shot.draws;
    // Needs an RGB32 image, which photographCameraPage() makes for the kind photograph-colour
    // alone. On a greyscale image these colours would come out as greys.
    painter.fillRect(print, QColor(246, 246, 244));
    const qreal border = print.width() * draws.between(0.025, 0.05);
    const QRectF frame = print.adjusted(border, border, -border, -border);
    const QList<QColor> grounds{QColor(38, 92, 186), QColor(24, 60, 140),  QColor(52, 150, 84),
                                QColor(20, 110, 60), QColor(90, 150, 210), QColor(150, 40, 50),
                                QColor(70, 70, 160)};
    const QColor ground = draws.pick(grounds);
    // Centred at 0.35 of the height, behind the head. Past its radius the gradient goes on in its
    // last, darkest colour, so the corners are filled too.
    QRadialGradient groundLight(frame.center().x(), frame.top() + frame.height() * 0.35,
                                frame.height() * 0.75);
    groundLight.setColorAt(0, ground.lighter(135));
    groundLight.setColorAt(1, ground.darker(140));
    painter.fillRect(frame, groundLight);
    const qreal width = frame.width();
    const qreal height = frame.height();
    const qreal middle = frame.center().x();
    const QList<QColor> skins{QColor(236, 196, 170), QColor(224, 172, 140), QColor(198, 140, 104),
                              QColor(150, 100, 70), QColor(96, 62, 44)};
    const QColor skin = draws.pick(skins);
    const QList<QColor> hairs{QColor(30, 22, 18), QColor(80, 50, 30), QColor(150, 110, 60),
                              QColor(210, 180, 120), QColor(120, 120, 118)};
    const QColor hair = draws.pick(hairs);
    const QColor clothes =
        QColor::fromHsv(draws.below(360), 80 + draws.below(170), 50 + draws.below(180));
    painter.save();
    painter.setClipRect(frame);
    painter.setPen(Qt::NoPen);
    const QRectF shoulders(frame.left() + width * 0.04, frame.top() + height * 0.7, width * 0.92,
                           height * 0.6);
    // The gradient spans the whole ellipse, but the clip shows only its upper half, 0.3 of the
    // picture's height out of 0.6, so the clothes darken only halfway to the last colour.
    QLinearGradient fold(shoulders.topLeft(), shoulders.bottomLeft());
    fold.setColorAt(0, clothes.lighter(115));
    fold.setColorAt(1, clothes.darker(150));
    painter.setBrush(fold);
    painter.drawEllipse(shoulders);
    painter.setBrush(skin.darker(125));
    painter.drawRect(
        QRectF(middle - width * 0.08, frame.top() + height * 0.55, width * 0.16, height * 0.2));
    painter.setBrush(hair);
    painter.drawEllipse(
        QRectF(middle - width * 0.24, frame.top() + height * 0.1, width * 0.48, height * 0.5));
    const QRectF face(middle - width * 0.19, frame.top() + height * 0.2, width * 0.38,
                      height * 0.45);
    // The bright point sits up and to the left of the face's middle, so the right cheek and the
    // chin fall into the darker skin tone.
    QRadialGradient shading(face.center() - QPointF(width * 0.04, height * 0.04),
                            face.width() * 0.62);
    shading.setColorAt(0, skin.lighter(112));
    shading.setColorAt(1, skin.darker(135));
    painter.setBrush(shading);
    painter.drawEllipse(face);
    for (const qreal side : {-1.0, 1.0}) {
        painter.setBrush(QColor(250, 250, 248));
        painter.drawEllipse(QRectF(middle + side * width * 0.08 - width * 0.035,
                                   frame.top() + height * 0.37, width * 0.07, height * 0.035));
        painter.setBrush(hair.darker(200));
        painter.drawEllipse(QRectF(middle + side * width * 0.08 - width * 0.015,
                                   frame.top() + height * 0.372, width * 0.03, height * 0.03));
    }
    painter.setPen(QPen(QColor(170, 70, 70), std::max(2.0, height / 60)));
    painter.drawLine(QPointF(middle - width * 0.07, frame.top() + height * 0.54),
                     QPointF(middle + width * 0.07, frame.top() + height * 0.54));
    painter.restore();
}

// A name card with the patient's photograph beside the name or above it, the date under the
// name.
void paintNameWithPhotograph(const Shot& shot, bool colour)
{
    const QRectF sheet = landscapeSheet(shot, shot.draws.between(0.86, 0.94));
    fillSheet(shot, sheet);
    const bool beside = shot.draws.chance(0.5);
    // Beside the name the photograph is at least 0.4 of the sheet's height; above it 0.3 is
    // allowed, so that more room is left for the text. Both stop at 0.55.
    const qreal photoHeight = sheet.height() * shot.draws.between(beside ? 0.4 : 0.3, 0.55);
    const qreal photoWidth = photoHeight * 0.78;
    const qreal margin = sheet.width() * 0.06;
    QRectF photo;
    QRectF text;
    if (beside) {
        photo = QRectF(sheet.left() + margin,
                       sheet.center().y() - photoHeight / 2 +
                           shot.draws.between(-0.1, 0.1) * sheet.height(),
                       photoWidth, photoHeight);
        // One margin lies between photograph and text and one at the sheet's right edge, hence the
        // two margins taken off the width.
        text = QRectF(photo.right() + margin, photo.top(),
                      sheet.right() - photo.right() - 2 * margin, photoHeight);
    } else {
        photo = QRectF(sheet.center().x() - photoWidth / 2, sheet.top() + margin * 0.6, photoWidth,
                       photoHeight);
        text = QRectF(sheet.left() + margin, photo.bottom() + margin * 0.5,
                      sheet.width() - 2 * margin, sheet.bottom() - photo.bottom() - margin);
    }
    if (colour) {
        paintColourPortrait(shot, photo);
    } else {
        paintPortrait(shot, photo);
    }
    // Drawn even when page.capDivisor replaces it, so that a page given a fixed size still gets
    // the date of birth its seed would give without one.
    const qreal drawnDivisor = shot.draws.spread(16, 45);
    const QFont name =
        fittedFont(shot.page.face,
                   shot.ofHeight(shot.page.capDivisor > 0 ? shot.page.capDivisor : drawnDivisor),
                   shot.page.name, text.width());
    const qreal nameCap = QFontMetricsF(name).capHeight();
    const qreal advance = QFontMetricsF(name).horizontalAdvance(shot.page.name);
    const qreal left = beside ? text.left() : text.center().x() - advance / 2;
    // Beside the photograph, the name starts a little above the middle so that name and date
    // together stand around it. Under the photograph, it starts one capital below the top of the
    // text's room.
    const qreal top = beside ? text.center().y() - nameCap * 1.2 : text.top() + nameCap;
    const qreal next = drawLine(shot, name, left, top, shot.page.name, 2.4);
    const QFont date = printFont(regularOf(shot.page.face), std::max(4.0, nameCap * 0.5));
    drawLine(shot, date, left, next, QStringLiteral("Né(e) le ") + randomDate(shot.draws));
}

// A page of one name: a card, a name alone, or (with `letters`) a letter under a large name, by
// the seed.
void paintPlainNamePage(const Shot& shot, bool letters)
{
    const qreal capDivisor = shot.page.capDivisor;
    // Without letters the third case cannot be drawn. page.capDivisor sets the size in the last
    // two cases but not on a card, which draws its own.
    switch (shot.draws.below(letters ? 3 : 2)) {
    case 0:
        paintCard(shot);
        break;
    case 1:
        paintAlone(shot, capDivisor > 0 ? capDivisor : shot.draws.spread(30, 100));
        break;
    default:
        paintLetterTopLarge(shot, capDivisor > 0 ? capDivisor : shot.draws.between(30, 39),
                            30 + shot.draws.below(8));
        break;
    }
}

// A screen photographed with the practice's program open on it: the window's menu bar, a column
// of menu rows with the patient's name among them, selected, and a few lines of the page beside.
// In a dark theme the print is light on a dark window; in a light one it is dark on a light
// window, under a lamp's glare that greys the print where it falls.
void paintScreen(const Shot& shot, bool dark)
{
    const QRectF bezel = landscapeSheet(shot, shot.draws.between(0.84, 0.92));
    shot.painter.fillRect(bezel, QColor(14, 14, 14));
    const qreal border = bezel.height() * 0.025;
    const QRectF screen = bezel.adjusted(border, border, -border, -border);
    // All the tones made from this one stay within 0 to 255. A dark window is 34 to 51, so the
    // column is at least 24 and the selected row at most 85; a light one is 222 to 233, and its
    // menu bar at most 243.
    const int window = dark ? 34 + shot.draws.below(18) : 222 + shot.draws.below(12);
    const int column = dark ? window - 10 : window - 14;
    const int menuInk = dark ? 196 + shot.draws.below(30) : 50 + shot.draws.below(30);
    const int nameInk = dark ? 236 + shot.draws.below(16) : 22 + shot.draws.below(20);
    const int selected = dark ? window + 34 : window - 40;
    const auto grey = [](int tone) {
        return QColor(tone, tone, tone);
    };
    shot.painter.fillRect(screen, grey(window));
    QFont menu = printFont(PrintFace::Sans, shot.ofHeight(shot.draws.between(80, 110)));
    const qreal menuCap = QFontMetricsF(menu).capHeight();
    const QRectF bar(screen.left(), screen.top(), screen.width(), menuCap * 3);
    shot.painter.fillRect(bar, grey(dark ? window + 12 : window + 10));
    shot.painter.setFont(menu);
    shot.painter.setPen(grey(menuInk));
    qreal x = screen.left() + menuCap * 2;
    for (const QString& entry :
         {QStringLiteral("Fichier"), QStringLiteral("Édition"), QStringLiteral("Affichage"),
          QStringLiteral("Patients"), QStringLiteral("Outils"), QStringLiteral("Aide")}) {
        // The screen's text goes to the painter directly, because drawLine() would set the ink of
        // a printed page in place of the screen's own tone.
        shot.painter.drawText(QPointF(x, bar.top() + menuCap * 2), entry);
        x += QFontMetricsF(menu).horizontalAdvance(entry) + menuCap * 2.5;
    }
    const QRectF side(screen.left(), bar.bottom(), screen.width() * shot.draws.between(0.3, 0.4),
                      screen.bottom() - bar.bottom());
    shot.painter.fillRect(side, grey(column));
    const QFont name = fittedFont(shot.page.face, shot.ofHeight(shot.draws.between(45, 70)),
                                  shot.page.name, side.width() * 0.85);
    const qreal nameCap = QFontMetricsF(name).capHeight();
    const QStringList rows{QStringLiteral("Accueil"),     QStringLiteral("Rendez-vous"),
                           QStringLiteral("Dossiers"),    QStringLiteral("Photographies"),
                           QStringLiteral("Comparaison"), QStringLiteral("Courrier"),
                           QStringLiteral("Paramètres")};
    // From 1 to 6, so the name is neither the first row nor the last and has menu entries above
    // and below it.
    const int nameRow = 1 + shot.draws.below(static_cast<int>(rows.size()) - 1);
    qreal top = bar.bottom() + menuCap * 3;
    const qreal left = side.left() + menuCap * 2;
    // One turn more than there are entries, as the name takes a row of its own. With nameRow 3,
    // rows 0 to 2 show entries 0 to 2, row 3 the name, and rows 4 to 7 entries 3 to 6.
    for (int row = 0; row <= rows.size(); ++row) {
        if (row == nameRow) {
            // The highlight reaches 0.6 of a capital above the letters and as far below their
            // baseline. It is filled before the name, which it would otherwise cover.
            shot.painter.fillRect(
                QRectF(side.left(), top - nameCap * 0.6, side.width(), nameCap * 2.2),
                grey(selected));
            shot.painter.setFont(name);
            shot.painter.setPen(grey(nameInk));
            shot.painter.drawText(QPointF(left, top + nameCap), shot.page.name);
            top += nameCap * 3.2;
            continue;
        }
        shot.painter.setFont(menu);
        shot.painter.setPen(grey(menuInk));
        shot.painter.drawText(QPointF(left, top + menuCap), rows.at(row < nameRow ? row : row - 1));
        top += menuCap * 3.2;
    }
    QFont page = printFont(PrintFace::Sans, shot.ofHeight(shot.draws.between(100, 130)));
    shot.painter.setFont(page);
    shot.painter.setPen(grey(menuInk));
    const qreal pageCap = QFontMetricsF(page).capHeight();
    qreal line = bar.bottom() + pageCap * 4;
    for (int number = 0; number < 6 + shot.draws.below(6); ++number) {
        shot.painter.drawText(QPointF(side.right() + pageCap * 3, line + pageCap),
                              runningLine(static_cast<int>(shot.page.seed % 500U) + number, 6));
        line += pageCap * 2.4;
    }
    if (!dark) {
        // The lamp's glare, brightest near the name.
        const QPointF centre(left + shot.draws.between(0.2, 0.8) * side.width(),
                             bar.bottom() + menuCap * 3 + nameRow * menuCap * 3.2 +
                                 shot.draws.between(-1.0, 1.0) * nameCap);
        const qreal radius = shot.heightPx * shot.draws.between(0.15, 0.3);
        QRadialGradient glare(centre, radius);
        // White laid over the print lifts dark ink far more than the light window. At a strength
        // of 170, ink of 30 becomes 180 and a window of 228 becomes 246, so their distance falls
        // from 198 to 66.
        const int strength = 140 + shot.draws.below(60);
        glare.setColorAt(0, QColor(255, 255, 255, strength));
        glare.setColorAt(0.5, QColor(255, 255, 255, strength * 3 / 4));
        glare.setColorAt(1, QColor(255, 255, 255, 0));
        shot.painter.fillRect(screen, glare);
    }
}

// A name card or a name alone, as "alone" lays it, answering where the name lies.
QRectF paintShadowedName(const Shot& shot)
{
    const QRectF sheet = landscapeSheet(shot, shot.draws.between(0.85, 0.95));
    fillSheet(shot, sheet);
    const QFont font = fittedFont(shot.page.face, shot.ofHeight(shot.draws.spread(40, 100)),
                                  shot.page.name, sheet.width() * 0.8);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(shot.page.name);
    const qreal left = sheet.center().x() - advance / 2 +
                       shot.draws.between(-0.3, 0.3) * (sheet.width() - advance) / 2;
    const qreal top = sheet.center().y() + shot.draws.between(-0.3, 0.3) * sheet.height() / 2;
    const qreal next = drawLine(shot, font, left, top, shot.page.name, 2.2);
    const QFont date = printFont(regularOf(shot.page.face), metrics.capHeight() * 0.6);
    drawLine(shot, date, left, next, QStringLiteral("Né(e) le ") + randomDate(shot.draws));
    // In the painter's coordinates, before tilt and centring, and only as high as the capitals.
    // shadowBand() therefore needs the painter's transform together with it.
    return {left, top, advance, metrics.capHeight()};
}

// A soft shadow band (an arm's, a phone's) over the frame and across `across`: the light within
// it `light` of the light outside, its edges soft over about a capital.
QImage shadowBand(const QSize& frame, const QTransform& sheet, const QRectF& across, qreal light,
                  Draws& draws)
{
    QImage band(frame, QImage::Format_Grayscale8);
    // White means full light: the caller multiplies the page by this image, so whatever the band
    // leaves alone keeps its tone.
    band.fill(255);
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the sheet's own transform the band lands on the name as it lies in the tilted picture;
    // the turn drawn below is added to that tilt.
    painter.setTransform(sheet);
    painter.translate(across.center() + QPointF(0, draws.between(-0.5, 0.5) * across.height()));
    painter.rotate(draws.between(-30.0, 30.0));
    const qreal half = across.height() * draws.between(1.5, 3.0);
    const qreal soft = across.height() * draws.between(0.5, 1.5);
    const int inside = qRound(255 * light);
    QLinearGradient edges(QPointF(0, -half - soft), QPointF(0, half + soft));
    // The gradient runs across the whole band, soft edges included, and its stops are shares of
    // that. With half 200 and soft 100 it is 600 px across, so the light falls over the first
    // 0.167 and rises again from 0.833.
    const qreal softShare = soft / (2 * (half + soft));
    edges.setColorAt(0, QColor(255, 255, 255));
    edges.setColorAt(softShare, QColor(inside, inside, inside));
    edges.setColorAt(1 - softShare, QColor(inside, inside, inside));
    edges.setColorAt(1, QColor(255, 255, 255));
    // Width and height together are longer than the frame's diagonal, so the band crosses the
    // whole picture at any angle and no end of it shows.
    const qreal reach = frame.width() + frame.height();
    painter.fillRect(QRectF(-reach, -half - soft, 2 * reach, 2 * (half + soft)), edges);
    painter.end();
    return band;
}

void paintKind(const Shot& shot)
{
    // Picks the painter by the kind's exact text. A kind not named here paints nothing and leaves
    // the bare desk, so a new kind in the corpus needs its branch too. The kind shadow is absent
    // because photographCameraPage() paints it itself, needing the place of the name for the band.
    const QString& kind = shot.page.kind;
    if (kind == QLatin1String("card")) {
        paintCard(shot);
    } else if (kind == QLatin1String("reported-card")) {
        paintReportedCard(shot);
    } else if (kind == QLatin1String("reported-small-card")) {
        // The seed picks capitals of 1/87 or 1/140, under a date in larger print.
        paintReportedCard(shot, shot.page.seed % 2U == 0 ? 87 : 140);
    } else if (kind == QLatin1String("alone")) {
        paintAlone(shot, shot.draws.spread(40, 150));
    } else if (kind == QLatin1String("reported-alone")) {
        paintAlone(shot, shot.page.capDivisor > 0 ? shot.page.capDivisor : 100);
    } else if (kind == QLatin1String("letter-top-large")) {
        paintLetterTopLarge(shot, shot.draws.between(33, 39), 38 + shot.draws.below(5));
    } else if (kind == QLatin1String("reported-letter-top-large")) {
        paintLetterTopLarge(shot, 36, 40);
    } else if (kind == QLatin1String("letter-top-small")) {
        paintLetterTopSmall(shot);
    } else if (kind == QLatin1String("letter-middle")) {
        paintLetterMiddle(shot);
    } else if (kind == QLatin1String("letter-bottom")) {
        paintLetterBottom(shot);
    } else if (kind == QLatin1String("letterhead")) {
        paintLetterhead(shot, shot.draws.between(37, 43));
    } else if (kind == QLatin1String("reported-letterhead")) {
        paintLetterhead(shot, shot.page.capDivisor > 0 ? shot.page.capDivisor : 40);
    } else if (kind == QLatin1String("form") || kind == QLatin1String("reported-form")) {
        paintForm(shot);
    } else if (kind == QLatin1String("label")) {
        paintLabel(shot);
    } else if (kind == QLatin1String("photograph")) {
        paintNameWithPhotograph(shot, false);
    } else if (kind == QLatin1String("photograph-colour")) {
        paintNameWithPhotograph(shot, true);
    } else if (kind == QLatin1String("letterhead-logo")) {
        paintLetterheadWithLogo(shot, shot.page.capDivisor > 0 ? shot.page.capDivisor : 50);
    } else if (kind == QLatin1String("perspective") || kind == QLatin1String("grain")) {
        paintPlainNamePage(shot, false);
    } else if (kind == QLatin1String("screen-dark")) {
        paintScreen(shot, true);
    } else if (kind == QLatin1String("screen-glare")) {
        paintScreen(shot, false);
    } else if (kind == QLatin1String("exif") || kind == QLatin1String("png") ||
               kind == QLatin1String("png-24mp")) {
        paintPlainNamePage(shot, true);
    } else if (kind == QLatin1String("reported-exif")) {
        paintAlone(shot, shot.page.capDivisor > 0 ? shot.page.capDivisor : 60);
    }
}

// The camera's view of the painted tones (grey, or colour for a page holding a colour print):
// light falling off towards the corners and across the page, the lens's softness (a box of
// 2r+1 pixels each way), the paper's tint, and grain.
QImage photographed(const QImage& tones, const Camera& camera, std::uint32_t seed)
{
    const int width = tones.width();
    const int height = tones.height();
    // Anything that is not Grayscale8 is read as 32-bit pixels below, so the caller must pass
    // either that format or a 32-bit one such as RGB32.
    const bool colour = tones.format() != QImage::Format_Grayscale8;
    const int channels = colour ? 3 : 1;
    const int radius = camera.blurRadiusPx;
    const int taps = 2 * radius + 1;
    const std::size_t plane = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The blur is done in two passes, sums along the rows here and sums down the columns later,
    // which takes 5 + 5 additions a pixel instead of 25 at radius 2. The sums are kept undivided:
    // the largest is 5 * 255 = 1275, well within 16 bits. A grey page of 8000 by 6000 needs 96 MB
    // here, a colour one three times that.
    std::vector<std::uint16_t> across(plane * static_cast<std::size_t>(channels));
    std::vector<uchar> channelLine(colour ? static_cast<std::size_t>(width) : 0U);
    for (int channel = 0; channel < channels; ++channel) {
        for (int y = 0; y < height; ++y) {
            const uchar* line = tones.constScanLine(y);
            if (colour) {
                const auto* pixels = reinterpret_cast<const QRgb*>(line);
                for (int x = 0; x < width; ++x) {
                    const QRgb pixel = pixels[x];
                    channelLine[static_cast<std::size_t>(x)] =
                        static_cast<uchar>(channel == 0   ? qRed(pixel)
                                           : channel == 1 ? qGreen(pixel)
                                                          : qBlue(pixel));
                }
                line = channelLine.data();
            }
            // The channels lie one after another, each a full plane, and the second pass finds its
            // rows by the same arithmetic.
            std::uint16_t* out = across.data() + plane * static_cast<std::size_t>(channel) +
                                 static_cast<std::size_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                int sum = 0;
                for (int tap = -radius; tap <= radius; ++tap) {
                    // Past the edge the outermost pixel is repeated, so the border does not
                    // darken: at x = 0 and radius 1 the sum takes pixel 0 twice and pixel 1 once.
                    sum += line[std::clamp(x + tap, 0, width - 1)];
                }
                out[x] = static_cast<std::uint16_t>(sum);
            }
        }
    }
    std::vector<float> columnFalloff(static_cast<std::size_t>(width));
    std::vector<float> columnSlope(static_cast<std::size_t>(width));
    const double slopeX = camera.lightSlope * std::cos(camera.lightAngle);
    const double slopeY = camera.lightSlope * std::sin(camera.lightAngle);
    for (int x = 0; x < width; ++x) {
        // From -1 at the left edge to just under 1 at the right. The parts of the light that
        // depend on the column alone are worked out once here, not again in every row.
        const double dx = (x - width / 2.0) / (width / 2.0);
        columnFalloff[static_cast<std::size_t>(x)] = static_cast<float>(dx * dx);
        columnSlope[static_cast<std::size_t>(x)] = static_cast<float>(slopeX * dx);
    }
    const auto vignetting = static_cast<float>(camera.vignetting);
    // The noise below is a byte less 127.5, so this factor turns its range of 127.5 either way
    // into grainLevels either way.
    const auto grain = static_cast<float>(camera.grainLevels / 127.5);
    // Undoes both passes at once: at radius 1 an even tone of 240 sums to 9 * 240 = 2160, and a
    // ninth of that is 240 again.
    const float scale = 1.0F / static_cast<float>(taps * taps);
    const auto green = static_cast<float>(camera.greenTint);
    const auto blue = static_cast<float>(camera.blueTint);
    const auto brightness = static_cast<float>(camera.brightness);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const double dy = (y - height / 2.0) / (height / 2.0);
        const auto rowFalloff = static_cast<float>(dy * dy);
        const auto rowSlope = static_cast<float>(slopeY * dy);
        const std::uint16_t* rows[3][5] = {};
        for (int channel = 0; channel < channels; ++channel) {
            for (int tap = -radius; tap <= radius; ++tap) {
                rows[channel][tap + radius] =
                    across.data() + plane * static_cast<std::size_t>(channel) +
                    static_cast<std::size_t>(std::clamp(y + tap, 0, height - 1)) * width;
            }
        }
        auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const std::size_t column = static_cast<std::size_t>(x);
            // A corner has a falloff of 1 in each direction: with vignetting 0.15 and no slope its
            // light is 1 - 0.15 * 2 = 0.7. The slope is a factor of its own and brightens one side
            // as much as it dims the other.
            const float light = (1.0F - vignetting * (columnFalloff[column] + rowFalloff)) *
                                (1.0F + columnSlope[column] + rowSlope);
            float seen[3] = {};
            for (int channel = 0; channel < channels; ++channel) {
                int sum = 0;
                for (int tap = 0; tap < taps; ++tap) {
                    sum += rows[channel][tap][x];
                }
                seen[channel] = static_cast<float>(sum) * scale * light * brightness;
            }
            if (!colour) {
                // A grey page has filled only the first channel; the other two need the same tone
                // before the tints are applied.
                seen[1] = seen[0];
                seen[2] = seen[0];
            }
            // Grain comes from the seed and the pixel's place, not from Draws, so a pixel's noise
            // does not depend on the layout or on the order of the loops. One hash serves three
            // uses: its lowest byte moves all channels, the next red alone and the third blue
            // alone.
            const std::uint32_t noise =
                mixed(seed * 0x9E3779B9U ^ mixed(static_cast<std::uint32_t>(x) * 0x85EBCA6BU ^
                                                 static_cast<std::uint32_t>(y)));
            const float luma = grain * (static_cast<float>(noise & 0xFFU) - 127.5F);
            const float chromaRed =
                0.3F * grain * (static_cast<float>((noise >> 8) & 0xFFU) - 127.5F);
            const float chromaBlue =
                0.3F * grain * (static_cast<float>((noise >> 16) & 0xFFU) - 127.5F);
            const auto byte = [](float value) {
                // Clamped before rounding: strong grain can push a tone below 0 or above 255, and
                // qRgb() would keep only the low byte, turning white into black. Adding 0.5 to 255
                // still gives 255.
                return static_cast<int>(std::clamp(value, 0.0F, 255.0F) + 0.5F);
            };
            out[x] = qRgb(byte(seen[0] + luma + chromaRed), byte(seen[1] * green + luma),
                          byte(seen[2] * blue + luma + chromaBlue));
        }
    }
    return picture;
}

// The sheet seen at a slant, the camera nearer its foot: its top edge `narrowing` shorter than
// its foot and a little lower, about the frame's centre.
QTransform keystone(const QSize& frame, qreal narrowing)
{
    const qreal halfWidth = frame.width() / 2.0;
    const qreal halfHeight = frame.height() / 2.0;
    const QPolygonF square{QPointF(-halfWidth, -halfHeight), QPointF(halfWidth, -halfHeight),
                           QPointF(halfWidth, halfHeight), QPointF(-halfWidth, halfHeight)};
    const qreal top = -halfHeight * (1 - narrowing / 2);
    // The corners come in the same order as in `square`, since quadToQuad() pairs them by
    // position. In a frame of 6000 by 4000, a narrowing of 0.1 brings the top edge from 2000 to
    // 1900 px above the centre and its ends from 3000 to 2700 px out, while the foot stays.
    const QPolygonF seen{QPointF(-halfWidth * (1 - narrowing), top),
                         QPointF(halfWidth * (1 - narrowing), top), QPointF(halfWidth, halfHeight),
                         QPointF(-halfWidth, halfHeight)};
    QTransform transform;
    QTransform::quadToQuad(square, seen, transform);
    return transform;
}

// The picture a camera stores for the upright `picture` under the orientation tag 3, 6 or 8,
// which turns it back upright.
QImage storedTurned(const QImage& picture, int orientation)
{
    // The reverse of what the tag asks of a viewer: 6 means turn a quarter clockwise to see it
    // upright, so it is stored three quarters round, and 8 the other way about. Any other value
    // falls into the last case, so the caller must keep upright pages away.
    const int degrees = orientation == 3 ? 180 : orientation == 6 ? 270 : 90;
    return picture.transformed(QTransform().rotate(degrees));
}

void appendBigEndian16(QByteArray& bytes, int value)
{
    bytes.append(static_cast<char>((value >> 8) & 0xFF));
    bytes.append(static_cast<char>(value & 0xFF));
}

// The JPEG file with an EXIF segment holding the orientation tag alone, after its JFIF header.
QByteArray withOrientationTag(QByteArray jpeg, int orientation)
{
    // Too short to hold the start marker and the next one, which are read below.
    if (jpeg.size() < 4) {
        return {};
    }
    // A little-endian TIFF header and one directory of one entry: Orientation (0x0112), SHORT.
    static const char kTiff[] = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                 0,   1,   0,  0, 0, 0, 0, 0, 0, 0, 0,    0,    0};
    QByteArray exif("Exif", 4);
    exif.append(2, '\0');
    QByteArray tiff(kTiff, sizeof kTiff);
    // The value follows 8 bytes of header, 2 of entry count, and the entry's tag, type and count,
    // 2 + 2 + 4 bytes. The file is little-endian, so a number below 256 goes in its first byte.
    tiff[18] = static_cast<char>(orientation);
    exif.append(tiff);
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker: 6 bytes of Exif mark
    // and 26 of TIFF make 32, written as 34. JPEG lengths are big-endian even though the TIFF data
    // inside is not.
    appendBigEndian16(segment, static_cast<int>(exif.size()) + 2);
    segment.append(exif);
    // Right after the two bytes of the start marker, for a file without a JFIF header.
    qsizetype at = 2;
    if (static_cast<uchar>(jpeg.at(2)) == 0xFF && static_cast<uchar>(jpeg.at(3)) == 0xE0 &&
        jpeg.size() > 6) {
        // The JFIF length starts at byte 4 and counts itself, so with a length of 16 the header
        // ends, and the new segment goes in, at byte 20.
        at = 4 + ((static_cast<uchar>(jpeg.at(4)) << 8) | static_cast<uchar>(jpeg.at(5)));
    }
    jpeg.insert(at, segment);
    return jpeg;
}

} // namespace

// These words become part of the corpus's file names, from which most seeds are taken, so changing
// one repaints the pages of that face.
QString faceName(PrintFace face)
{
    switch (face) {
    case PrintFace::Sans:
        return QStringLiteral("regular");
    case PrintFace::SansBold:
        return QStringLiteral("bold");
    case PrintFace::Serif:
        return QStringLiteral("serif");
    case PrintFace::SerifBold:
        return QStringLiteral("serif-bold");
    }
    return {};
}

QList<CameraPage> cameraPageCorpus()
{
    // Nine kinds, in four faces with six pages each, open the corpus with 216 pages.
    static const QStringList kKinds{
        QStringLiteral("card"),
        QStringLiteral("alone"),
        QStringLiteral("letter-top-large"),
        QStringLiteral("letter-top-small"),
        QStringLiteral("letter-middle"),
        QStringLiteral("letter-bottom"),
        QStringLiteral("letterhead"),
        QStringLiteral("form"),
        QStringLiteral("label"),
    };
    static const QStringList kNames{
        QStringLiteral("LEFÈVRE Hélène"), QStringLiteral("GARÇON Éloïse"),
        QStringLiteral("BÉRANGER Noël"),  QStringLiteral("CÔTÉ Anaïs"),
        QStringLiteral("MÜLLER Zoé"),     QStringLiteral("DESCHÊNES Loïc"),
        QStringLiteral("MARTIN Claire"),  QStringLiteral("ROUSSEAU Mathieu"),
        QStringLiteral("FAURE Inès"),     QStringLiteral("GIRARD Théo"),
        QStringLiteral("BONNET Amélie"),  QStringLiteral("DUPONT Jean"),
    };
    constexpr int kPagesPerKindAndFace = 6;
    const PrintFace faces[] = {PrintFace::Sans, PrintFace::SansBold, PrintFace::Serif,
                               PrintFace::SerifBold};
    QList<CameraPage> corpus;
    int combination = 0;
    // Appends one page. A seed of 0 stands for none given and takes the hash of the file name, so
    // such a page stays the same when others are added around it. A serif form numbered 3 is
    // called form_serif_03.jpg.
    const auto add = [&corpus](const QString& kind, PrintFace face, const QString& name, int number,
                               std::uint32_t seed) {
        CameraPage page;
        page.kind = kind;
        page.face = face;
        page.name = name;
        page.expectedName = name;
        page.fileName = QStringLiteral("%1_%2_%3.jpg")
                            .arg(kind, faceName(face))
                            .arg(number, 2, 10, QLatin1Char('0'));
        page.seed = seed == 0 ? stableHash(page.fileName) : seed;
        // One page in eight from a 48-megapixel camera.
        if (corpus.size() % 8 == 5) {
            page.sizePx = QSize(8000, 6000);
        }
        corpus.append(page);
    };
    for (const QString& kind : kKinds) {
        for (const PrintFace face : faces) {
            for (int page = 0; page < kPagesPerKindAndFace; ++page) {
                // Each combination starts five names further on in the list of twelve: the first
                // takes names 0 to 5, the next 5 to 10, the third 10, 11 and then 0 to 3. As 5 and
                // 12 share no factor, every name gets its turn as the starting one.
                const auto name = kNames.at((combination * 5 + page) % kNames.size());
                add(kind, face, name, page + 1, 0);
            }
            ++combination;
        }
    }
    // Copies of pages that were missed: three name cards as the mass import sees them (the
    // seed picks their type size), a letter under a large bold name, a name alone in small
    // print, a form and a letterhead.
    const qsizetype reportedFrom = corpus.size();
    // The seeds are fixed because the remainder by 3 sets the type size: 1, 2 and 3 give the three
    // sizes of paintReportedCard(), one each.
    add(QStringLiteral("reported-card"), PrintFace::SansBold, QStringLiteral("MARTIN Claire"), 1,
        1);
    add(QStringLiteral("reported-card"), PrintFace::SansBold, QStringLiteral("LEFÈVRE Hélène"), 2,
        2);
    add(QStringLiteral("reported-card"), PrintFace::SansBold, QStringLiteral("CÔTÉ Anaïs"), 3, 3);
    add(QStringLiteral("reported-letter-top-large"), PrintFace::SansBold,
        QStringLiteral("BÉRANGER Noël"), 1, 0);
    add(QStringLiteral("reported-alone"), PrintFace::Sans, QStringLiteral("MARTIN Claire"), 1, 0);
    add(QStringLiteral("reported-form"), PrintFace::Sans, QStringLiteral("LEFÈVRE Hélène"), 1, 0);
    add(QStringLiteral("reported-letterhead"), PrintFace::Sans, QStringLiteral("GARÇON Éloïse"), 1,
        0);
    // Name cards of the mass import's small-print folders: the name smaller than the date.
    const char* const smallCardNames[] = {"DUPONT Marie",  "LEFÈVRE Hélène", "MARTIN Claire",
                                          "GARÇON Éloïse", "BÉRANGER Noël",  "DUPONT Marie"};
    for (int number = 1; number <= 6; ++number) {
        // Seeds 1 to 6 alternate between the two sizes in paintKind(): odd ones give capitals of
        // 1/140 of the frame, even ones of 1/87.
        add(QStringLiteral("reported-small-card"), PrintFace::SansBold,
            QString::fromUtf8(smallCardNames[number - 1]), number, std::uint32_t(number));
    }
    // Pages photographed as the kinds above were not: each kind in every face, the names spread
    // over them.
    const qsizetype photographedFrom = corpus.size();
    const auto addKind = [&](const QString& kind, int count,
                             const std::function<void(CameraPage&, int)>& shape) {
        for (int number = 1; number <= count; ++number) {
            // Steps of 7 through 12 names meet each name once in twelve pages. The length of the
            // kind's text shifts the start, so kinds of different length mostly begin with
            // different names.
            add(kind, faces[number % 4], kNames.at((number * 7 + kind.size()) % kNames.size()),
                number, 0);
            // Runs after the page was added, with its file name and seed already set. A shape that
            // renames the page must therefore hash the new name itself.
            shape(corpus.last(), number);
        }
    };
    // Desks from dark to almost the paper's tone, spread evenly.
    addKind(QStringLiteral("perspective"), 12, [](CameraPage& page, int number) {
        // Takes the middle of twelve equal steps between 0.3 and 0.92: about 0.326 for the first
        // page and 0.894 for the last.
        page.deskShare = 0.3 + 0.62 * (number - 0.5) / 12;
    });
    addKind(QStringLiteral("photograph"), 16, [](CameraPage&, int) {});
    addKind(QStringLiteral("grain"), 16, [](CameraPage&, int) {});
    addKind(QStringLiteral("exif"), 12, [](CameraPage& page, int number) {
        // Four pages each: numbers 3, 6, 9 and 12 are upside down, and the others lie on one side
        // or the other.
        page.orientation = number % 3 == 0 ? 3 : number % 3 == 1 ? 6 : 8;
    });
    addKind(QStringLiteral("png"), 10, [](CameraPage& page, int) {
        // The ending also picks the encoder in photographCameraPage(), so this is what makes the
        // page a PNG file.
        page.fileName.replace(QLatin1String(".jpg"), QLatin1String(".png"));
        page.seed = stableHash(page.fileName);
        // A phone's 12 megapixels: a PNG file of 24 would be a hundred megabytes.
        page.sizePx = QSize(4032, 3024);
    });
    // More copies of pages that were missed: a letterhead under a smaller name, names alone in
    // small print, and a page stored turned, its orientation tag 8, and tilted.
    const auto addReported = [&](const QString& kind, PrintFace face, const QString& name,
                                 int number, qreal capDivisor) {
        add(kind, face, name, number, 0);
        // Set after the seed was taken from the file name, so another size leaves the page's seed
        // as it is.
        corpus.last().capDivisor = capDivisor;
    };
    for (int number = 2; number <= 5; ++number) {
        addReported(QStringLiteral("reported-letterhead"), faces[number % 4],
                    QStringLiteral("LEFÈVRE Hélène"), number, 50);
    }
    addReported(QStringLiteral("reported-alone"), PrintFace::SansBold, QStringLiteral("CÔTÉ Anaïs"),
                1, 125);
    addReported(QStringLiteral("reported-alone"), PrintFace::Sans, QStringLiteral("GIRARD Théo"), 2,
                100);
    addReported(QStringLiteral("reported-alone"), PrintFace::Sans, QStringLiteral("DUPONT Jean"), 3,
                150);
    addReported(QStringLiteral("reported-exif"), PrintFace::Sans, QStringLiteral("BONNET Amélie"),
                1, 60);
    corpus.last().orientation = 8;
    corpus.last().tiltDegrees = 3.0;
    // Gives the reported pages and the photographed JPEG pages one size, also over the 8000 by
    // 6000 that add() may have set. The PNG pages keep their own. Pages added after this loop are
    // not reached and have to set a size themselves where they need one.
    for (qsizetype index = reportedFrom; index < corpus.size(); ++index) {
        if (index < photographedFrom ||
            !corpus.at(index).fileName.endsWith(QLatin1String(".png"))) {
            corpus[index].sizePx = QSize(6000, 4000);
        }
    }
    // A name beside or under a colour print of the patient, photographed in colour.
    addKind(QStringLiteral("photograph-colour"), 16, [](CameraPage&, int) {});
    // And in the smaller print of a card's name, 1/55 to 1/110 of the frame.
    for (int number = 17; number <= 28; ++number) {
        // The 5 is what addKind() would use for this kind, 17 characters modulo 12, so names,
        // faces and numbers go on from its sixteen pages without a break or a repeated file name.
        add(QStringLiteral("photograph-colour"), faces[number % 4],
            kNames.at((number * 7 + 5) % kNames.size()), number, 0);
        // Even steps of 5 from 55 for number 17 to 110 for number 28.
        corpus.last().capDivisor = 55 + 55 * (number - 17) / 11.0;
    }
    // Letterheads under a name of 1/50 at the left margin, close to a logo or a bar at its left,
    // half of them LEFÈVRE Hélène, whose first capital stands nearest the logo.
    addKind(QStringLiteral("letterhead-logo"), 12, [](CameraPage& page, int number) {
        if (number % 2 == 1) {
            page.name = QStringLiteral("LEFÈVRE Hélène");
            // The expected name was copied from the first one in add() and must follow the change,
            // or a test would look for a name that is not on the page.
            page.expectedName = page.name;
        }
        page.sizePx = QSize(6000, 4000);
    });
    // More copies of missed pages in other seeds: CÔTÉ Anaïs alone in bold at 1/125, and pages
    // stored turned under the orientation tag 8 and tilted 3 degrees.
    for (int number = 4; number <= 9; ++number) {
        addReported(QStringLiteral("reported-alone"), PrintFace::SansBold,
                    QStringLiteral("CÔTÉ Anaïs"), number, 125);
        corpus.last().sizePx = QSize(6000, 4000);
    }
    for (int number = 2; number <= 7; ++number) {
        addReported(QStringLiteral("reported-exif"), faces[number % 4],
                    kNames.at((number * 5) % kNames.size()), number, 60);
        corpus.last().orientation = 8;
        corpus.last().tiltDegrees = 3.0;
        corpus.last().sizePx = QSize(6000, 4000);
    }
    // Screens photographed with the name among the menu rows: in a dark theme, and in a light
    // one under a lamp's glare.
    addKind(QStringLiteral("screen-dark"), 8,
            [](CameraPage& page, int) { page.sizePx = QSize(6000, 4000); });
    addKind(QStringLiteral("screen-glare"), 8,
            [](CameraPage& page, int) { page.sizePx = QSize(6000, 4000); });
    // A soft shadow band across the name, the light within it from 0.3 to 0.8 of the page's.
    addKind(QStringLiteral("shadow"), 12, [](CameraPage& page, int number) {
        page.sizePx = QSize(6000, 4000);
        // From 0.3 for the first page to 0.8 for the twelfth, in eleven equal steps.
        page.shadowLight = 0.3 + 0.5 * (number - 1) / 11.0;
    });
    // PNG pages at a camera's 24 megapixels.
    addKind(QStringLiteral("png-24mp"), 10, [](CameraPage& page, int) {
        page.fileName.replace(QLatin1String(".jpg"), QLatin1String(".png"));
        page.seed = stableHash(page.fileName);
        page.sizePx = QSize(6000, 4000);
    });
    return corpus;
}

QByteArray photographCameraPage(const CameraPage& page)
{
    Draws draws(page.seed);
    // The whole camera is drawn first, also for kinds that replace most of it below, so each
    // kind's own draws start at the same place in the sequence.
    Camera camera = cameraFor(draws);
    const bool reportedCard = page.kind == QLatin1String("reported-card") ||
                              page.kind == QLatin1String("reported-small-card");
    if (reportedCard) {
        // As the camera folders of the mass import hold them.
        camera.tiltDegrees = 0.8 + 1.2 * draws.between(-1.0, 1.0);
        camera.paperTone = 234;
        camera.inkTone = 24;
        camera.deskTone = 61;
        camera.blurRadiusPx = 1;
        camera.vignetting = 0.12;
        camera.lightSlope = 0.0;
        camera.grainLevels = 5.0;
        camera.quality = 91;
        camera.progressive = false;
    } else if (page.kind == QLatin1String("label")) {
        camera.deskTone = 35 + draws.below(60);
    } else if (page.kind == QLatin1String("perspective")) {
        // The desk is a share of this page's own paper tone, so the contrast between them is the
        // same on bright and on dull paper: a share of 0.6 under paper of 240 gives a desk of 144.
        const qreal deskShare = page.deskShare > 0 ? page.deskShare : draws.between(0.3, 0.92);
        camera.deskTone = qRound(camera.paperTone * deskShare);
        // Half of them in even light and almost no grain, as a scanning app's camera gives.
        if (draws.chance(0.5)) {
            camera.grainLevels = 1;
            camera.vignetting = 0;
            camera.lightSlope = 0;
        }
    } else if (page.kind == QLatin1String("grain")) {
        // Uniform grain of this standard deviation.
        camera.grainLevels = draws.between(4.0, 24.0) * std::sqrt(3.0);
        camera.brightness = draws.between(0.45, 0.75);
        // The page's own values replace numbers that were already drawn, so fixing them changes
        // nothing in the layout painted afterwards.
        if (page.grainSigma) {
            camera.grainLevels = *page.grainSigma * std::sqrt(3.0);
        }
        if (page.brightness) {
            camera.brightness = *page.brightness;
        }
    } else if (page.kind == QLatin1String("exif")) {
        camera.tiltDegrees = (draws.chance(0.5) ? -1.0 : 1.0) * draws.between(2.0, 8.0);
    }
    // Comes after all the kinds' settings, so a tilt given by the page wins over any of them.
    if (page.tiltDegrees) {
        camera.tiltDegrees = *page.tiltDegrees;
    }
    // The scene as it stands upright; a camera held sideways stores it turned.
    const bool sideways = page.orientation == 6 || page.orientation == 8;
    // sizePx is the size of the stored file. For a page stored on its side the scene is painted
    // with the sides swapped, 4000 by 6000 for a file of 6000 by 4000, and storedTurned() swaps
    // them back.
    const QSize frame = sideways ? page.sizePx.transposed() : page.sizePx;
    // Painted in grey, the tones the camera's luma sees, but for a page holding a colour print.
    QImage tones(frame, page.kind == QLatin1String("photograph-colour")
                            ? QImage::Format_RGB32
                            : QImage::Format_Grayscale8);
    tones.fill(QColor(camera.deskTone, camera.deskTone, camera.deskTone));
    {
        // Lives in a block of its own so that it has let go of the image before photographed()
        // reads it.
        QPainter painter(&tones);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Moving the origin before turning makes the scene tilt about the frame's centre; the
        // other way round it would swing about the top left corner.
        painter.translate(frame.width() / 2.0, frame.height() / 2.0);
        painter.rotate(camera.tiltDegrees);
        if (page.kind == QLatin1String("perspective")) {
            // Combined with the present transform, the slant is applied first and the tilt after
            // it, about the same centre.
            painter.setTransform(keystone(frame, draws.between(0.02, 0.16)), true);
        }
        const Shot shot{painter,
                        page,
                        camera,
                        draws,
                        static_cast<qreal>(frame.width()),
                        static_cast<qreal>(frame.height())};
        if (page.kind == QLatin1String("shadow")) {
            const QRectF name = paintShadowedName(shot);
            // Made while the painter is still active, since its transform is needed to lay the
            // band over the name.
            const QImage band =
                shadowBand(frame, painter.transform(), name, page.shadowLight.value_or(0.5), draws);
            // The painter must be finished before the loop below writes to the image's bytes
            // itself.
            painter.end();
            for (int y = 0; y < frame.height(); ++y) {
                uchar* out = tones.scanLine(y);
                const uchar* light = band.constScanLine(y);
                for (int x = 0; x < frame.width(); ++x) {
                    // Multiplies each tone by the light, with 255 as full: at 204, which is 0.8,
                    // paper of 240 becomes 192 and ink of 30 becomes 24. Adding 127 rounds to the
                    // nearest level, and full light leaves the tone exactly as it was. One byte a
                    // pixel is right here because this kind is painted in greyscale.
                    out[x] = static_cast<uchar>((out[x] * light[x] + 127) / 255);
                }
            }
        } else {
            paintKind(shot);
        }
    }
    const QImage picture = photographed(tones, camera, page.seed);
    // The PNG way returns before the orientation is looked at, so a PNG page has to keep
    // orientation 1. A failed write gives empty bytes and no partial file.
    if (page.fileName.endsWith(QLatin1String(".png"))) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
            return {};
        }
        return bytes;
    }
    JpegCoding coding;
    coding.quality = camera.quality;
    coding.progressive = camera.progressive;
    if (page.orientation == 1) {
        return encodeJpeg(picture, coding);
    }
    // Turns the finished picture, light and grain included, as a sensor held sideways would record
    // it, and then adds the tag that tells a viewer how to set it upright.
    return withOrientationTag(encodeJpeg(storedTurned(picture, page.orientation), coding),
                              page.orientation);
}

} // namespace orvanta::testing
