#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace orvanta::testing {

// What keeps a widget from being shown whole in its window: empty when it is shown and its
// rectangle lies inside its window and inside each of its holders (a card, a scroll area's
// viewport), so that nothing of it is cut off; otherwise a line that says where it sticks out.
QString notShownWhole(const QWidget* widget);

// The same for each widget, one line per widget that is not shown whole.
QString notShownWhole(const QList<const QWidget*>& widgets);

} // namespace orvanta::testing
