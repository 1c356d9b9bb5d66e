#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/access_gate/domain/entities/access_gate_outcome.h"
#include "src/features/access_gate/presentation/pages/access_gate_page.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace orvanta {

class AccessGateNotifier;
class AccessGateWarningSnoozeStore;
class Clock;

// The access gate above every page of the root view, for the whole life of the process. It
// follows the application-wide outcome: updateRequired, block and warn each show their page
// over the whole window; none shows nothing. While no page covers the window the overlay lets
// every input through; while one does, the pages beneath take no input at all (they are
// disabled until the page goes), so nothing of the application is usable under the gate.
// A page that holds nothing of any user (the login page) carries the property
// kOpenToAllProperty = true: while it is the current page beneath, the gate page steps aside,
// so that signing out from a gate page's support menu shows the login page at once. The gate
// page is back as soon as any other page is current, before a new check.
class AccessGateOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kOpenToAllProperty = "accessGateOpenToAll";

    // Takes the notifier and the snooze store from the service locator.
    explicit AccessGateOverlay(QWidget* parent, std::shared_ptr<Clock> clock = {});
    ~AccessGateOverlay() override;

    // The page shown, or null.
    AccessGatePage* page() const { return m_page; }
    // True while a page covers the window.
    bool isCovering() const { return m_covering; }

    // Draws the warning again: compares the clock with its put-off end.
    void refresh();

Q_SIGNALS:
    void pageChanged(orvanta::AccessGatePage* page);
    void coveringChanged(bool covering);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void handleOutcome(const AccessGateOutcome& outcome);
    void showOutcome(const AccessGateOutcome& outcome);
    void updateCovering();
    void blockPagesBeneath(bool blocked);
    // Whether a navigator beneath shows a page that is open to all.
    bool isOpenToAllPageBeneath();
    bool isInsidePage(const QWidget* widget) const
    {
        return m_page && widget && (widget == m_page || m_page->isAncestorOf(widget));
    }
    // Whether a covering page may leave the keyboard focus with widget.
    bool isFocusAllowed(const QWidget* widget) const;
    void takeFocus();

    std::shared_ptr<AccessGateNotifier> m_notifier;
    std::shared_ptr<AccessGateWarningSnoozeStore> m_snoozeStore;
    std::shared_ptr<Clock> m_clock;
    StateSubscription m_subscription;
    QPointer<AccessGatePage> m_page;
    bool m_covering = false;
    QList<QPointer<QWidget>> m_disabledBeneath;
};

} // namespace orvanta
