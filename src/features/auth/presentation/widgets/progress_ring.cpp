/*
 * Draws an endlessly turning arc from a single phase value. A looping animation runs the phase
 * from 0 to 1 and asks for a repaint at each step, and painting derives both the start and the
 * length of the arc from it. The animation runs only between the show and hide events, so a hidden
 * ring does not keep ticking.
 */
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace orvanta {

namespace {
constexpr int kTurnMs = 1400;
}

ProgressRing::ProgressRing(int diameterPx, int strokePx, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_diameterPx(diameterPx)
    , m_strokePx(strokePx)
    , m_color(color)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ProgressRing"));
    setFixedSize(diameterPx, diameterPx);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kTurnMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toReal();
        update();
    });
}

void ProgressRing::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize ProgressRing::sizeHint() const
{
    return QSize(m_diameterPx, m_diameterPx);
}

void ProgressRing::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressRing::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void ProgressRing::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokePx, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Half the stroke lies outside the arc's path, so the rectangle shrinks by that half plus half
    // a pixel: a stroke of 4 gives 2.5, and the edge is not clipped.
    const qreal inset = m_strokePx / 2.0 + 0.5;
    const QRectF arcRect = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // The arc grows and shrinks while it turns.
    const qreal sweep = 60.0 + 210.0 * (0.5 - 0.5 * std::cos(m_phase * 2.0 * M_PI));
    // Two whole turns per loop: -720 degrees at the end meets 0 at the start, and the sweep is 60
    // at both ends (270 at phase 0.5), so the wrap does not show.
    const qreal start = -m_phase * 720.0;
    // drawArc takes sixteenths of a degree and counts counter-clockwise, so negative values run
    // clockwise.
    painter.drawArc(arcRect, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
}

} // namespace orvanta
