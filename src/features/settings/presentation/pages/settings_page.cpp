/*
 * Builds a scrolling column of settings cards. The cards are children of one content widget, and
 * SettingsCardsLayout holds them in the order they are added. The scroll area receives that
 * content once it is complete. cards() reads the widgets back from the layout, so there is no
 * second list to keep in step when a card is added.
 */
#include "src/features/settings/presentation/pages/settings_page.h"

#include "platform/widgets/wheel_scrolls_page.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/image_processing/external_source_capture/presentation/widgets/external_source_capture_settings_card.h"
#include "src/features/settings/presentation/widgets/admin_settings_card.h"
#include "src/features/settings/presentation/widgets/check_updates_card.h"
#include "src/features/settings/presentation/widgets/clear_cached_network_images_card.h"
#include "src/features/settings/presentation/widgets/gateway_host_settings_card.h"
#include "src/features/settings/presentation/widgets/logs_tools_card.h"
#include "src/features/settings/presentation/widgets/settings_cards_layout.h"

namespace orvanta {

SettingsPage::SettingsPage(QWidget* parent)
    : QScrollArea(parent)
{
    letWheelScrollPage(this);
    setObjectName(QStringLiteral("SettingsPage"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which matters because the horizontal scroll bar is
    // switched off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("SettingsPageContent"));
    // A plain QWidget does not fill its own background by default; with this flag it paints the
    // palette's Window colour set below.
    m_content->setAutoFillBackground(true);
    QPalette palette = m_content->palette();
    palette.setColor(QPalette::Window, AppThemeData::pageBackground());
    m_content->setPalette(palette);
    m_layout = new SettingsCardsLayout(m_content);

    m_layout->addWidget(new ExternalSourceCaptureSettingsCard(m_content));
    m_layout->addWidget(new CheckUpdatesCard(m_content));
    m_layout->addWidget(new GatewayHostSettingsCard(m_content));
    m_layout->addWidget(new ClearCachedNetworkImagesCard(m_content));
    m_layout->addWidget(new LogsToolsCard(m_content));
    m_layout->addWidget(new AdminSettingsCard(m_content));

    // Qt wants the content's layout in place before setWidget, which also hands the content to the
    // scroll area.
    setWidget(m_content);
}

QList<QWidget*> SettingsPage::cards() const
{
    QList<QWidget*> result;
    for (int i = 0; i < m_layout->count(); ++i) {
        // widget() is null for spacers and nested layouts, which are skipped.
        if (QWidget* widget = m_layout->itemAt(i)->widget()) {
            result.append(widget);
        }
    }
    return result;
}

} // namespace orvanta
