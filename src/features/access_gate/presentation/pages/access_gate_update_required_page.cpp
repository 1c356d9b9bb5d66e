/*
 * Shows an outcome that demands an update, with a download button that stays visible whether or
 * not there is a link. The decision is left to the click: download opens the link from the current
 * outcome, or shows a snack bar when there is none.
 */
#include "src/features/access_gate/presentation/pages/access_gate_update_required_page.h"

#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"
#include "src/features/access_gate/presentation/widgets/access_gate_link_opener.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace orvanta {

AccessGateUpdateRequiredPage::AccessGateUpdateRequiredPage(AccessGateOutcome outcome,
                                                           QWidget* parent)
    : AccessGatePage(std::move(outcome), parent)
{
    setObjectName(QStringLiteral("AccessGateUpdateRequiredPage"));
    frame()->setIcon(QStringLiteral("system_update"), AppThemeData::primary());

    QWidget* area = frame()->buttonArea();
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    m_downloadButton = AccessGatePageFrame::createButton(
        area, kDownloadLabel, AccessGatePageFrame::ButtonStyle::Filled, QStringLiteral("download"));
    m_downloadButton->setObjectName(QStringLiteral("AccessGateDownloadButton"));
    layout->addWidget(m_downloadButton, 0, Qt::AlignHCenter);
    connect(m_downloadButton, &QPushButton::clicked, this, &AccessGateUpdateRequiredPage::download);

    // Called here because the base constructor cannot dispatch to this override.
    applyOutcome();
}

// Only the texts depend on the outcome, so setOutcome needs nothing more to refresh the page.
void AccessGateUpdateRequiredPage::applyOutcome()
{
    frame()->setTitle(m_outcome.title);
    frame()->setMessage(m_outcome.message);
}

void AccessGateUpdateRequiredPage::download()
{
    // Checked at each click, so a link that arrives with a later outcome works at once.
    if (!m_outcome.trimmedActionUrl().isEmpty()) {
        AccessGateLinkOpener::openLink(this, m_outcome.actionUrl.value_or(QString()));
        return;
    }
    // The lookup can yield null, in which case no message is shown.
    if (ToastHost* host = ToastHost::forWidget(this)) {
        host->showSnackBar(kNoLinkMessage, kNoLinkSnackBarMs);
    }
}

} // namespace orvanta
