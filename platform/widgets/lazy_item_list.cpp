/*
 * Keeps a table of item tops, computed from the delegate's height estimates, and turns the scroll
 * bar's value into a small set of child widgets placed by that table. relayout rebuilds the table
 * when the width or item count no longer matches it, then sets the scroll range; updateBuilt
 * drops, creates and places widgets for the current offset, so it runs after the table or the
 * offset changes. Widgets that need more than their estimate feed that height back through
 * fitBuiltItems, which recomputes the table and calls updateBuilt again.
 */
#include "platform/widgets/lazy_item_list.h"

#include <QEasingCurve>
#include <QEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVariantAnimation>

#include <algorithm>

namespace orvanta {

LazyItemList::LazyItemList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("LazyItemList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(40);
}

void LazyItemList::setItems(int count, Delegate delegate)
{
    for (const QPointer<QWidget>& widget : std::as_const(m_built)) {
        if (widget) {
            // deleteLater waits for the event loop, so the old widget is hidden at once to keep it
            // from showing among the new items.
            widget->hide();
            widget->deleteLater();
        }
    }
    m_built.clear();
    if (m_scroll) {
        m_scroll->stop();
    }
    m_count = std::max(0, count);
    m_delegate = std::move(delegate);
    // No real width equals -1, so relayout recomputes the tops even when the count and the width
    // are the same as before.
    m_layoutWidth = -1;
    relayout();
    verticalScrollBar()->setValue(0);
    // Called directly because setValue(0) reports no change when the bar is already at 0.
    updateBuilt();
}

void LazyItemList::setSpacing(int spacingPx)
{
    m_spacingPx = spacingPx;
    m_layoutWidth = -1;
    relayout();
    updateBuilt();
}

int LazyItemList::itemTop(int index) const
{
    if (index < 0 || index >= m_tops.size()) {
        return 0;
    }
    return m_tops[index];
}

int LazyItemList::contentHeight() const
{
    return m_tops.isEmpty() ? 0 : m_tops.last();
}

int LazyItemList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

int LazyItemList::estimatedHeight(int index, int width) const
{
    return m_delegate.heightFor ? m_delegate.heightFor(index, width) : 0;
}

// Fills m_count + 1 entries, so item i spans m_tops[i] to m_tops[i + 1], including the gap after
// it. Heights 30 and 50 with spacing 10 give 0, 40, 90; the last item has no gap, so 90 is the
// content's end.
void LazyItemList::computeTops(int width)
{
    m_tops.clear();
    m_tops.reserve(m_count + 1);
    int top = 0;
    for (int i = 0; i < m_count; ++i) {
        m_tops.append(top);
        top += std::max(estimatedHeight(i, width), m_fittedHeights.value(i, 0));
        if (i + 1 < m_count) {
            top += m_spacingPx;
        }
    }
    m_tops.append(top);
}

void LazyItemList::updateRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int viewHeightPx = viewport()->height();
    bar->setPageStep(viewHeightPx);
    // A range that makes the bar appear or vanish can change the viewport's width, which comes
    // back through viewportEvent as another relayout.
    bar->setRange(0, std::max(0, contentHeight() - viewHeightPx));
}

void LazyItemList::relayout()
{
    const int width = viewport()->width();
    if (width != m_layoutWidth || m_tops.size() != m_count + 1) {
        m_layoutWidth = width;
        // What an item needed at another width says nothing of this one.
        m_fittedHeights.clear();
        computeTops(width);
        // Items already built take their new size, then say what they need at it.
        for (auto it = m_built.begin(); it != m_built.end(); ++it) {
            if (it.value()) {
                const int index = it.key();
                it.value()->resize(width, m_tops[index + 1] - m_tops[index] -
                                              (index + 1 < m_count ? m_spacingPx : 0));
            }
        }
        fitBuiltItems();
    }
    // The view's height also changes alone (a footer shown under the list, a shorter window):
    // the end of the range follows it, so the last item is always reached whole.
    updateRange();
}

void LazyItemList::fitBuiltItems()
{
    if (m_tops.size() != m_count + 1) {
        return;
    }
    const int width = m_layoutWidth;
    bool changed = false;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        QWidget* widget = it.value();
        if (!widget) {
            continue;
        }
        const int index = it.key();
        int neededPx = std::max(widget->minimumSizeHint().height(), widget->minimumHeight());
        if (widget->hasHeightForWidth()) {
            neededPx = std::max(neededPx, widget->heightForWidth(width));
        }
        // Only heights above the estimate are kept: with an estimate of 40, a need of 55 is
        // stored, and a later need of 38 removes the entry and returns the item to 40. Unchanged
        // needs leave early below, which ends the cycle of fitting and rebuilding.
        if (neededPx > estimatedHeight(index, width)) {
            if (m_fittedHeights.value(index, -1) != neededPx) {
                m_fittedHeights.insert(index, neededPx);
                changed = true;
            }
        } else if (m_fittedHeights.remove(index) > 0) {
            changed = true;
        }
    }
    if (!changed) {
        return;
    }
    // What is in view stays in place: the first item in view keeps its distance to the top.
    const QList<int> visible = visibleIndexes();
    const int anchor = visible.isEmpty() ? -1 : visible.first();
    // Taken before the tops change. At offset 130 with the anchor's top at 100 the shift is 30; if
    // an item above grows by 20, the offset becomes 120 + 30 = 150.
    const int anchorShiftPx = anchor < 0 ? 0 : scrollOffset() - m_tops[anchor];
    computeTops(width);
    // The range must grow before setValue, which clamps to it.
    updateRange();
    if (anchor >= 0) {
        verticalScrollBar()->setValue(m_tops[anchor] + anchorShiftPx);
    }
    updateBuilt();
}

QList<int> LazyItemList::visibleIndexes() const
{
    QList<int> indexes;
    const int top = scrollOffset();
    const int bottom = top + viewport()->height();
    for (int i = 0; i < m_count; ++i) {
        // The gap after an item counts as part of it: with tops 0, 40 and spacing 10, item 0 is
        // still listed at offset 35.
        if (m_tops[i + 1] > top && m_tops[i] < bottom) {
            indexes.append(i);
        } else if (m_tops[i] >= bottom) {
            break;
        }
    }
    return indexes;
}

void LazyItemList::updateBuilt()
{
    // Also protects the search below, which starts at the second entry and needs a filled table.
    if (m_tops.size() != m_count + 1) {
        return;
    }
    const int offset = scrollOffset();
    const int top = offset - kCacheExtentPx;
    const int bottom = offset + viewport()->height() + kCacheExtentPx;
    // The first item that ends below the top of the built range.
    const auto first = std::upper_bound(m_tops.begin() + 1, m_tops.end(), top);
    const int firstIndex = static_cast<int>(first - m_tops.begin()) - 1;
    QList<int> wanted;
    for (int i = std::max(0, firstIndex); i < m_count && m_tops[i] < bottom; ++i) {
        wanted.append(i);
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        // An entry whose widget was destroyed elsewhere is dropped too, so that the loop below
        // builds it anew.
        if (!wanted.contains(it.key()) || !it.value()) {
            if (it.value()) {
                it.value()->hide();
                it.value()->deleteLater();
            }
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    const int width = viewport()->width();
    for (int index : std::as_const(wanted)) {
        QPointer<QWidget> widget = m_built.value(index);
        if (!widget && m_delegate.create) {
            widget = m_delegate.create(index, viewport());
            if (!widget) {
                // Nothing is recorded for this index, so the next update asks the delegate again.
                continue;
            }
            m_built.insert(index, widget);
            widget->setParent(viewport());
            // Changing a widget's parent hides it, so show comes after setParent.
            widget->show();
        }
        const int height =
            m_tops[index + 1] - m_tops[index] - (index + 1 < m_count ? m_spacingPx : 0);
        widget->setGeometry(0, m_tops[index] - offset, width, height);
    }
    // Sent on each completed pass, even when the same items stay in view.
    Q_EMIT visibleItemsChanged();
}

void LazyItemList::scrollToIndex(int index, int durationMs)
{
    if (index < 0 || index >= m_count) {
        return;
    }
    // Brings the tops and the range up to date before the target is taken from them.
    relayout();
    QScrollBar* bar = verticalScrollBar();
    // An item near the end may not reach the top: with content 1000 and a view of 600, an item at
    // 700 gives a target of 400.
    const int target = std::clamp(itemTop(index), bar->minimum(), bar->maximum());
    if (durationMs <= 0) {
        bar->setValue(target);
        return;
    }
    if (!m_scroll) {
        m_scroll = new QVariantAnimation(this);
        m_scroll->setEasingCurve(QEasingCurve::Linear);
        connect(m_scroll, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    }
    // start does nothing on a running animation, so a new request first stops the old one and then
    // leaves from the current offset.
    m_scroll->stop();
    m_scroll->setDuration(durationMs);
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

bool LazyItemList::isScrolling() const
{
    return m_scroll && m_scroll->state() == QAbstractAnimation::Running;
}

void LazyItemList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    updateBuilt();
}

void LazyItemList::scrollContentsBy(int dx, int dy)
{
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // The deltas are not needed, as updateBuilt places each built item from the bar's current
    // value.
    updateBuilt();
}

bool LazyItemList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        relayout();
        // Qt posts this event to the parent of a widget whose size hints change, and the items'
        // parent is the viewport.
        updateBuilt();
    } else if (event->type() == QEvent::LayoutRequest) {
        // A built item's size hints changed (its content grew or shrank).
        fitBuiltItems();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyItemList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home
                                               ? QAbstractSlider::SliderToMinimum
                                               : QAbstractSlider::SliderToMaximum);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace orvanta
