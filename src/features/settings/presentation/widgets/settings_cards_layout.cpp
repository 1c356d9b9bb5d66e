/*
 * Places cards in a grid of one or two equal columns whose row heights follow the tallest card.
 * Measuring and placing share doLayout(): heightForWidth() runs it without touching the items,
 * setGeometry() runs it again to move them, so the reported height matches the placed result for
 * the same width.
 */
#include "src/features/settings/presentation/widgets/settings_cards_layout.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

SettingsCardsLayout::SettingsCardsLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

SettingsCardsLayout::~SettingsCardsLayout()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

// The limit itself still gives one column: 900 yields 1, 901 yields 2.
int SettingsCardsLayout::columnsForWidth(int availableWidth)
{
    return availableWidth > kTwoColumnsAboveWidthPx ? 2 : 1;
}

// Takes the outer padding and the gaps off before dividing: 932 gives (932 - 32 - 16) / 2 = 442.
// Widths below the padding would go negative and are held at 0.
int SettingsCardsLayout::cardWidthForWidth(int availableWidth)
{
    const int columns = columnsForWidth(availableWidth);
    const int width = (availableWidth - 2 * kPaddingPx - (columns - 1) * kSpacingPx) / columns;
    return std::max(0, width);
}

void SettingsCardsLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int SettingsCardsLayout::count() const
{
    return static_cast<int>(m_items.size());
}

// QList::value() gives null for an index out of range, which Qt relies on to end its walk over the
// items.
QLayoutItem* SettingsCardsLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* SettingsCardsLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    return m_items.takeAt(index);
}

Qt::Orientations SettingsCardsLayout::expandingDirections() const
{
    return {};
}

int SettingsCardsLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize SettingsCardsLayout::minimumSize() const
{
    return QSize(2 * kPaddingPx, 2 * kPaddingPx);
}

QSize SettingsCardsLayout::sizeHint() const
{
    // At exactly this width the cards form one column, so the hinted height is that of the
    // single-column stack.
    const int width = kTwoColumnsAboveWidthPx;
    return QSize(width, heightForWidth(width));
}

void SettingsCardsLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// Returns the total height including padding. With two columns and card heights 100, 150 and 80,
// the second row starts at 16 + 150 + 16 = 182 and the result is 182 + 80 + 16 = 278.
int SettingsCardsLayout::doLayout(const QRect& rect, bool apply) const
{
    const int columns = columnsForWidth(rect.width());
    const int cardWidth = cardWidthForWidth(rect.width());
    int y = rect.y() + kPaddingPx;
    int column = 0;
    int rowHeight = 0;
    bool rowOpen = false;
    for (QLayoutItem* item : m_items) {
        QWidget* widget = item->widget();
        // A hidden card gives up its cell and the next one moves into it.
        if (widget && widget->isHidden()) {
            continue;
        }
        // The row is closed when a further visible card turns up, so a full last row adds no
        // trailing gap.
        if (column == columns) {
            y += rowHeight + kSpacingPx;
            column = 0;
            rowHeight = 0;
        }
        const int height =
            item->hasHeightForWidth() ? item->heightForWidth(cardWidth) : item->sizeHint().height();
        if (apply) {
            const int x = rect.x() + kPaddingPx + column * (cardWidth + kSpacingPx);
            item->setGeometry(QRect(x, y, cardWidth, std::max(0, height)));
        }
        rowHeight = std::max(rowHeight, height);
        rowOpen = true;
        ++column;
    }
    if (rowOpen) {
        y += rowHeight;
    }
    return y + kPaddingPx - rect.y();
}

} // namespace orvanta
