#pragma once

class QAbstractButton;
class QWidget;

namespace orvanta {

// A page's way back is the button it marks here (its app bar's back arrow, the exit of a mode
// that hides the bar): Escape and the mouse's back button press it while it is shown and
// enabled, so every way back runs what the button runs.
void markAsBackAction(QAbstractButton* button);
bool isBackAction(const QAbstractButton* button);

// Presses the first shown, enabled back action of page, leaving out those of a navigator or a
// dialog nested in it. Answers whether one was pressed.
bool pressBackAction(QWidget* page);

// Once per process: the mouse's back button acts as Escape on the dialog or the page under the
// pointer, and Escape in a window where no widget has the focus goes to its navigator.
void installBackInputFilter();

} // namespace orvanta
