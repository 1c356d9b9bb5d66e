#pragma once

#include <QWidget>

namespace orvanta {

// The camera gateway's place among the settings: no content and no height, but it keeps its
// cell in the flow of cards. The gateway's address is a setting of the installation.
class GatewayHostSettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit GatewayHostSettingsCard(QWidget* parent);

    QSize sizeHint() const override { return QSize(0, 0); }
    QSize minimumSizeHint() const override { return QSize(0, 0); }
};

} // namespace orvanta
