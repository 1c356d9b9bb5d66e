#include "platform/widgets/content_scroll_area.h"

#include "platform/widgets/wheel_scrolls_page.h"

#include <algorithm>

namespace orvanta {

ContentScrollArea::ContentScrollArea(QWidget* parent)
    : QScrollArea(parent)
{
    letWheelScrollPage(this);
    // A holder that shows no focus: a click on its rows leaves the keyboard where it was, and
    // Tab goes to the controls in it.
    setFocusPolicy(Qt::NoFocus);
}

void ContentScrollArea::setWantedHeight(int heightPx)
{
    if (heightPx == m_wantedHeightPx) {
        return;
    }
    m_wantedHeightPx = heightPx;
    updateGeometry();
}

void ContentScrollArea::setMinimumContentHeight(int heightPx)
{
    m_minimumHeightPx = heightPx;
    updateGeometry();
}

QSize ContentScrollArea::sizeHint() const
{
    return QSize(QScrollArea::sizeHint().width(), m_wantedHeightPx);
}

QSize ContentScrollArea::minimumSizeHint() const
{
    return QSize(QScrollArea::minimumSizeHint().width(),
                 std::min(m_wantedHeightPx, m_minimumHeightPx));
}

} // namespace orvanta
