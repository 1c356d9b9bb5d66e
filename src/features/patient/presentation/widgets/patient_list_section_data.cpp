/*
 * Lays out the patients as a scrolling grid and keeps cards placed only for the rows in view.
 * Replacing the list or resizing first updates the scroll range, then calls layoutCards();
 * scrolling reaches it through scrollContentsBy(). layoutCards() derives the visible index range
 * from the offset, moves cards outside it to m_spare, and fills gaps through takeCard(), which
 * prefers a spare card to a new one. A card is in either m_cards or m_spare between calls, and the
 * viewport is its parent.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"

#include "src/features/patient/presentation/widgets/patient_widget.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace orvanta {

PatientListSectionData::PatientListSectionData(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("patientGrid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(48);
}

void PatientListSectionData::setPatients(ShownPatients patients)
{
    m_patients = std::move(patients);
    // The range comes first: narrowing it can clamp the offset that layoutCards() reads.
    updateScrollRange();
    layoutCards();
}

int PatientListSectionData::columnCountFor(int widthPx)
{
    if (widthPx <= 0) {
        return 1;
    }
    // (width - spacing * (n - 1)) / n <= max  <=>  n >= (width + spacing) / (max + spacing)
    const int step = kMaxTileExtentPx + kSpacingPx;
    // Rounds up in integers with a step of 208: width 404 gives 623 / 208 = 2 columns of exactly
    // 196, and width 600 gives 819 / 208 = 3 columns of 192.
    return std::max(1, (widthPx + kSpacingPx + step - 1) / step);
}

int PatientListSectionData::columnCount() const
{
    return columnCountFor(viewport()->width());
}

int PatientListSectionData::tileExtentPx() const
{
    const int columns = columnCount();
    return std::max(0, (viewport()->width() - kSpacingPx * (columns - 1)) / columns);
}

int PatientListSectionData::contentHeightPx() const
{
    const int count = m_patients.size();
    const int columns = columnCount();
    // Rounds up so that a partly filled last row counts: 7 patients in 3 columns take 3 rows.
    const int rows = (count + columns - 1) / columns;
    const int gridPx = rows == 0 ? 0 : rows * tileExtentPx() + (rows - 1) * kSpacingPx;
    return 2 * kVerticalPaddingPx + gridPx;
}

int PatientListSectionData::scrollOffsetPx() const
{
    return verticalScrollBar()->value();
}

void PatientListSectionData::setScrollOffsetPx(int offsetPx)
{
    verticalScrollBar()->setValue(offsetPx);
    // A changed value has already led to a layout through scrollContentsBy(); this call also
    // covers an unchanged one.
    layoutCards();
}

QList<PatientWidget*> PatientListSectionData::visibleCards() const
{
    auto cards = m_cards;
    std::sort(cards.begin(), cards.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<PatientWidget*> result;
    for (const auto& [index, card] : cards) {
        result.append(card);
    }
    return result;
}

PatientWidget* PatientListSectionData::cardAt(int index) const
{
    for (const auto& [position, card] : m_cards) {
        if (position == index) {
            return card;
        }
    }
    return nullptr;
}

void PatientListSectionData::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutCards();
}

void PatientListSectionData::scrollContentsBy(int, int)
{
    // The deltas are ignored because each card's position is computed afresh from the current
    // offset.
    layoutCards();
}

bool PatientListSectionData::viewportEvent(QEvent* event)
{
    // The viewport draws nothing itself; the cards are its children.
    if (event->type() == QEvent::Paint) {
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void PatientListSectionData::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int viewportPx = viewport()->height();
    bar->setPageStep(std::max(1, viewportPx));
    // The scroll bar clamps its value: the offset stops hard at both ends.
    bar->setRange(0, std::max(0, contentHeightPx() - viewportPx));
}

PatientWidget* PatientListSectionData::takeCard()
{
    if (!m_spare.empty()) {
        PatientWidget* card = m_spare.back();
        m_spare.pop_back();
        return card;
    }
    auto* card = new PatientWidget(PatientEntity{}, viewport());
    // Connected once, when the card is made. A spare card keeps these connections, and connecting
    // it again on reuse would emit patientClicked twice for one click.
    connect(card, &PatientWidget::clicked, this, &PatientListSectionData::patientClicked);
    connect(card, &PatientWidget::contextMenuRequested, this,
            &PatientListSectionData::patientContextMenuRequested);
    return card;
}

void PatientListSectionData::layoutCards()
{
    const int count = m_patients.size();
    const int columns = columnCount();
    const int tilePx = tileExtentPx();
    const int rowStepPx = tilePx + kSpacingPx;
    const int offsetPx = scrollOffsetPx();
    const int viewportPx = viewport()->height();

    // The range starts out empty, with last before first: without patients or with a zero tile
    // size, the cards in use all become spare and none is placed.
    int first = 0;
    int last = -1;
    if (count > 0 && tilePx > 0) {
        // With 3 columns of 192, a row step of 204, offset 500 and a viewport height of 400, top
        // is 484 and bottom 884, so rows 2 to 4 are in view: positions 6 to 14, cut at the last
        // patient.
        const int top = std::max(0, offsetPx - kVerticalPaddingPx);
        const int bottom = offsetPx + viewportPx - kVerticalPaddingPx;
        const int firstRow = top / rowStepPx;
        const int lastRow = std::max(firstRow, bottom / rowStepPx);
        first = firstRow * columns;
        last = std::min(count - 1, (lastRow + 1) * columns - 1);
    }

    // Cards that left the view become spare; the others keep their patient.
    std::vector<std::pair<int, PatientWidget*>> kept;
    for (const auto& entry : m_cards) {
        if (entry.first >= first && entry.first <= last) {
            kept.push_back(entry);
        } else {
            entry.second->hide();
            m_spare.push_back(entry.second);
        }
    }
    m_cards.clear();
    for (int index = first; index <= last; ++index) {
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [index](const auto& entry) { return entry.first == index; });
        PatientWidget* card = found != kept.end() ? found->second : takeCard();
        // A kept card may still show the patient that an earlier list had at this position. The
        // comparison avoids a setPatient() call when nothing changed, as during plain scrolling.
        if (!(card->patient() == m_patients.at(index))) {
            card->setPatient(m_patients.at(index));
        }
        const int row = index / columns;
        const int column = index % columns;
        // These are viewport coordinates: with the offset subtracted, a row scrolled partly past
        // the top gets a negative y.
        card->setGeometry(column * (tilePx + kSpacingPx),
                          kVerticalPaddingPx + row * rowStepPx - offsetPx, tilePx, tilePx);
        card->show();
        m_cards.emplace_back(index, card);
    }
}

} // namespace orvanta
