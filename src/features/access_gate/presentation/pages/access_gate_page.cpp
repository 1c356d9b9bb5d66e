/*
 * Holds the behaviour common to the gate pages: it lays the frame over the whole page, swaps
 * outcomes and keeps back keys, clicks and Tab from leaving. A new outcome passes through
 * setOutcome, which stores it and then calls the derived page's hooks. Derived constructors have
 * to make the first applyOutcome call themselves.
 */
#include "src/features/access_gate/presentation/pages/access_gate_page.h"

#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace orvanta {

AccessGatePage::AccessGatePage(AccessGateOutcome outcome, QWidget* parent)
    : QWidget(parent)
    , m_outcome(std::move(outcome))
    , m_frame(new AccessGatePageFrame(this))
{
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frame);
}

void AccessGatePage::setOutcome(const AccessGateOutcome& outcome)
{
    // An equal outcome triggers no hook, so a repeated check with the same answer leaves the page
    // as it is.
    if (outcome == m_outcome) {
        return;
    }
    const AccessGateOutcome previous = m_outcome;
    // Stored before the hooks run, because applyOutcome takes no argument and reads m_outcome.
    m_outcome = outcome;
    applyOutcome();
    outcomeReplaced(previous);
}

void AccessGatePage::outcomeReplaced(const AccessGateOutcome& previous)
{
    Q_UNUSED(previous);
}

void AccessGatePage::keyPressEvent(QKeyEvent* event)
{
    // The page cannot be left: the back action does nothing.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
        (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AccessGatePage::mousePressEvent(QMouseEvent* event)
{
    // Nothing beneath the page sees a click on it, the mouse's back button included.
    event->accept();
}

// Replaces Qt's Tab handling, which would walk the focus chain of the whole window. Returning true
// tells Qt that the focus has been dealt with.
bool AccessGatePage::focusNextPrevChild(bool next)
{
    QList<QWidget*> chain;
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() &&
            (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            chain.append(widget);
        }
    }
    // With nothing to tab to, the page itself takes the focus, which its StrongFocus policy
    // allows.
    if (chain.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // The order of the focus chain, restricted to this page.
    QList<QWidget*> ordered;
    QWidget* start = chain.first();
    for (QWidget* widget = start; widget;) {
        if (chain.contains(widget) && !ordered.contains(widget)) {
            ordered.append(widget);
        }
        // The chain is a ring through the window's widgets, so the walk ends when it is back at
        // start.
        widget = widget->nextInFocusChain();
        if (widget == start) {
            break;
        }
    }
    for (QWidget* widget : chain) {
        if (!ordered.contains(widget)) {
            ordered.append(widget);
        }
    }
    const int current = static_cast<int>(ordered.indexOf(QApplication::focusWidget()));
    const int count = static_cast<int>(ordered.size());
    int target = 0;
    if (current < 0) {
        target = next ? 0 : count - 1;
    } else {
        // Adding count keeps the left side from going negative: with 3 widgets, going back from
        // index 0 gives (0 - 1 + 3) % 3 = 2, the last one.
        target = next ? (current + 1) % count : (current - 1 + count) % count;
    }
    ordered.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace orvanta
