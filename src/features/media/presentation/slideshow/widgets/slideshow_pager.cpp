/*
 * Lays pages side by side around a fractional position, where 2.5 is halfway between pages 2 and
 * 3, and moves that position by drag or animation. Changes of position go through setPosition,
 * which places the pages and, for moves by hand, reports the page once it becomes the nearest; a
 * move asked by code reports at its end. Pages come from the builder and exist only near the
 * position. m_reported remembers the last page announced so that none is announced twice running.
 */
#include "src/features/media/presentation/slideshow/widgets/slideshow_pager.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {
// Pages kept built on each side of the shown position.
constexpr int kBuiltAround = 1;
// One frame at 60 Hz.
constexpr int kFrameMs = 16;
// A release faster than this (pages per second) turns the page.
constexpr double kFlingPagesPerSecond = 0.8;
} // namespace

SlideshowPager::SlideshowPager(int initialPage, QWidget* parent)
    : QWidget(parent)
    , m_position(std::max(0, initialPage))
    , m_reported(std::max(0, initialPage))
{
    setObjectName(QStringLiteral("SlideshowPager"));
    m_move = new QVariantAnimation(this);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // A move asked by code reports nothing on its way.
        setPosition(value.toDouble(), !m_moveProgrammatic);
    });
    connect(m_move, &QVariantAnimation::finished, this, [this]() { finishMove(); });
    m_clock.start();
}

SlideshowPager::~SlideshowPager()
{
    m_move->stop();
}

void SlideshowPager::setPageBuilder(PageBuilder builder)
{
    m_builder = std::move(builder);
    resetPages(m_count);
}

// Drops every built page even when the count is unchanged, because the builder may now give other
// content for the same index.
void SlideshowPager::resetPages(int count)
{
    for (QWidget* page : std::as_const(m_pages)) {
        page->hide();
        page->deleteLater();
    }
    m_pages.clear();
    m_count = std::max(0, count);
    // A position past the end moves to the last page without a signal. With no pages the position
    // is left alone, so the constructor's initial page survives until a real count arrives.
    if (m_count > 0 && m_position > m_count - 1) {
        m_move->stop();
        m_moveTarget.reset();
        m_position = m_count - 1;
    }
    layoutPages();
}

int SlideshowPager::clampPage(int page) const
{
    return m_count == 0 ? 0 : std::clamp(page, 0, m_count - 1);
}

int SlideshowPager::currentPage() const
{
    return clampPage(static_cast<int>(std::lround(m_position)));
}

bool SlideshowPager::isAnimating() const
{
    return m_move->state() == QAbstractAnimation::Running;
}

void SlideshowPager::jumpToPage(int page)
{
    m_move->stop();
    m_moveTarget.reset();
    m_moveProgrammatic = false;
    setPosition(clampPage(page), false);
    // Marks the page as already reported: a jump emits no currentPageChanged.
    m_reported = currentPage();
}

void SlideshowPager::animateToPage(int page, int durationMs, QEasingCurve curve)
{
    startMove(clampPage(page), durationMs, curve, true);
}

void SlideshowPager::startMove(int page, int durationMs, const QEasingCurve& curve,
                               bool programmatic)
{
    m_move->stop();
    m_moveTarget = page;
    m_moveProgrammatic = programmatic;
    // Without a distance or a duration the animation is never started, so its finished signal
    // won't come and the end is handled here.
    if (std::abs(m_position - page) < 1e-9 || durationMs <= 0) {
        setPosition(page, !programmatic);
        finishMove();
        return;
    }
    m_move->setStartValue(m_position);
    m_move->setEndValue(static_cast<double>(page));
    m_move->setDuration(durationMs);
    m_move->setEasingCurve(curve);
    m_move->start();
    // The first frame already shows the move's first step: waiting for the animation's next
    // tick would leave the picture out of sight for a frame or more.
    m_move->setCurrentTime(std::min(durationMs, kFrameMs));
}

void SlideshowPager::finishMove()
{
    if (m_buildPending) {
        QTimer::singleShot(0, this, [this]() { layoutPages(); });
    }
    if (!m_moveTarget) {
        return;
    }
    const int target = *m_moveTarget;
    // Cleared before the signal below, so a receiver that starts another move in answer doesn't
    // have its target wiped.
    m_moveTarget.reset();
    m_moveProgrammatic = false;
    setPosition(target, false);
    // After a swipe the page was usually announced on passing the middle, and is not announced
    // again.
    if (target != m_reported) {
        m_reported = target;
        Q_EMIT currentPageChanged(target);
    }
}

void SlideshowPager::setPosition(double position, bool report)
{
    const double limit = m_count == 0 ? 0.0 : m_count - 1.0;
    m_position = std::clamp(position, 0.0, limit);
    layoutPages();
    Q_EMIT positionChanged(m_position);
    if (report) {
        const int page = currentPage();
        if (page != m_reported) {
            m_reported = page;
            Q_EMIT currentPageChanged(page);
        }
    }
}

// At position 2.3 of ten pages, 800 px wide, pages 1 to 4 are kept: page 2 lies at -240 and page 3
// at 560, both in sight, while 1 and 4 are hidden at -1040 and 1360.
void SlideshowPager::layoutPages()
{
    if (m_count == 0 || !m_builder) {
        return;
    }
    const int first = clampPage(static_cast<int>(std::floor(m_position)) - kBuiltAround);
    const int last = clampPage(static_cast<int>(std::ceil(m_position)) + kBuiltAround);
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    const int widthPx = width();
    bool missing = false;
    for (int index = first; index <= last; ++index) {
        const int left = static_cast<int>(std::lround((index - m_position) * widthPx));
        const bool inSight = left < widthPx && left + widthPx > 0;
        QWidget* page = m_pages.value(index, nullptr);
        if (!page && !inSight && isAnimating()) {
            // A page out of sight is built once the move has ended, so that building it
            // takes nothing from the frames of the move.
            missing = true;
            continue;
        }
        if (!page) {
            page = m_builder(index, this);
            m_pages.insert(index, page);
        }
        page->setGeometry(left, 0, widthPx, height());
        // Pages out of sight stay built (ready to slide in) but hidden.
        page->setVisible(inSight);
    }
    m_buildPending = missing;
}

void SlideshowPager::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

void SlideshowPager::mousePressEvent(QMouseEvent* event)
{
    if (!m_swipeEnabled || event->button() != Qt::LeftButton || m_count < 2) {
        event->ignore();
        return;
    }
    // A press catches a running move where it stands, so the drag may start from a fractional
    // position.
    m_move->stop();
    m_moveTarget.reset();
    m_moveProgrammatic = false;
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    m_dragStartPosition = m_position;
    m_dragStartMs = m_clock.elapsed();
    event->accept();
}

void SlideshowPager::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || width() <= 0) {
        event->ignore();
        return;
    }
    const double dx = event->position().x() - m_dragStart.x();
    // Dragging 200 px to the left in a width of 800 adds 0.25 to the position.
    setPosition(m_dragStartPosition - dx / width(), true);
}

void SlideshowPager::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    m_dragging = false;
    const double moved = m_position - m_dragStartPosition;
    // At least one millisecond is counted, which avoids a division by zero. The speed is the
    // average over the whole drag, not that of its last moments.
    const double seconds = std::max<qint64>(1, m_clock.elapsed() - m_dragStartMs) / 1000.0;
    const double speed = moved / seconds;
    int target = static_cast<int>(std::lround(m_position));
    if (std::abs(moved) > kTurnShare || std::abs(speed) > kFlingPagesPerSecond) {
        const int from = static_cast<int>(std::lround(m_dragStartPosition));
        // A short quick drag still turns one page: 0.1 page in 0.1 s is 1 page per second, so from
        // page 2 the target becomes 3 although 2.1 rounds to 2. On the last page clampPage brings
        // the target back, and the pages return to rest.
        target = moved > 0 ? std::max(target, from + 1) : std::min(target, from - 1);
    }
    startMove(clampPage(target), kSnapMs, QEasingCurve(QEasingCurve::OutCubic), false);
}

} // namespace orvanta
