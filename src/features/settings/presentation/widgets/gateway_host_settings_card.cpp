/*
 * Names an empty widget and fixes its height to the size hint, which is zero.
 */
#include "src/features/settings/presentation/widgets/gateway_host_settings_card.h"

namespace orvanta {

GatewayHostSettingsCard::GatewayHostSettingsCard(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GatewayHostSettingsCard"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

} // namespace orvanta
