#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace orvanta {

// A vertical colour bar: white at the top, the hues, black at the bottom, with a round white
// thumb on the chosen colour. A press or a drag picks the colour under the pointer.
class ColorBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarWidthPx = 16;
    static constexpr int kThumbRadiusPx = 10;
    static constexpr int kCornerRadiusPx = 10;
    static constexpr int kPaddingLeftPx = 10;
    static constexpr int kPaddingRightPx = 5;
    static constexpr int kAnimationMs = 200;

    ColorBar(QColor initial, QWidget* parent);

    // The colour at a fraction of the bar's length (0 at the top).
    static QColor colorAt(double fraction);
    // The fraction whose colour is nearest to the given one.
    static double fractionOf(const QColor& color);

    QColor color() const { return m_color; }
    double fraction() const { return m_target; }
    // Moves the thumb to the nearest colour without reporting it.
    void setColor(const QColor& color);

Q_SIGNALS:
    void colorPicked(QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRectF barRect() const;
    void pickAt(double y, bool animate);

    QColor m_color;
    double m_target = 0.0;
    double m_shown = 0.0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace orvanta
