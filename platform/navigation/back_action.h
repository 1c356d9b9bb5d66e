#pragma once

class QAbstractButton;
class QWidget;

namespace orvanta {

// A page's way back is the button it marks here (its app bar's back arrow, the exit of a mode
// that hides the bar); a dialog's is its cancel button. Escape, the mouse's back button and
// Alt+Left (the desktop's back shortcut) press it while it is shown and enabled, so every way
// back runs what the button runs.
void markAsBackAction(QAbstractButton* button);
bool isBackAction(const QAbstractButton* button);

// A layer over the window that is neither a page nor a dialog (a side sheet): it holds its own
// way back, which Escape, the mouse's back button and Alt+Left inside it press, and the page
// beneath gets none of them.
void markAsBackLayer(QWidget* layer);

// Presses the first shown, enabled back action of page, leaving out those of a navigator, a
// dialog or a layer nested in it. Answers whether one was pressed.
bool pressBackAction(QWidget* page);

// The way back a dialog or a layer holds: the top page's of a navigator of its own (the pages
// it opened over its first), else its own back action (its cancel button). Answers whether one
// was pressed.
bool goBackIn(QWidget* holder);

// Once per process: the mouse's back button acts as Escape on the dialog or the page under the
// pointer, Alt+Left as Escape where the keyboard is (but in a text field where the desktop
// makes it a text-editing key), and Escape in a window where no widget has the focus goes to
// its navigator.
void installBackInputFilter();

} // namespace orvanta
