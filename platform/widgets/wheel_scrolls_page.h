#pragma once

class QAbstractScrollArea;
class QWidget;

namespace orvanta {

// On a page that scrolls, a control that changes a value by the wheel (a combo box, a spin box,
// a slider) takes the wheel only once it has the keyboard (a click or Tab); until then the wheel
// scrolls the page, as on a desktop one expects. The page's controls take the keyboard by a click
// or Tab, never by the wheel. Controls added to the page later follow the same rule.
void letWheelScrollPage(QAbstractScrollArea* page);

// Whether a wheel over this widget scrolls its page instead of changing the widget's value: a
// value control, without the keyboard, inside a page given the rule above.
bool wheelScrollsPageOver(const QWidget* widget);

} // namespace orvanta
