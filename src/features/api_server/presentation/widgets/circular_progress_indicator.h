/*
 * Declares a widget that owns both its timer and its angle, so a caller only has to show or hide
 * it to start or stop the animation.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace orvanta {

// A spinning arc that says "work under way", of a given diameter.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT
public:
    CircularProgressIndicator(int diameterPx, const QColor& color, QWidget* parent,
                              qreal strokeWidthPx = 3.0);

    QSize sizeHint() const override { return QSize(m_diameterPx, m_diameterPx); }
    int diameter() const { return m_diameterPx; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameterPx = 24;
    QColor m_color;
    qreal m_strokeWidthPx = 3.0;
    QTimer m_timer;
    // Moves in steps of 8 and wraps at 360, so it stays between 0 and 352.
    int m_angleDeg = 0;
};

} // namespace orvanta
