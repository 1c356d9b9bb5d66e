#pragma once

#include <QPointF>

class QWidget;

namespace orvanta::testing {

// Pointer input sent straight to a widget, as a person would give it with the left button.
void pointerPress(QWidget* widget, QPointF position);
void pointerMove(QWidget* widget, QPointF position, bool buttonHeld = true);
void pointerRelease(QWidget* widget, QPointF position);
// Press at from, move in steps to to, release there.
void pointerDrag(QWidget* widget, QPointF from, QPointF to, int steps = 12);

} // namespace orvanta::testing
