/*
 * Animates a picture across a window from one rectangle to another, as a child widget kept above
 * its siblings. fly checks the input and creates the flight, whose constructor starts an animation
 * that hands its values to step. There the destination is asked for again, the frame is set
 * between start and goal, and a repaint follows. The widget deletes itself when the animation
 * finishes, so a caller that keeps the pointer must guard it.
 */
#include "platform/widgets/hero_flight.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace orvanta {

namespace {

constexpr qreal kStartCornerRadiusPx = 8.0;

int lerp(int from, int to, qreal progress)
{
    // Rounds to the nearest pixel: from 10 to 21 at 0.5 is 15.5, which gives 16.
    return static_cast<int>(std::lround(from + (to - from) * progress));
}

} // namespace

HeroFlight* HeroFlight::fly(QWidget* window, const QPixmap& picture, const QRect& from,
                            Destination destination)
{
    // An empty destination function is refused too, since step calls it without a check.
    if (!window || picture.isNull() || from.isEmpty() || !destination) {
        return nullptr;
    }
    return new HeroFlight(window, picture, from, std::move(destination));
}

QRect HeroFlight::containedRect(const QSize& picture, const QRect& area)
{
    if (picture.isEmpty() || area.isEmpty()) {
        return area;
    }
    // A 400 by 200 picture in a 100 by 100 area becomes 100 by 50, placed 25 px below the area's
    // top.
    const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
    const QPoint topLeft(area.x() + (area.width() - fitted.width()) / 2,
                         area.y() + (area.height() - fitted.height()) / 2);
    return QRect(topLeft, fitted);
}

// The last destination starts as from, so the picture stays in place until the callback first
// gives a rectangle that is not empty.
HeroFlight::HeroFlight(QWidget* window, const QPixmap& picture, const QRect& from,
                       Destination destination)
    : QWidget(window)
    , m_picture(picture)
    , m_from(from)
    , m_lastDestination(from)
    , m_destination(std::move(destination))
{
    setObjectName(QStringLiteral("HeroFlight"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(from);
    raise();
    show();

    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(kFlightMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { step(value.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    animation->start();
}

void HeroFlight::step(qreal progress)
{
    const QRect wanted = m_destination();
    if (!wanted.isEmpty()) {
        m_lastDestination = wanted;
    }
    m_progress = progress;
    const QRect& to = m_lastDestination;
    // Worked out from m_from and not from the current geometry, so a goal that moves on the way
    // adds up no error and progress 1 lands exactly on it.
    setGeometry(
        QRect(QPoint(lerp(m_from.x(), to.x(), progress), lerp(m_from.y(), to.y(), progress)),
              QSize(lerp(m_from.width(), to.width(), progress),
                    lerp(m_from.height(), to.height(), progress))));
    raise();
    update();
}

void HeroFlight::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // The picture fills the flying frame (cropped as the tile crops it), and the tile's rounded
    // corners straighten on the way.
    const QSizeF source = m_picture.deviceIndependentSize();
    // The larger ratio fills the frame and lets the other side overflow: a 200 by 100 picture in a
    // 100 by 100 frame has ratios 0.5 and 1, keeps its size and loses 50 px at the left and right.
    const qreal scale = std::max(width() / std::max<qreal>(source.width(), 1.0),
                                 height() / std::max<qreal>(source.height(), 1.0));
    const QSizeF drawn = source * scale;
    const QRectF target((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0,
                        drawn.width(), drawn.height());
    // The radius is 8 px at the start, 4 at progress 0.5 and 0 on landing.
    const qreal radius = kStartCornerRadiusPx * (1.0 - m_progress);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    painter.setClipPath(clip);
    // The source rectangle counts the pixmap's own pixels, which outnumber its device independent
    // size on a high density screen.
    painter.drawPixmap(target, m_picture, QRectF(QPointF(0, 0), m_picture.size()));
}

} // namespace orvanta
