#pragma once

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QMap>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace orvanta {

// A horizontal pager: one page per viewport, pages built on demand around the shown position
// (the others are dropped), swiping with snapping to a page, and moves to a page in a given
// time. The position is fractional while it moves.
//
// currentPageChanged reports the page nearest the position whenever a swipe or its snap carries
// the position past the middle between two pages. A move asked through animateToPage reports
// only the page it ends on, never the pages it passes on the way.
class SlideshowPager : public QWidget {
    Q_OBJECT
public:
    using PageBuilder = std::function<QWidget*(int index, QWidget* parent)>;

    static constexpr int kSnapMs = 250;
    // A drag further than this share of the width turns the page even when slow.
    static constexpr double kTurnShare = 0.2;

    SlideshowPager(int initialPage, QWidget* parent);
    ~SlideshowPager() override;

    void setPageBuilder(PageBuilder builder);
    // The number of pages; every page built is dropped and built again on demand.
    void resetPages(int count);
    int count() const { return m_count; }

    double position() const { return m_position; }
    // The page nearest the position.
    int currentPage() const;
    // The page widget of an index when it is built now.
    QWidget* pageWidget(int index) const { return m_pages.value(index, nullptr); }

    void jumpToPage(int page);
    void animateToPage(int page, int durationMs,
                       QEasingCurve curve = QEasingCurve(QEasingCurve::InOutCubic));
    bool isAnimating() const;
    // The page a running move ends on.
    std::optional<int> moveTarget() const { return m_moveTarget; }

    // Swiping by dragging; moves asked by code work either way.
    void setSwipeEnabled(bool enabled) { m_swipeEnabled = enabled; }
    bool isSwipeEnabled() const { return m_swipeEnabled; }

Q_SIGNALS:
    void currentPageChanged(int page);
    void positionChanged(double position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPosition(double position, bool report);
    void layoutPages();
    void startMove(int page, int durationMs, const QEasingCurve& curve, bool programmatic);
    void finishMove();
    int clampPage(int page) const;

    PageBuilder m_builder;
    int m_count = 0;
    double m_position = 0.0;
    int m_reported = 0;
    QMap<int, QWidget*> m_pages;
    QVariantAnimation* m_move = nullptr;
    std::optional<int> m_moveTarget;
    bool m_moveProgrammatic = false;
    bool m_swipeEnabled = true;
    bool m_buildPending = false;
    bool m_dragging = false;
    QPoint m_dragStart;
    double m_dragStartPosition = 0.0;
    qint64 m_dragStartMs = 0;
    QElapsedTimer m_clock;
};

} // namespace orvanta
