/*
 * Arranges layout items in rows that wrap at the available width. A single routine does both the
 * measuring and the placing: heightForWidth runs it without moving anything, and setGeometry runs
 * it again with the real rectangle, so both use the same row breaks. Items that report themselves
 * empty take neither room nor spacing. The layout owns its items from addItem until takeAt hands
 * them back.
 */
#include "platform/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

WrapLayout::WrapLayout(QWidget* parent, int horizontalSpacingPx, int verticalSpacingPx,
                       Qt::Alignment rowAlignment)
    : QLayout(parent)
    , m_horizontalSpacingPx(horizontalSpacingPx)
    , m_verticalSpacingPx(verticalSpacingPx)
    , m_rowAlignment(rowAlignment)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    // takeAt answers null once the list is empty, which ends the loop. Deleting a layout item does
    // not delete the widget it wraps.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int WrapLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until it gets null, so an index out of range must
    // answer null and not assert.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            // The widest and the tallest single item, not a sum: at the narrowest, each row holds
            // one item, and the extra height comes from heightForWidth.
            size = size.expandedTo(item->minimumSize());
        }
    }
    return size;
}

QSize WrapLayout::sizeHint() const
{
    // Everything on one row.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // Spacing comes only before the second and later shown items: widths 50, 70 and 30 with
        // spacing 8 give 50 + 78 + 38 = 166.
        width += hint.width() + (shown > 0 ? m_horizontalSpacingPx : 0);
        height = std::max(height, hint.height());
        ++shown;
    }
    return {width, height};
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Works in two passes: it breaks the items into rows, then walks the rows downwards, moving items
// only when apply is set. The answer is the height used: rows of 20 and 30 with spacing 6 give 56,
// no shown items give 0.
int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    struct Row {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows;
    Row current;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        const int widthWithItem = current.items.isEmpty()
                                      ? hint.width()
                                      : current.width + m_horizontalSpacingPx + hint.width();
        // A row is closed only when it already holds something, so an item wider than the
        // rectangle still gets a row. At width 100 and spacing 10, items of 60 and 30 fill the row
        // exactly (100 is not over), and a next one of 20 starts a new row.
        if (!current.items.isEmpty() && widthWithItem > rect.width()) {
            rows.append(current);
            current = Row{};
        }
        current.width = current.items.isEmpty()
                            ? hint.width()
                            : current.width + m_horizontalSpacingPx + hint.width();
        current.height = std::max(current.height, hint.height());
        current.items.append(item);
    }
    if (!current.items.isEmpty()) {
        rows.append(current);
    }

    int y = rect.y();
    for (int rowIndex = 0; rowIndex < rows.size(); ++rowIndex) {
        const Row& row = rows.at(rowIndex);
        if (rowIndex > 0) {
            y += m_verticalSpacingPx;
        }
        if (apply) {
            const int freePx = std::max(0, rect.width() - row.width);
            int x = rect.x() + ((m_rowAlignment & Qt::AlignHCenter) ? freePx / 2 : 0);
            for (QLayoutItem* item : row.items) {
                const QSize hint = item->sizeHint();
                // An item wider than the whole rectangle is narrowed to it; its height stays the
                // preferred one.
                const int width = std::min(hint.width(), rect.width());
                item->setGeometry(
                    QRect(x, y + (row.height - hint.height()) / 2, width, hint.height()));
                x += width + m_horizontalSpacingPx;
            }
        }
        y += row.height;
    }
    return y - rect.y();
}

} // namespace orvanta
