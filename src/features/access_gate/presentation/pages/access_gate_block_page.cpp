/*
 * Shows a blocking outcome as an icon, a title, a message and one link button. The constructor
 * builds the button and then calls applyOutcome, which the base class calls again from setOutcome
 * when a different outcome arrives.
 */
#include "src/features/access_gate/presentation/pages/access_gate_block_page.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/access_gate/presentation/pages/access_gate_page_frame.h"
#include "src/features/access_gate/presentation/widgets/access_gate_link_opener.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace orvanta {

AccessGateBlockPage::AccessGateBlockPage(AccessGateOutcome outcome, QWidget* parent)
    : AccessGatePage(std::move(outcome), parent)
{
    setObjectName(QStringLiteral("AccessGateBlockPage"));
    frame()->setIcon(QStringLiteral("block"), AppThemeData::error());

    QWidget* area = frame()->buttonArea();
    auto* layout = new QHBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    m_openLinkButton = AccessGatePageFrame::createButton(area, kOpenLinkLabel,
                                                         AccessGatePageFrame::ButtonStyle::Filled,
                                                         QStringLiteral("open_in_new"));
    m_openLinkButton->setObjectName(QStringLiteral("AccessGateOpenLinkButton"));
    layout->addWidget(m_openLinkButton, 0, Qt::AlignHCenter);
    // The link is read from m_outcome at click time, so a later outcome needs no new connection.
    connect(m_openLinkButton, &QPushButton::clicked, this, [this]() {
        AccessGateLinkOpener::openLink(this, m_outcome.actionUrl.value_or(QString()));
    });

    // The base constructor cannot reach this override, and the override needs m_openLinkButton, so
    // the first fill happens here.
    applyOutcome();
}

void AccessGateBlockPage::applyOutcome()
{
    frame()->setTitle(m_outcome.title);
    frame()->setMessage(m_outcome.message);
    const bool hasLink = !m_outcome.trimmedActionUrl().isEmpty();
    m_openLinkButton->setVisible(hasLink);
    // The empty area is hidden too, so it takes no height in the column.
    frame()->buttonArea()->setVisible(hasLink);
}

} // namespace orvanta
