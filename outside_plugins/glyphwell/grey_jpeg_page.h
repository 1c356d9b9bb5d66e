#pragma once

#include "outside_plugins/glyphwell/glyphwell_export.h"

#include "outside_plugins/glyphwell/decode_memory_budget.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>

namespace orvanta {

// A JPEG file's pictures in grey, as one reading of a page asks for them: the whole page at
// some halving, then bands of rows at finer ones. A file of one scan is decoded again for each
// picture. A file of several scans (progressive, or one scan per component) has its scans read
// once, on the first picture asked for; what the pictures need of its coefficients (the luma,
// or every ink of a CMYK file) is then kept as a file of one scan, a few megabytes, from which
// every later picture is decoded, and the coefficients themselves (up to 400 MB) are given back
// at once. (A layout of more blocks an MCU than one scan of every component may hold, which
// only files whose every scan carries one component have, is kept in a scan for each
// component instead: its decodes keep every coefficient, counted with the copy.)
//
// Each decode takes its memory from `budget` (the one all readers share unless given), waiting
// for room; one that needs more than the whole budget gives no picture, and refusal() says why.
// The copy of one scan is counted there too, while it is written and for as long as the page
// lives, with the room its decodes take: those decodes never wait, as the page holds memory
// that waiting decodes may need.
// Not safe across threads: one reading of one page.
class GLYPHWELL_EXPORT GreyJpegPage {
public:
    explicit GreyJpegPage(QByteArray bytes,
                          DecodeMemoryBudget& budget = DecodeMemoryBudget::shared());

    // The whole page at 1/`reduction` (1, 2, 4 or 8: the DCT scaling gives the sides rounded
    // up), or none when some row of it would not come from the file's data.
    QImage whole(int reduction);
    // Only `storedRect` (in the file's full-size pixels, before any orientation tag turns the
    // picture) at 1/`reduction`: the part of the rectangle inside the picture, rounded out to
    // whole pixels of the reduced size. None when the page does not decode whole.
    QImage region(const QRect& storedRect, int reduction);

    // For tests, before the first picture: the copy of one scan starts with little room, and a
    // growth of it past the first `growths` fails as an allocation that fails does.
    void failCopyGrowthsAfterForTesting(int growths) { m_copyGrowthsForTesting = growths; }

    // How often the file's entropy-coded data has been read so far.
    int dataDecodes() const { return m_dataDecodes; }
    // Why the page gave no picture when it is a real picture too large for the decode budget,
    // or coded in more scans than a page may have (said in English, for the log); empty
    // otherwise.
    QString refusal() const { return m_refusal; }

private:
    // Reads a file of several scans into its copy of one scan; false when it does not decode
    // whole.
    bool copyScans();
    // Whether a picture can be decoded from the page, counting the read of its data it takes.
    bool readyToDecode();
    const QByteArray& decodedBytes() const;
    // The share the page holds for its copy and the decodes of it; none without a copy.
    DecodeMemoryBudget::Share* heldShare();

    QByteArray m_bytes;
    DecodeMemoryBudget* m_budget = nullptr;
    enum class State { Unknown, OneScan, Copied, Unreadable };
    State m_state = State::Unknown;
    // The copy of one scan of a file of several, and its share of the budget.
    QByteArray m_oneScan;
    DecodeMemoryBudget::Share m_held;
    int m_dataDecodes = 0;
    QString m_refusal;
    int m_copyGrowthsForTesting = -1;
};

} // namespace orvanta
