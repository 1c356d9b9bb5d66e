/*
 * Turns the name of a way back into events sent straight to a widget. They are handled before
 * sendBackInput() returns, so its effect can be checked at once, apart from what the handlers put
 * off.
 */
#include "testing/widgets/back_inputs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace orvanta::testing {

namespace {
void keyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The press may close what holds the widget (a page going back), and the widget with it.
    const QPointer<QWidget> receiver = widget;
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(receiver, &press);
    // The press has been handled by now, and a cleared pointer means there is nobody left to
    // release the key on.
    if (!receiver) {
        return;
    }
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(receiver, &release);
}
} // namespace

void sendBackInput(const QString& input, QWidget* window, QWidget* pointed)
{
    QWidget* keyboard = window->focusWidget() ? window->focusWidget() : window;
    if (input == QLatin1String("escape")) {
        keyClick(keyboard, Qt::Key_Escape, Qt::NoModifier);
    } else if (input == QLatin1String("alt+left")) {
        keyClick(keyboard, Qt::Key_Left, Qt::AltModifier);
    } else {
        const QPointF at(8, 8);
        // Any name other than the two keys lands here; the press alone is sent, without a release.
        QMouseEvent press(QEvent::MouseButtonPress, at, pointed->mapToGlobal(at), Qt::BackButton,
                          Qt::BackButton, Qt::NoModifier);
        QApplication::sendEvent(pointed, &press);
    }
}

} // namespace orvanta::testing
