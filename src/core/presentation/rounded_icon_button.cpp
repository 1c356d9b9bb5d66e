/*
 * Paints a flat rounded button whose hover and press feedback is one tint of varying opacity.
 * Pointer and press events choose a target opacity and pass it to animateTo(); the animation
 * writes each step to m_overlay and asks for a repaint, and paintEvent() lays the tint between the
 * background and the icon. The focus tint is separate and not animated.
 */
#include "src/core/presentation/rounded_icon_button.h"

#include "platform/widgets/material_icons.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvanta {

namespace {
constexpr qreal kHoverOverlay = 0.08;
constexpr qreal kPressedOverlay = 0.12;
const QColor kBackground = QColor::fromRgb(0xF1, 0xF4, 0xFA);
} // namespace

RoundedIconButton::RoundedIconButton(const QString& icon, const QString& tooltip,
                                     std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent)
    , m_iconName(icon)
    , m_onPressed(std::move(onPressed))
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("RoundedIconButton"));
    setToolTip(tooltip);
    setFixedSize(kSizePx, kSizePx);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setIcon(MaterialIcons::icon(icon, kIconSizePx, iconColor()));
    setIconSize(QSize(kIconSizePx, kIconSizePx));
    m_animation->setDuration(kStateAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_overlay = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this]() { animateTo(kPressedOverlay); });
    // The release can come with the pointer elsewhere, for example after dragging off the button;
    // the tint then fades out instead of settling at the hover level.
    connect(this, &QAbstractButton::released, this,
            [this]() { animateTo(underMouse() ? kHoverOverlay : 0.0); });
    connect(this, &QAbstractButton::clicked, this, [this]() {
        // This runs on clicked, so a press that ends outside the button does nothing. An empty
        // callback is allowed.
        if (m_onPressed) {
            m_onPressed();
        }
    });
}

QSize RoundedIconButton::sizeHint() const
{
    return QSize(kSizePx, kSizePx);
}

void RoundedIconButton::animateTo(qreal overlay)
{
    m_animation->stop();
    // Starting from the opacity now on screen avoids a jump when the direction changes midway:
    // leaving at 0.05 fades from 0.05 to 0, still over the full 200 ms.
    m_animation->setStartValue(m_overlay);
    m_animation->setEndValue(overlay);
    m_animation->start();
}

void RoundedIconButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    animateTo(isDown() ? kPressedOverlay : kHoverOverlay);
}

void RoundedIconButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    animateTo(0.0);
}

void RoundedIconButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void RoundedIconButton::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kCornerRadiusPx, kCornerRadiusPx);
    painter.fillPath(shape, kBackground);
    if (m_overlay > 0.0) {
        QColor tint = iconColor();
        tint.setAlphaF(m_overlay);
        painter.fillPath(shape, tint);
    }
    // Drawn on top of any hover or press tint, so the two add up while both apply.
    if (hasFocus()) {
        QColor focusTint = iconColor();
        focusTint.setAlphaF(0.12);
        painter.fillPath(shape, focusTint);
    }
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    // Centred: (40 - 24) / 2 leaves 8 px on each side.
    const QRect iconRect((width() - kIconSizePx) / 2, (height() - kIconSizePx) / 2, kIconSizePx,
                         kIconSizePx);
    icon().paint(&painter, iconRect, Qt::AlignCenter, mode);
}

} // namespace orvanta
