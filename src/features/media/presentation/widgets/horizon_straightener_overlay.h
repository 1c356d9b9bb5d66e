#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace orvanta {

// A transparent layer on which the user draws one straight line along the horizon. When the
// pointer is released it reports the line's angle in degrees, -90 < a <= 90 (screen
// coordinates: a line rising to the right is negative). It takes every pointer event over its
// area.
class HorizonStraightenerOverlay : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHint = QStringLiteral("Tracez une ligne sur l'horizon");

    HorizonStraightenerOverlay(std::function<void(double)> onAngle, QWidget* parent);

    std::optional<QPointF> start() const { return m_start; }
    std::optional<QPointF> end() const { return m_end; }
    QLabel* hint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void placeHint();

    std::function<void(double)> m_onAngle;
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_end;
    bool m_panning = false;
    QLabel* m_hint = nullptr;
};

} // namespace orvanta
