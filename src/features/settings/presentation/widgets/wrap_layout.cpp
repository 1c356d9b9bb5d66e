/*
 * Flows items like words in a paragraph, each at its size hint. doLayout() does the work for both
 * measuring and placing, with apply telling the two apart, so heightForWidth() and setGeometry()
 * break lines at the same points. Items that report themselves empty, such as hidden widgets, take
 * neither room nor spacing.
 */
#include "src/features/settings/presentation/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

WrapLayout::WrapLayout(QWidget* parent, int spacingPx)
    : QLayout(parent)
    , m_spacingPx(spacingPx)
{
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    return m_items.takeAt(index);
}

int WrapLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

// Room for the largest single item, since a narrow layout can put each item on its own line.
QSize WrapLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    return size;
}

// The size of everything on one line: hints 50 and 70 wide with spacing 8 give 128.
QSize WrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacingPx : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    return QSize(width, height);
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

int WrapLayout::doLayout(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The first item of a line stays there even when too wide, which avoids an empty line
        // above it. QRect::right() is x + width - 1, hence the + 1: in a width of 100, an item 52
        // wide at x = 48 just fits.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_spacingPx;
            lineHeight = 0;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), hint));
        }
        x += hint.width() + m_spacingPx;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

} // namespace orvanta
