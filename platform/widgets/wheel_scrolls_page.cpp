#include "platform/widgets/wheel_scrolls_page.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>

namespace orvanta {

namespace {
constexpr char kPageProperty[] = "orvantaWheelScrollsPage";

// A control whose value the wheel changes. A scroll bar scrolls: it is the page's own.
bool isValueControl(const QObject* object)
{
    if (qobject_cast<const QScrollBar*>(object)) {
        return false;
    }
    return qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

bool isInsideGuardedPage(const QWidget* widget)
{
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (up->property(kPageProperty).toBool()) {
            return true;
        }
        if (up->isWindow()) {
            return false;
        }
    }
    return false;
}

// The wheel no longer gives the keyboard: a control that took it on hover takes it by a click
// or Tab.
void takeKeyboardByClickOrTab(QWidget* control)
{
    if (control->focusPolicy() == Qt::WheelFocus) {
        control->setFocusPolicy(Qt::StrongFocus);
    }
}

// One filter for the whole application: it sees the controls of a guarded page however late
// they are made. A wheel event it turns away is ignored, so Qt hands it on to the control's
// parents and the page's viewport scrolls.
class WheelScrollsPageFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Wheel:
            if (const auto* widget = qobject_cast<const QWidget*>(watched);
                widget && wheelScrollsPageOver(widget)) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::Polish:
        case QEvent::ParentChange:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && isValueControl(widget) && isInsideGuardedPage(widget)) {
                takeKeyboardByClickOrTab(widget);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

void installFilterOnce()
{
    static QPointer<WheelScrollsPageFilter> filter;
    if (filter || !qApp) {
        return;
    }
    filter = new WheelScrollsPageFilter(qApp);
    qApp->installEventFilter(filter);
}
} // namespace

void letWheelScrollPage(QAbstractScrollArea* page)
{
    installFilterOnce();
    page->setProperty(kPageProperty, true);
    const QList<QWidget*> inside = page->findChildren<QWidget*>();
    for (QWidget* widget : inside) {
        if (isValueControl(widget)) {
            takeKeyboardByClickOrTab(widget);
        }
    }
}

bool wheelScrollsPageOver(const QWidget* widget)
{
    return isValueControl(widget) && !widget->hasFocus() && isInsideGuardedPage(widget);
}

} // namespace orvanta
