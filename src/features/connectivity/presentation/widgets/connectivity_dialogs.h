#pragma once

#include "platform/widgets/scrim_dialog.h"
#include "src/features/connectivity/domain/entities/heartbeat_statuses.h"

#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvanta {

class ConnectivityService;
class ContentScrollArea;

// The details of one peer's last heartbeat: a title, a scrollable column of lines, an optional
// action view under them and "Fermer". Shows the status it was given, not later ones.
class ConnectivityDialog : public ScrimDialog {
    Q_OBJECT
public:
    static inline const QString kCloseLabel = QStringLiteral("Fermer");

    ConnectivityDialog(QWidget* host, const QString& title);

    QPushButton* closeButton() const { return m_closeButton; }
    // The texts of the column, headings included, top to bottom.
    QStringList lineTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void addHeading(const QString& text);
    void addLine(const QString& text);
    void setActionView(QWidget* view);

private:
    void updateColumnHeight();

    ContentScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QPushButton* m_closeButton = nullptr;
    QStringList m_texts;
};

class ConnectivityApiServerDialogWidget : public ConnectivityDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Connexion au serveur");
    ConnectivityApiServerDialogWidget(QWidget* host, std::optional<ApiServerHeartbeatStatus> status,
                                      std::shared_ptr<ConnectivityService> service);
};

class ConnectivityApiServerWebSocketDialogWidget : public ConnectivityDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Connexion WebSocket");
    ConnectivityApiServerWebSocketDialogWidget(
        QWidget* host, std::optional<ApiServerWebSocketHeartbeatStatus> status,
        std::shared_ptr<ConnectivityService> service);
};

class ConnectivityAccessPointDialogWidget : public ConnectivityDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Connexion au point d'accès");
    ConnectivityAccessPointDialogWidget(QWidget* host,
                                        std::optional<AccessPointHeartbeatStatus> status,
                                        std::shared_ptr<ConnectivityService> service);
};

class ConnectivityGatewayDialogWidget : public ConnectivityDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Connexion à l'appareil photo");
    ConnectivityGatewayDialogWidget(QWidget* host, std::optional<GatewayHeartbeatStatus> status,
                                    std::shared_ptr<ConnectivityService> service);
};

// Opens a dialog as a modal layer over its host; it is deleted once it is closed.
void openConnectivityDialog(ConnectivityDialog* dialog);

// Closes the dialog that holds a widget (an action view that succeeded).
void closeEnclosingDialog(QWidget* widget);

} // namespace orvanta
