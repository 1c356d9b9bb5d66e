#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace orvanta {

// Where a pop-up of the given size opens under its anchor: right-aligned with it, and moved so
// that it stays inside the anchor's window (above the anchor when there is no room below).
// In global coordinates, for QMenu::popup.
QPoint menuPositionUnder(const QWidget* anchor, QSize menuSize);

} // namespace orvanta
