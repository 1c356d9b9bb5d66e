#include "platform/navigation/back_action.h"

#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace orvanta {

namespace {

constexpr const char* kBackActionProperty = "orvantaBackAction";

// The nearest navigator or dialog that holds widget, or null.
QWidget* nearestOwner(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (qobject_cast<Navigator*>(w) || qobject_cast<QDialog*>(w)) {
            return w;
        }
    }
    return nullptr;
}

bool sendEscape(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    return press.isAccepted();
}

class BackInputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::BackButton) {
                return backFrom(static_cast<QWidget*>(watched));
            }
        }
        if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* widget = static_cast<QWidget*>(watched);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
                widget->isWindow() && !widget->focusWidget() && !qobject_cast<QDialog*>(widget)) {
                // Nobody holds the focus: the window's outermost navigator takes it.
                if (auto* navigator = widget->findChild<Navigator*>()) {
                    return navigator->goBack();
                }
            }
        }
        return false;
    }

private:
    // The dialog or navigator nearest to the widget under the pointer acts as on Escape.
    static bool backFrom(QWidget* widget)
    {
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                sendEscape(dialog);
                return true;
            }
            if (auto* navigator = qobject_cast<Navigator*>(w)) {
                if (navigator->goBack()) {
                    return true;
                }
            }
            if (w->isWindow()) {
                break;
            }
        }
        return false;
    }
};

} // namespace

void markAsBackAction(QAbstractButton* button)
{
    button->setProperty(kBackActionProperty, true);
}

bool isBackAction(const QAbstractButton* button)
{
    return button->property(kBackActionProperty).toBool();
}

bool pressBackAction(QWidget* page)
{
    if (!page) {
        return false;
    }
    const QWidget* owner = nearestOwner(page);
    // The innermost shown way back wins: a view's own back arrow inside a page that has one.
    QAbstractButton* chosen = nullptr;
    int chosenDepth = -1;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!isBackAction(button) || !button->isVisible() || !button->isEnabled()) {
            continue;
        }
        const QWidget* buttonOwner = nearestOwner(button);
        if (buttonOwner != owner && page->isAncestorOf(buttonOwner)) {
            continue; // the way back of a nested navigator or dialog
        }
        int depth = 0;
        for (const QWidget* w = button; w && w != page; w = w->parentWidget()) {
            ++depth;
        }
        if (depth > chosenDepth) {
            chosen = button;
            chosenDepth = depth;
        }
    }
    if (!chosen) {
        return false;
    }
    chosen->click();
    return true;
}

void installBackInputFilter()
{
    static QPointer<BackInputFilter> installed;
    if (installed || !qApp) {
        return;
    }
    installed = new BackInputFilter(qApp);
    qApp->installEventFilter(installed);
}

} // namespace orvanta
