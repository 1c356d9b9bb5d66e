#include "platform/navigation/back_action.h"

#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace orvanta {

namespace {

constexpr const char* kBackActionProperty = "orvantaBackAction";
constexpr const char* kBackLayerProperty = "orvantaBackLayer";

bool isBackLayer(const QWidget* widget)
{
    return widget->property(kBackLayerProperty).toBool();
}

// A navigator, a dialog or a layer: each holds the ways back of what is inside it.
bool holdsWaysBack(const QWidget* widget)
{
    return qobject_cast<const Navigator*>(widget) || qobject_cast<const QDialog*>(widget) ||
           isBackLayer(widget);
}

// The nearest navigator, dialog or layer that holds widget, or null.
QWidget* nearestOwner(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (holdsWaysBack(w)) {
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

// The desktop's back shortcut.
bool isBackShortcut(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Left &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

// Where the desktop makes the back shortcut a text-editing key (a word to the left, on some),
// a text field keeps it; on Linux desktops it is none of these.
bool editsText(QWidget* widget, const QKeyEvent* key)
{
    const bool textField = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) ||
                           qobject_cast<QPlainTextEdit*>(widget) ||
                           qobject_cast<QAbstractSpinBox*>(widget);
    if (!textField) {
        return false;
    }
    for (const QKeySequence::StandardKey editing :
         {QKeySequence::MoveToPreviousChar, QKeySequence::MoveToPreviousWord,
          QKeySequence::MoveToStartOfLine, QKeySequence::MoveToStartOfBlock,
          QKeySequence::SelectPreviousChar, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfLine, QKeySequence::SelectStartOfBlock}) {
        if (key->matches(editing)) {
            return true;
        }
    }
    return false;
}

class BackInputFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::BackButton) {
                return backFrom(widget);
            }
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (isBackShortcut(key)) {
            if (editsText(widget, key)) {
                return false;
            }
            // From where the keyboard is, the way Escape goes.
            sendEscape(widget);
            return true;
        }
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) {
            return false;
        }
        if (isBackLayer(widget)) {
            // Nothing inside the layer took it; the page beneath must not.
            goBackIn(widget);
            return true;
        }
        if (widget->isWindow() && !widget->focusWidget() && !qobject_cast<QDialog*>(widget)) {
            // Nobody holds the focus: the window's outermost navigator takes it.
            if (auto* navigator = widget->findChild<Navigator*>()) {
                return navigator->goBack();
            }
        }
        return false;
    }

private:
    // The dialog, layer or navigator nearest to the widget under the pointer acts as on
    // Escape.
    static bool backFrom(QWidget* widget)
    {
        for (QWidget* w = widget; w; w = w->parentWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(w)) {
                sendEscape(dialog);
                return true;
            }
            if (isBackLayer(w)) {
                goBackIn(w);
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

void markAsBackLayer(QWidget* layer)
{
    layer->setProperty(kBackLayerProperty, true);
    installBackInputFilter();
}

bool pressBackAction(QWidget* page)
{
    if (!page) {
        return false;
    }
    // A dialog or a layer owns the buttons it holds itself; a page shares its navigator's.
    const QWidget* owner = holdsWaysBack(page) ? page : nearestOwner(page);
    // The innermost shown way back wins: a view's own back arrow inside a page that has one.
    QAbstractButton* chosen = nullptr;
    int chosenDepth = -1;
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
        if (!isBackAction(button) || !button->isVisible() || !button->isEnabled()) {
            continue;
        }
        const QWidget* buttonOwner = nearestOwner(button);
        if (buttonOwner != owner && page->isAncestorOf(buttonOwner)) {
            continue; // the way back of a nested navigator, dialog or layer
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

bool goBackIn(QWidget* holder)
{
    if (!holder) {
        return false;
    }
    for (Navigator* navigator : holder->findChildren<Navigator*>()) {
        if (navigator->isVisible() && nearestOwner(navigator) == holder && navigator->goBack()) {
            return true;
        }
    }
    return pressBackAction(holder);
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
