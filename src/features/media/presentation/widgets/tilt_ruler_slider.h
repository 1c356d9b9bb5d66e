#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace orvanta {

// A horizontal ruler from -45 to +45 degrees with a tick scale, a marker and the value above
// it. A tap or a horizontal drag sets the value under the pointer; on-change hears every new
// value and on-change-end the value when a drag ends (a tap alone calls only on-change).
class TiltRulerSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRulerHeightPx = 48;
    // Room on either side so that the label over an end of the ruler is not cut off.
    static constexpr int kSideRoomPx = 16;

    TiltRulerSlider(double value, std::function<void(double)> onChanged,
                    std::function<void(double)> onChangeEnd, QWidget* parent);

    // The value given by the owner; a different one replaces the value shown.
    void setValue(double value);
    double shownValue() const { return m_shown; }
    QString label() const;
    // The ruler's own width (the ticks' span) and the x of a value in this widget.
    double rulerWidth() const;
    double xForValue(double degrees) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateValueFromPosition(double xPx);
    void paintRuler(QPainter& painter) const;

    double m_input = 0.0;
    double m_shown = 0.0;
    std::function<void(double)> m_onChanged;
    std::function<void(double)> m_onChangeEnd;
    QColor m_markerColor;
    bool m_pressed = false;
    bool m_dragged = false;
    double m_pressX = 0.0;
};

} // namespace orvanta
