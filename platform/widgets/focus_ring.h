#pragma once

class QWidget;

namespace orvanta {

// Within area (a page), the control that has the keyboard is ringed once the keyboard has moved
// it there (Tab, Shift+Tab), as the desktop's own focus frame is: a ring in the palette's
// highlight colour with a white edge, so that it shows on a light page and on a coloured bar
// alike. A text field keeps its own focused border instead, the area itself shows none, and a
// dialog over the area has its own look.
void showFocusRingIn(QWidget* area);

// The ring drawn over widget while it has the keyboard, or null.
QWidget* focusRingOver(const QWidget* widget);

} // namespace orvanta
