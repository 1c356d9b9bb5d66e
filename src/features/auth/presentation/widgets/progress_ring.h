/*
 * Declares a fixed-size widget whose animation, owned as its child, moves a phase that painting
 * turns into an arc.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace orvanta {

// A spinning indeterminate progress ring.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameterPx, int strokePx, const QColor& color, QWidget* parent);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameterPx = 0;
    int m_strokePx = 0;
    QColor m_color;
    QVariantAnimation* m_animation = nullptr;
    // Place in the current loop, from 0 to 1; written by the animation, read when painting.
    qreal m_phase = 0.0;
};

} // namespace orvanta
