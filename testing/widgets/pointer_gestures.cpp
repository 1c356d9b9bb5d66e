/*
 * Builds left-button gestures from single mouse events, each handled by the widget before the next
 * is sent.
 */
#include "testing/widgets/pointer_gestures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace orvanta::testing {

namespace {
// As Qt has it, button is the one that changed and buttons those held after the event: a release
// names the left button but holds none.
void send(QWidget* widget, QEvent::Type type, QPointF position, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    const QPointF global = widget->mapToGlobal(position);
    QMouseEvent event(type, position, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

void pointerPress(QWidget* widget, QPointF position)
{
    send(widget, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
}

void pointerMove(QWidget* widget, QPointF position, bool buttonHeld)
{
    send(widget, QEvent::MouseMove, position, Qt::NoButton,
         buttonHeld ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton));
}

void pointerRelease(QWidget* widget, QPointF position)
{
    send(widget, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
}

void pointerDrag(QWidget* widget, QPointF from, QPointF to, int steps)
{
    pointerPress(widget, from);
    for (int step = 1; step <= steps; ++step) {
        // From (0, 0) to (120, 0) in 12 steps the moves land on 10, 20 and so on to 120, so the
        // release adds no travel.
        pointerMove(widget, from + (to - from) * (static_cast<double>(step) / steps));
    }
    pointerRelease(widget, to);
}

} // namespace orvanta::testing
