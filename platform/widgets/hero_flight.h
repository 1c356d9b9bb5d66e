#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

namespace orvanta {

// A picture that flies over a window from where one page showed it (a tile) to where the next
// page shows it, while the route between the two runs. It takes no input and is gone once it
// has landed or its window closes.
class HeroFlight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFlightMs = 300;
    // Where the picture lands, in the window's coordinates; asked at every step so that the
    // flight follows the new page while it is laid out. An empty rectangle keeps the last one.
    using Destination = std::function<QRect()>;

    // Starts a flight over window from the rectangle from (in the window's coordinates).
    // Nothing flies without a window or a picture.
    static HeroFlight* fly(QWidget* window, const QPixmap& picture, const QRect& from,
                           Destination destination);

    // The largest rectangle of the picture's proportions centred in area.
    static QRect containedRect(const QSize& picture, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HeroFlight(QWidget* window, const QPixmap& picture, const QRect& from, Destination destination);
    void step(qreal progress);

    QPixmap m_picture;
    QRect m_from;
    QRect m_lastDestination;
    qreal m_progress = 0.0;
    Destination m_destination;
};

} // namespace orvanta
