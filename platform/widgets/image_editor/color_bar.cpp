/*
 * Maps a vertical position to a colour and back along a piecewise linear gradient of nine evenly
 * spaced stops, and draws that gradient with a thumb. A left press or drag goes through pickAt,
 * which sets the target fraction and the colour at once and reports the colour, while the drawn
 * thumb follows by animation after a press and directly during a drag. Setting a colour from
 * outside runs the other way, through a search for the nearest fraction. Painting and picking both
 * take the bar's place from barRect, so the two must keep using it for the thumb to meet the
 * pointer.
 */
#include "platform/widgets/image_editor/color_bar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanta {

namespace {
const std::array<QColor, 9>& stops()
{
    static const std::array<QColor, 9> colors = {
        QColor(255, 255, 255), QColor(255, 0, 0),   QColor(255, 255, 0),
        QColor(0, 255, 0),     QColor(0, 255, 255), QColor(0, 0, 255),
        QColor(255, 0, 255),   QColor(128, 0, 64),  QColor(0, 0, 0)};
    return colors;
}

int channel(double from, double to, double t)
{
    return std::clamp(static_cast<int>(std::lround(from + (to - from) * t)), 0, 255);
}
} // namespace

ColorBar::ColorBar(QColor initial, QWidget* parent)
    : QWidget(parent)
    , m_color(initial)
    , m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("ImageEditorColorBar"));
    setFixedWidth(kPaddingLeftPx + 2 * kThumbRadiusPx + kPaddingRightPx);
    setCursor(Qt::PointingHandCursor);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shown = value.toDouble();
        update();
    });
    m_target = fractionOf(initial);
    m_shown = m_target;
}

QColor ColorBar::colorAt(double fraction)
{
    const auto& colors = stops();
    const double scaled = std::clamp(fraction, 0.0, 1.0) * (colors.size() - 1);
    // The index stops at the last but one stop so that index + 1 stays valid: at fraction 1.0,
    // scaled is 8, index becomes 7 and t is 1, which gives the last stop. At 0.3, scaled is 2.4,
    // so the colour is 40% of the way from yellow to green, (153, 255, 0).
    const size_t index = std::min(colors.size() - 2, static_cast<size_t>(std::floor(scaled)));
    const double t = scaled - index;
    const QColor& from = colors.at(index);
    const QColor& to = colors.at(index + 1);
    return QColor(channel(from.red(), to.red(), t), channel(from.green(), to.green(), t),
                  channel(from.blue(), to.blue(), t));
}

double ColorBar::fractionOf(const QColor& color)
{
    double best = 0.0;
    double bestDistance = 1e18;
    constexpr int kSamples = 512;
    // Both ends are sampled, 513 fractions in all. The strict comparison below keeps the fraction
    // nearest the top when two are equally close.
    for (int sample = 0; sample <= kSamples; ++sample) {
        const double fraction = static_cast<double>(sample) / kSamples;
        const QColor candidate = colorAt(fraction);
        const double distance = std::pow(candidate.red() - color.red(), 2) +
                                std::pow(candidate.green() - color.green(), 2) +
                                std::pow(candidate.blue() - color.blue(), 2);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = fraction;
        }
    }
    return best;
}

void ColorBar::setColor(const QColor& color)
{
    // The given colour is kept exactly, even when the bar has no such colour; only the thumb's
    // place is approximate.
    m_color = color;
    m_target = fractionOf(color);
    m_shown = m_target;
    update();
}

QRectF ColorBar::barRect() const
{
    const double x = kPaddingLeftPx + kThumbRadiusPx - kBarWidthPx / 2.0;
    // The bar is inset by the thumb's radius so that the thumb fits at both ends. The height of at
    // least 1 keeps the division in pickAt defined when the widget is very low.
    return QRectF(x, kThumbRadiusPx, kBarWidthPx, std::max(1, height() - 2 * kThumbRadiusPx));
}

void ColorBar::pickAt(double y, bool animate)
{
    const QRectF bar = barRect();
    const double fraction = std::clamp((y - bar.top()) / bar.height(), 0.0, 1.0);
    m_target = fraction;
    m_color = colorAt(fraction);
    if (animate) {
        m_animation->stop();
        // Starts from where the thumb is drawn now, not from the last target, so a press during a
        // running animation causes no jump.
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(fraction);
        m_animation->start();
    } else {
        // A running animation would otherwise overwrite m_shown with its next value.
        m_animation->stop();
        m_shown = fraction;
        update();
    }
    Q_EMIT colorPicked(m_color);
}

void ColorBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pickAt(event->position().y(), true);
        event->accept();
    }
}

void ColorBar::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        pickAt(event->position().y(), false);
        event->accept();
    }
}

void ColorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    QLinearGradient gradient(bar.topLeft(), bar.bottomLeft());
    const auto& colors = stops();
    for (size_t index = 0; index < colors.size(); ++index) {
        gradient.setColorAt(static_cast<double>(index) / (colors.size() - 1), colors.at(index));
    }
    painter.setPen(QPen(QColor(255, 255, 255, 90), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(bar, kCornerRadiusPx, kCornerRadiusPx);
    const QPointF thumb(bar.center().x(), bar.top() + m_shown * bar.height());
    painter.setPen(QPen(QColor(0, 0, 0, 90), 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(thumb, kThumbRadiusPx - 1, kThumbRadiusPx - 1);
}

} // namespace orvanta
