#pragma once

#include "src/features/access_gate/presentation/pages/access_gate_page.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>

class QPushButton;

namespace orvanta {

class AccessGateWarningSnoozeStore;
class Clock;

// A warning over the whole window that the user can put off for the outcome's snooze hours
// ("Plus tard"). While it is put off, or until the stored put-off end has been read, the page
// draws nothing and lets every input through to the pages beneath. The clock is compared with
// the put-off end only when the page is drawn anew (refresh()); no timer brings it back.
class AccessGateWarningPage : public AccessGatePage {
    Q_OBJECT
public:
    static inline const QString kOpenLinkLabel = QStringLiteral("Ouvrir le lien");
    static inline const QString kLaterLabel = QStringLiteral("Plus tard");
    static constexpr int kMinSnoozeHours = 1;

    AccessGateWarningPage(AccessGateOutcome outcome,
                          std::shared_ptr<AccessGateWarningSnoozeStore> snoozeStore,
                          std::shared_ptr<Clock> clock, QWidget* parent);

    bool isCovering() const override;
    bool isLoaded() const { return m_loaded; }
    const std::optional<QDateTime>& putOffUntil() const { return m_putOffUntil; }

    // Compares the clock with the put-off end again and shows or hides the warning.
    void refresh();

    // "Plus tard": puts the warning off for the snooze hours (at least one), stores the end and,
    // if the page is still there, hides it.
    QCoro::Task<> putOff();

    QPushButton* openLinkButton() const { return m_openLinkButton; }
    QPushButton* laterButton() const { return m_laterButton; }

    // now + hours (at least kMinSnoozeHours), held at the end of the year 9999.
    static qint64 putOffEndMs(qint64 nowMs, int snoozeHours);

protected:
    void applyOutcome() override;
    void outcomeReplaced(const AccessGateOutcome& previous) override;

private:
    void reloadPutOff();
    void updateCovering();

    std::shared_ptr<AccessGateWarningSnoozeStore> m_snoozeStore;
    std::shared_ptr<Clock> m_clock;
    bool m_loaded = false;
    std::optional<QDateTime> m_putOffUntil;
    bool m_covering = false;
    QPushButton* m_openLinkButton = nullptr;
    QPushButton* m_laterButton = nullptr;
};

} // namespace orvanta
