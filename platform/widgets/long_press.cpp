/*
 * An event filter on one widget drives a single-shot timer: a left press starts it, and an early
 * release, a far enough move or leaving the widget stops it. On timeout a flag is set before the
 * signal goes out, and the next left release uses up that flag.
 */
#include "platform/widgets/long_press.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace orvanta {

LongPress::LongPress(QWidget* widget, int holdMs)
    : QObject(widget)
    , m_widget(widget)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(holdMs);
    connect(&m_timer, &QTimer::timeout, this, [this]() {
        m_swallowRelease = true;
        Q_EMIT longPressed(m_pressGlobalPos);
    });
    widget->installEventFilter(this);
}

bool LongPress::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Drops a flag left by a long press whose release never arrived, which would otherwise
        // swallow the release of this press.
        m_swallowRelease = false;
        if (mouse->button() == Qt::LeftButton) {
            m_pressGlobalPos = mouse->globalPosition().toPoint();
            m_timer.start();
        } else {
            m_timer.stop();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Both axes are added up: at a drag distance of 10, moving 6 across and 4 down cancels the
        // hold.
        if (m_timer.isActive() &&
            (mouse->globalPosition().toPoint() - m_pressGlobalPos).manhattanLength() >=
                QApplication::startDragDistance()) {
            m_timer.stop();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            break;
        }
        m_timer.stop();
        if (m_swallowRelease) {
            m_swallowRelease = false;
            return true;
        }
        break;
    }
    // Qt sends this event in place of a double click's second press, so that press starts no hold.
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
    case QEvent::Hide:
        m_timer.stop();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanta
