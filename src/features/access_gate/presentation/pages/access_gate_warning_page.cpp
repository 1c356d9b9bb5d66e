/*
 * Shows a warning that the user can put off for some hours. Whether the page covers the window
 * follows from the stored end and the clock, and updateCovering is the one place that derives it,
 * hides or shows the frame and emits the signal. The end is read from the store at construction
 * and for each new outcome, and putOff writes a new one. No timer runs here, so a warning whose
 * delay has passed returns only when refresh() is called or the end is reloaded.
 */
#include "src/features/access_gate/presentation/pages/access_gate_warning_page.h"

#include "platform/async/fire_and_forget.h"
#include "platform/time/clock.h"
#include "platform/widgets/wrap_layout.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/access_gate/data/storage/access_gate_warning_snooze_store.h"
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"
#include "src/features/access_gate/presentation/widgets/access_gate_link_opener.h"

#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace orvanta {

namespace {
constexpr qint64 kMsPerHour = 3'600'000;
// 9999-12-31T23:59:59.999Z
constexpr qint64 kLatestPutOffEndMs = 253'402'300'799'999;
} // namespace

AccessGateWarningPage::AccessGateWarningPage(
    AccessGateOutcome outcome, std::shared_ptr<AccessGateWarningSnoozeStore> snoozeStore,
    std::shared_ptr<Clock> clock, QWidget* parent)
    : AccessGatePage(std::move(outcome), parent)
    , m_snoozeStore(std::move(snoozeStore))
    , m_clock(clock ? std::move(clock) : Clock::system())
{
    setObjectName(QStringLiteral("AccessGateWarningPage"));
    // The theme has no tertiary colour: the warning takes the secondary one.
    frame()->setIcon(QStringLiteral("warning"), AppThemeData::secondary());

    QWidget* area = frame()->buttonArea();
    auto* layout = new WrapLayout(area, 12, 8, Qt::AlignHCenter);
    m_openLinkButton = AccessGatePageFrame::createButton(area, kOpenLinkLabel,
                                                         AccessGatePageFrame::ButtonStyle::Tonal,
                                                         QStringLiteral("open_in_new"));
    m_openLinkButton->setObjectName(QStringLiteral("AccessGateOpenLinkButton"));
    m_laterButton = AccessGatePageFrame::createButton(area, kLaterLabel,
                                                      AccessGatePageFrame::ButtonStyle::Text);
    m_laterButton->setObjectName(QStringLiteral("AccessGateLaterButton"));
    layout->addWidget(m_openLinkButton);
    layout->addWidget(m_laterButton);

    connect(m_openLinkButton, &QPushButton::clicked, this,
            [this]() { AccessGateLinkOpener::openLink(this, m_outcome.trimmedActionUrl()); });
    // The click handler cannot await, so the coroutine is started and left to finish by itself.
    connect(m_laterButton, &QPushButton::clicked, this, [this]() { fireAndForget(putOff()); });

    applyOutcome();
    // A signal emitted from here reaches no one, as nobody can be connected yet; the creator has
    // to read isCovering() afterwards.
    reloadPutOff();
}

bool AccessGateWarningPage::isCovering() const
{
    return m_covering;
}

// Hours below kMinSnoozeHours are raised to it. A delay of 24 hours adds 86,400,000 ms to now.
qint64 AccessGateWarningPage::putOffEndMs(qint64 nowMs, int snoozeHours)
{
    // Hours are at most the range of int, so the product fits; the sum is held at the last
    // millisecond of the year 9999, which every store and date type takes.
    const qint64 hours = std::max<qint64>(kMinSnoozeHours, snoozeHours);
    // Now is capped before the addition too: about 2.5e14 plus at most 7.7e15 stays far below the
    // 9.2e18 limit of qint64, whatever the clock says.
    const qint64 endMs = std::min(nowMs, kLatestPutOffEndMs) + hours * kMsPerHour;
    return std::min(endMs, kLatestPutOffEndMs);
}

void AccessGateWarningPage::applyOutcome()
{
    frame()->setTitle(m_outcome.title);
    frame()->setMessage(m_outcome.message);
    const bool hasLink = !m_outcome.trimmedActionUrl().isEmpty();
    m_openLinkButton->setVisible(hasLink);
    // Next to a link button "later" is muted; alone it takes the primary colour.
    AccessGatePageFrame::setButtonStyle(m_laterButton,
                                        hasLink ? AccessGatePageFrame::ButtonStyle::TextMuted
                                                : AccessGatePageFrame::ButtonStyle::Text);
    // The area's wanted size may have changed with the buttons, so the column's layout is told to
    // ask again.
    frame()->buttonArea()->updateGeometry();
}

void AccessGateWarningPage::outcomeReplaced(const AccessGateOutcome& previous)
{
    Q_UNUSED(previous);
    reloadPutOff();
}

// While m_loaded is false the page does not cover, so a page that was covering reports false
// before the read and, if still due, true after it. Without a store there is no end and the
// warning shows.
void AccessGateWarningPage::reloadPutOff()
{
    m_loaded = false;
    updateCovering();
    m_putOffUntil = m_snoozeStore ? m_snoozeStore->readSnoozeUntil() : std::nullopt;
    m_loaded = true;
    updateCovering();
}

void AccessGateWarningPage::refresh()
{
    updateCovering();
}

void AccessGateWarningPage::updateCovering()
{
    // The comparison is strict: at the exact end the warning is due again.
    const bool putOff = m_putOffUntil && m_clock->nowMs() < m_putOffUntil->toMSecsSinceEpoch();
    const bool covering = m_loaded && !putOff;
    frame()->setVisible(covering);
    if (covering == m_covering) {
        return;
    }
    // Set before the signal, so a listener that calls isCovering() gets the new value.
    m_covering = covering;
    Q_EMIT coveringChanged(covering);
}

QCoro::Task<> AccessGateWarningPage::putOff()
{
    // The page may be destroyed while the write is suspended. After the await only self and the
    // locals may be used, and members only once self is known to be alive.
    QPointer<AccessGateWarningPage> self(this);
    const QDateTime until =
        QDateTime::fromMSecsSinceEpoch(putOffEndMs(m_clock->nowMs(), m_outcome.snoozeHours));
    const std::shared_ptr<AccessGateWarningSnoozeStore> store = m_snoozeStore;
    if (store) {
        co_await store->writeSnoozeUntil(until);
    }
    if (!self) {
        co_return;
    }
    // The page goes away only after the write has finished, so the warning stays up until then.
    self->m_putOffUntil = until;
    self->updateCovering();
}

} // namespace orvanta
