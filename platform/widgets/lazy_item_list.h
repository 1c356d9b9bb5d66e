#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>

class QVariantAnimation;

namespace orvanta {

// A vertical list that builds only the items in view (and a little around it), scrolls to an
// item by its position and tells which items are in view. Each item's height is known from the
// list's width beforehand, so the whole list is laid out without building it. A built item whose
// layout needs more than that (its content grew) is given what it needs, and the items after it
// move down, so the list always scrolls to the whole of its last item.
class LazyItemList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Built items also cover this much beyond each edge of the view.
    static constexpr int kCacheExtentPx = 250;

    struct Delegate {
        // The height of item index at the given width.
        std::function<int(int index, int width)> heightFor;
        // Builds item index; the list owns and places the widget.
        std::function<QWidget*(int index, QWidget* parent)> create;
    };

    explicit LazyItemList(QWidget* parent);

    // Replaces every item; the list starts at the top again.
    void setItems(int count, Delegate delegate);
    int count() const { return m_count; }
    // Space after every item but the last.
    void setSpacing(int spacingPx);

    // Scrolls so that the item's top is at the top of the view (as far as the list allows).
    void scrollToIndex(int index, int durationMs = 0);
    bool isScrolling() const;
    int itemTop(int index) const;
    int contentHeight() const;
    // The items that are built now, by position.
    QList<int> builtIndexes() const { return m_built.keys(); }
    // The items that intersect the view.
    QList<int> visibleIndexes() const;
    QWidget* itemWidget(int index) const { return m_built.value(index); }
    int scrollOffset() const;

Q_SIGNALS:
    void visibleItemsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    void computeTops(int width);
    void updateRange();
    void updateBuilt();
    // Gives each built item at least the height its layout needs now.
    void fitBuiltItems();
    int estimatedHeight(int index, int width) const;

    int m_count = 0;
    int m_spacingPx = 0;
    Delegate m_delegate;
    // Top of each item, then the content's end.
    QList<int> m_tops;
    int m_layoutWidth = -1;
    // Built items that need more than their estimate at the layout's width, with that height.
    QHash<int, int> m_fittedHeights;
    QMap<int, QPointer<QWidget>> m_built;
    QVariantAnimation* m_scroll = nullptr;
};

} // namespace orvanta
