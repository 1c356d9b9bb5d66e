#pragma once

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace orvanta::testing {

// One notch of a mouse wheel (down when notches is negative) with the pointer at position in
// window, delivered as the window system delivers it: to the deepest widget under the pointer,
// marked as coming from the user, so that Qt gives the keyboard by the wheel and hands an
// ignored event on to the parents. Answers whether a widget took it.
inline bool wheelAt(QWidget* window, QPoint position, int notches = -1)
{
    QWidget* target = window->childAt(position);
    if (!target) {
        target = window;
    }
    const QPointF local = target->mapFrom(window, QPointF(position));
    const QPointF global = window->mapToGlobal(QPointF(position));
    QWheelEvent event(local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    const bool taken = qApp->notify(target, &event);
    return taken && event.isAccepted();
}

// The same at the centre of widget, given in its window's coordinates.
inline bool wheelOver(QWidget* widget, int notches = -1)
{
    QWidget* window = widget->window();
    return wheelAt(window, widget->mapTo(window, widget->rect().center()), notches);
}

} // namespace orvanta::testing
