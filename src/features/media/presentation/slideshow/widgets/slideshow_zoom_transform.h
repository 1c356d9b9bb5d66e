#pragma once

#include <QObject>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace orvanta {

// The zoom and pan of a slideshow view, one for all its pages: a transform from a page's
// coordinates to the magnified ones (scale, then translation). Unit at start.
class SlideshowZoomTransform : public QObject {
    Q_OBJECT
public:
    // The scale limits of the zoom-and-pan view.
    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 2.5;

    using QObject::QObject;

    const QTransform& value() const { return m_value; }
    void setValue(const QTransform& value)
    {
        if (value == m_value) {
            return;
        }
        m_value = value;
        Q_EMIT changed();
    }
    void reset() { setValue(QTransform()); }

    // The largest scale along an axis.
    double maxAxisScale() const
    {
        const double sx = std::hypot(m_value.m11(), m_value.m12());
        const double sy = std::hypot(m_value.m21(), m_value.m22());
        return std::max(sx, sy);
    }

Q_SIGNALS:
    void changed();

private:
    QTransform m_value;
};

} // namespace orvanta
