#include "platform/widgets/scrim_dialog.h"

#include "platform/navigation/back_action.h"
#include "platform/navigation/navigator.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QCoroSignal>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace orvanta {

namespace {

// Closes the list of completions a field of dialog still shows (the Enter that finished the
// dialog was typed in it). Left open, it keeps the application in popup mode, which then does not
// take the window below as active again when the window manager gives it back the keyboard: keys
// and Tab would reach nothing there.
void closeCompletionsOf(QDialog* dialog)
{
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        QCompleter* completer = field->completer();
        QAbstractItemView* popup = completer ? completer->popup() : nullptr;
        if (popup && popup->isVisible()) {
            popup->hide();
        }
    }
}

const QColor kScrimColor(0, 0, 0, 138); // black at 54 %
// Room the scrim keeps around a centred card.
constexpr int kCardSideRoomPx = 40;
constexpr int kCardTopRoomPx = 24;
} // namespace

ScrimDialog::ScrimDialog(QWidget* host)
    : QDialog(host)
    , m_host(host)
    , m_card(new QWidget(this))
{
    // A layer inside the host rather than a window of its own.
    setWindowFlags(Qt::Widget);
    // It takes the keyboard only when nothing in it can (see takeFocus), never from a click on
    // its card or its text: the control that has it, its default button at first, keeps it.
    setFocusPolicy(Qt::NoFocus);
    m_card->setObjectName(QStringLiteral("DialogCard"));
    m_card->setAttribute(Qt::WA_StyledBackground, true);
    if (m_host) {
        m_host->installEventFilter(this);
    }
    coverHost();
    installBackInputFilter();
}

void ScrimDialog::setCancelButton(QAbstractButton* button)
{
    markAsBackAction(button);
}

void ScrimDialog::setDefaultButton(QPushButton* button)
{
    m_defaultButton = button;
    if (button) {
        button->setAutoDefault(true);
        button->setDefault(true);
    }
}

QPushButton* ScrimDialog::defaultButton() const
{
    return m_defaultButton;
}

void ScrimDialog::setCentredCard(int minWidthPx, int maxWidthPx)
{
    m_centredCard = true;
    m_cardMinWidthPx = minWidthPx;
    m_cardMaxWidthPx = std::max(minWidthPx, maxWidthPx);
    placeCard();
}

void ScrimDialog::placeCard()
{
    QLayout* layout = m_card->layout();
    if (!m_centredCard || !layout) {
        return;
    }
    const QRect area = rect().marginsRemoved(
        QMargins(kCardSideRoomPx, kCardTopRoomPx, kCardSideRoomPx, kCardTopRoomPx));
    const int widest = std::max(1, std::min(m_cardMaxWidthPx, area.width()));
    const int narrowest = std::min(m_cardMinWidthPx, widest);
    // A card of a fixed size keeps it.
    const int cardWidth = std::clamp(std::clamp(layout->totalSizeHint().width(), narrowest, widest),
                                     m_card->minimumWidth(),
                                     std::max(m_card->minimumWidth(), m_card->maximumWidth()));
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                                   : layout->totalSizeHint().height();
    const int cardHeight = std::clamp(std::max(1, std::min(wanted, std::max(1, area.height()))),
                                      m_card->minimumHeight(),
                                      std::max(m_card->minimumHeight(), m_card->maximumHeight()));
    m_card->setGeometry(area.center().x() - cardWidth / 2 + 1,
                        area.center().y() - cardHeight / 2 + 1, cardWidth, cardHeight);
}

bool ScrimDialog::event(QEvent* event)
{
    // The card's content changed what it asks for (a text set, an error line shown).
    if (event->type() == QEvent::LayoutRequest) {
        placeCard();
    }
    return QDialog::event(event);
}

void ScrimDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeCard();
}

void ScrimDialog::coverHost()
{
    if (m_host) {
        setGeometry(m_host->rect());
    }
}

bool ScrimDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        coverHost();
    }
    return QDialog::eventFilter(watched, event);
}

void ScrimDialog::showEvent(QShowEvent* event)
{
    coverHost();
    raise();
    QDialog::showEvent(event);
    takeFocus();
}

void ScrimDialog::takeFocus()
{
    // Enter presses the button that has the keyboard, not the default one behind it.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(true);
    }
    if (m_defaultButton) {
        // Its own again, should another button have taken the part while the dialog was hidden.
        m_defaultButton->setDefault(true);
    }
    QWidget* focused = window()->focusWidget();
    if (focused && (focused == this || isAncestorOf(focused))) {
        return;
    }
    m_focusBefore = focused;
    // The first field to type in, else the default button, else the first control when the
    // default button cannot be pressed yet, else the dialog itself, so that Escape reaches it.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        if (field->isVisibleTo(this) && field->isEnabled() && !field->isReadOnly()) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    QPushButton* declared = m_defaultButton;
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (!declared && button->isDefault()) {
            declared = button;
        }
    }
    if (declared && declared->isVisibleTo(this) && declared->isEnabled()) {
        declared->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
    if (declared) {
        focusNextPrevChild(true);
    }
}

bool ScrimDialog::canTakeFocusBack(const QWidget* widget) const
{
    return widget && widget != this && !isAncestorOf(widget) && widget->window() == window() &&
           widget->isVisible() && widget->isEnabled();
}

QWidget* ScrimDialog::focusAfterClosing() const
{
    if (canTakeFocusBack(m_focusBefore)) {
        return m_focusBefore;
    }
    QWidget* host = m_host;
    if (!host) {
        return nullptr;
    }
    // Over one part of a page: that part, or the nearest of its holders that is still shown.
    for (QWidget* holder = host; holder && !holder->isWindow(); holder = holder->parentWidget()) {
        if (canTakeFocusBack(holder)) {
            return holder;
        }
    }
    // Over the whole window: another dialog still shown over it (the last opened), else the
    // page on top of the window's navigator; never a page under a scrim.
    QWidget* top = window();
    const auto insideOf = [top](const QWidget* widget, auto isHolder) {
        for (QWidget* w = widget->parentWidget(); w && w != top; w = w->parentWidget()) {
            if (isHolder(w)) {
                return true;
            }
        }
        return false;
    };
    const auto isDialog = [](const QWidget* w) {
        return qobject_cast<const QDialog*>(w);
    };
    const auto isDialogOrNavigator = [](const QWidget* w) {
        return qobject_cast<const QDialog*>(w) || qobject_cast<const Navigator*>(w);
    };
    QWidget* layer = nullptr;
    for (QDialog* dialog : top->findChildren<QDialog*>()) {
        if (canTakeFocusBack(dialog) && !insideOf(dialog, isDialog)) {
            layer = dialog;
        }
    }
    if (layer) {
        return layer;
    }
    for (Navigator* navigator : top->findChildren<Navigator*>()) {
        if (navigator->isVisible() && !insideOf(navigator, isDialogOrNavigator)) {
            QWidget* page = navigator->currentPage();
            return canTakeFocusBack(page) ? page : nullptr;
        }
    }
    return nullptr;
}

bool ScrimDialog::focusNextPrevChild(bool next)
{
    if (!isVisible()) {
        // Closing: the keyboard leaves the dialog (see hideEvent), never for one of its hidden
        // widgets.
        return QDialog::focusNextPrevChild(next);
    }
    // The dialog is a layer of its host's window, whose chain of focus goes on past the
    // dialog's last widget to the page under it: only this dialog's part of it is walked.
    QWidget* from = window()->focusWidget();
    if (!from || !isAncestorOf(from)) {
        from = this;
    }
    const auto step = [next](QWidget* widget) {
        return next ? widget->nextInFocusChain() : widget->previousInFocusChain();
    };
    for (QWidget* candidate = step(from); candidate && candidate != from;
         candidate = step(candidate)) {
        // Its widgets only, not the dialog itself, which shows no focus.
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisibleTo(this) &&
            candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) &&
            !candidate->focusProxy()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing else here takes the keyboard: the focused widget keeps it while it can, else the
    // dialog itself, so that Escape still closes it.
    if (from != this && from->isVisibleTo(this) && from->isEnabled()) {
        return true;
    }
    setFocus(Qt::OtherFocusReason);
    return true;
}

void ScrimDialog::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!isHidden()) {
        // Hidden with its host (a page covered by another), not closed: it still knows where
        // the keyboard goes back to.
        return;
    }
    // Back where the keyboard was, or to the page when that widget is gone, hidden or disabled.
    QWidget* focused = window()->focusWidget();
    const bool focusWasHere = !focused || focused == this || isAncestorOf(focused);
    if (focusWasHere) {
        if (QWidget* target = focusAfterClosing()) {
            target->setFocus(Qt::OtherFocusReason);
        } else if (focused) {
            // No page to take it: the window holds it, never a hidden widget of this dialog.
            focused->clearFocus();
        }
    }
    m_focusBefore = nullptr;
}

void ScrimDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kScrimColor);
}

void ScrimDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton &&
        !m_card->geometry().contains(event->position().toPoint())) {
        if (m_dismissible) {
            reject();
        }
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void ScrimDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_defaultButton && m_defaultButton->isVisible() && !m_defaultButton->isDefault()) {
        // Another control had the keyboard for a while (a push button then owns Enter itself):
        // the declared default is the default again, so that Enter presses it from there.
        const auto owns = [](const QPushButton* button) {
            return button->isDefault() && button->isVisible();
        };
        const QList<QPushButton*> buttons = findChildren<QPushButton*>();
        if (std::none_of(buttons.cbegin(), buttons.cend(), owns)) {
            m_defaultButton->setDefault(true);
        }
    }
    if (event->key() == Qt::Key_Escape) {
        // Its own way back first: the page it opened over its first, else its cancel button.
        if (event->modifiers() == Qt::NoModifier && goBackIn(this)) {
            event->accept();
            return;
        }
        if (!m_dismissible && !m_closedByEscape) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

QCoro::Task<int> ScrimDialog::openAndAwait(QPointer<QDialog> dialog)
{
    if (!dialog) {
        co_return QDialog::Rejected;
    }
    auto answer = std::make_unique<DialogAnswer>();
    DialogAnswer* relay = answer.get();
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [shown = dialog.data()]() { closeCompletionsOf(shown); });
    QObject::connect(dialog, &QDialog::finished, relay, &DialogAnswer::answered);
    QObject::connect(dialog, &QObject::destroyed, relay, [relay]() {
        // Later, from the event loop: never resume the waiter inside a destructor.
        QTimer::singleShot(0, relay, [relay]() { Q_EMIT relay->answered(QDialog::Rejected); });
    });
    dialog->open();

    const int result = co_await qCoro(relay, &DialogAnswer::answered);
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
    co_return result;
}

} // namespace orvanta
