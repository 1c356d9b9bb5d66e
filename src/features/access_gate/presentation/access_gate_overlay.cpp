/*
 * Lays a page over its sibling widgets according to the current access gate outcome. The
 * notifier's outcomes arrive in handleOutcome, showOutcome keeps or replaces the page, and
 * updateCovering then derives from the page and the navigators beneath whether input is blocked.
 * That covering state drives three things together: mouse transparency, the disabled siblings and
 * the keyboard focus. The order of the parent's children decides what lies beneath, so the overlay
 * must be placed after the pages it is to cover and before the layers that stay usable.
 */
#include "src/features/access_gate/presentation/access_gate_overlay.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/time/clock.h"
#include "src/core/di/service_locator.h"
#include "src/features/access_gate/application/access_gate_notifier.h"
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"
#include "src/features/access_gate/presentation/pages/access_gate_block_page.h"
#include "src/features/access_gate/presentation/pages/access_gate_update_required_page.h"
#include "src/features/access_gate/presentation/pages/access_gate_warning_page.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

namespace orvanta {

AccessGateOverlay::AccessGateOverlay(QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent)
    , m_notifier(sl().get<AccessGateNotifier>())
    , m_snoozeStore(sl().get<AccessGateWarningSnoozeStore>())
    , m_clock(clock ? std::move(clock) : Clock::system())
{
    setObjectName(QStringLiteral("AccessGateOverlay"));
    // Clicks pass through until updateCovering finds a covering page.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);

    // The callback is held by the subscription, so it checks through a guarded pointer that the
    // overlay still exists.
    QPointer<AccessGateOverlay> self(this);
    m_subscription = StateSubscription(m_notifier, [self](const AccessGateOutcome& outcome) {
        if (self) {
            self->handleOutcome(outcome);
        }
    });
    // Back in the foreground, the warning is drawn anew.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive) {
                        refresh();
                    }
                });
    }
    // Keyboard focus stays in a covering page: when it goes to the pages beneath, or nowhere
    // (a dialog opened from the page closed), it comes back.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (m_covering && !isFocusAllowed(now)) {
                // Put off until the focus change under way is finished; takeFocus tests the
                // conditions again, as they may have changed by then.
                QTimer::singleShot(0, this, [this]() { takeFocus(); });
            }
        });
    }
    // Calls showOutcome and not handleOutcome: a starting outcome of none would otherwise clear
    // the snooze end stored before the restart.
    showOutcome(m_notifier->outcome());
}

bool AccessGateOverlay::isFocusAllowed(const QWidget* widget) const
{
    if (!widget) {
        return false;
    }
    if (isInsidePage(widget)) {
        return true;
    }
    // Another window (a pop-up menu), a part of the window outside the root view, or a layer
    // above the overlay (the toasts, a dialog drawn inside the window) may hold it; the pages
    // beneath may not.
    QWidget* root = parentWidget();
    if (widget->window() != window() || !root || !root->isAncestorOf(widget)) {
        return true;
    }
    const QObjectList layers = root->children();
    const QObject* layer = widget;
    // Climbs to the direct child of the root that holds the widget, then compares positions. With
    // the children navigator, overlay and toasts at 0, 1 and 2, a widget in the toasts is allowed
    // (2 > 1) and one in the navigator is not (0 > 1).
    while (layer && layer->parent() != root) {
        layer = layer->parent();
    }
    return layers.indexOf(layer) > layers.indexOf(this);
}

void AccessGateOverlay::takeFocus()
{
    if (!m_covering || !m_page) {
        return;
    }
    if (!isFocusAllowed(QApplication::focusWidget())) {
        m_page->setFocus(Qt::OtherFocusReason);
    }
}

// The subscription is cancelled first so that no outcome arrives during destruction. The siblings
// must then be enabled again, or they would stay dead to input after the overlay has gone.
AccessGateOverlay::~AccessGateOverlay()
{
    m_subscription.cancel();
    blockPagesBeneath(false);
}

void AccessGateOverlay::refresh()
{
    // The cast gives null without a page or for another kind of page, and nothing happens.
    if (auto* warning = qobject_cast<AccessGateWarningPage*>(m_page.data())) {
        warning->refresh();
    }
}

void AccessGateOverlay::handleOutcome(const AccessGateOutcome& outcome)
{
    // An outcome other than warn ends a running snooze, so a later warning is not held back by the
    // old end.
    if (outcome.severity != AccessGateSeverity::warn) {
        // Without waiting: the page follows the outcome at once.
        const std::shared_ptr<AccessGateWarningSnoozeStore> store = m_snoozeStore;
        fireAndForget(store->clear());
    }
    showOutcome(outcome);
}

void AccessGateOverlay::showOutcome(const AccessGateOutcome& outcome)
{
    // With severity none there is no page to match, so none after none runs through to the end and
    // emits pageChanged with null again.
    if (m_page && m_page->severity() == outcome.severity) {
        // The same page shows the new texts and link; what was opened inside it stays.
        m_page->setOutcome(outcome);
        updateCovering();
        return;
    }

    if (m_page) {
        // Goes with everything opened inside it.
        AccessGatePage* old = m_page;
        // Cleared before hide(), which can move the focus and so run the focus handler while the
        // old page is going. deleteLater() keeps the page alive until control returns to the event
        // loop, in case a call from inside it led here.
        m_page = nullptr;
        old->hide();
        old->deleteLater();
    }

    switch (outcome.severity) {
    case AccessGateSeverity::none:
        break;
    case AccessGateSeverity::updateRequired:
        m_page = new AccessGateUpdateRequiredPage(outcome, this);
        break;
    case AccessGateSeverity::block:
        m_page = new AccessGateBlockPage(outcome, this);
        break;
    case AccessGateSeverity::warn:
        m_page = new AccessGateWarningPage(outcome, m_snoozeStore, m_clock, this);
        break;
    }

    if (m_page) {
        // No layout manages the page; it is sized by hand here and in resizeEvent.
        m_page->setGeometry(rect());
        // A page can start or stop covering while it is shown, without a new outcome.
        connect(m_page, &AccessGatePage::coveringChanged, this, [this](bool) { updateCovering(); });
        m_page->show();
    }
    // Comes before pageChanged, so listeners find the covering state already settled for the new
    // page.
    updateCovering();
    Q_EMIT pageChanged(m_page);
}

// Besides answering, connects each navigator beneath to updateCovering, so that a change of its
// stack asks the question anew. This is why the loop goes on after a match: a break would leave
// later navigators unconnected.
bool AccessGateOverlay::isOpenToAllPageBeneath()
{
    QWidget* root = parentWidget();
    if (!root) {
        return false;
    }
    bool openToAll = false;
    for (QObject* child : root->children()) {
        if (child == this) {
            break;
        }
        auto* navigator = qobject_cast<Navigator*>(child);
        if (!navigator) {
            continue;
        }
        // This runs on every update; without the unique connection each run would add another call
        // per stack change.
        connect(navigator, &Navigator::stackChanged, this, &AccessGateOverlay::updateCovering,
                Qt::UniqueConnection);
        QWidget* current = navigator->currentPage();
        if (current && current->property(kOpenToAllProperty).toBool()) {
            openToAll = true;
        }
    }
    return openToAll;
}

void AccessGateOverlay::updateCovering()
{
    // The page steps aside for a page marked as open to all: it is hidden but kept, and comes back
    // once that page is no longer current.
    const bool stepsAside = m_page && isOpenToAllPageBeneath();
    if (m_page) {
        m_page->setVisible(!stepsAside);
    }
    const bool covering = m_page && !stepsAside && m_page->isCovering();
    setAttribute(Qt::WA_TransparentForMouseEvents, !covering);
    // Done even when the covering state stays the same, so that siblings added or shown since the
    // last update are disabled too.
    blockPagesBeneath(covering);
    if (covering) {
        // Follows the disabling, because a widget that gets disabled loses the focus.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !isInsidePage(focused)) {
            m_page->setFocus(Qt::OtherFocusReason);
        }
    }
    if (covering == m_covering) {
        return;
    }
    m_covering = covering;
    Q_EMIT coveringChanged(covering);
}

void AccessGateOverlay::blockPagesBeneath(bool blocked)
{
    if (!blocked) {
        // Works on a copy with the member already emptied, so a call back into this method from
        // setEnabled finds nothing left to restore. A widget deleted meanwhile reads as null and
        // is skipped.
        const QList<QPointer<QWidget>> disabled = m_disabledBeneath;
        m_disabledBeneath.clear();
        for (const QPointer<QWidget>& widget : disabled) {
            if (widget) {
                widget->setEnabled(true);
            }
        }
        return;
    }
    QWidget* root = parentWidget();
    if (!root) {
        return;
    }
    // Siblings stack in the order of the children: those before the overlay lie beneath it.
    for (QObject* child : root->children()) {
        if (child == this) {
            break;
        }
        auto* widget = qobject_cast<QWidget*>(child);
        // Hidden ones (the background components) take no input anyway; disabled ones stay as
        // someone else left them.
        if (!widget || widget->isWindow() || !widget->isVisibleTo(root) ||
            !widget->isEnabledTo(root)) {
            continue;
        }
        // Remembered so that just these are enabled again later. A repeated call finds them
        // disabled and skips them, which keeps the list free of duplicates.
        widget->setEnabled(false);
        m_disabledBeneath.append(widget);
    }
}

void AccessGateOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_page) {
        m_page->setGeometry(rect());
    }
}

} // namespace orvanta
