#pragma once

#include "src/features/settings/presentation/widgets/settings_card.h"

#include <QCoroTask>

class QComboBox;
class QPushButton;
class QWidget;

namespace orvanta {

// The software updates: the update channel ("stable" or "beta"), a manual check in the
// foreground, and a warning panel while the app-management permission that the updates need is
// missing.
class CheckUpdatesCard : public SettingsCard {
    Q_OBJECT
public:
    static constexpr int kPermissionCheckDelayMs = 500;

    explicit CheckUpdatesCard(QWidget* parent,
                              int permissionCheckDelayMs = kPermissionCheckDelayMs);

    const QString& channel() const { return m_channel; }
    bool permissionGranted() const { return m_permissionGranted; }
    bool permissionCheckRunning() const { return m_runningChecks > 0; }
    bool warningPanelShown() const;

    // Runs the permission check again (the panel's "Vérifier").
    void recheckPermission();

Q_SIGNALS:
    void channelShown(const QString& channel);
    void permissionCheckFinished();

private:
    QCoro::Task<> loadChannel();
    QCoro::Task<> runPermissionCheck();
    QCoro::Task<> changeChannel(QString channel);
    QWidget* buildWarningPanel();
    void render();

    int m_permissionCheckDelayMs = kPermissionCheckDelayMs;
    QString m_channel;
    bool m_permissionGranted = true;
    int m_runningChecks = 0;

    QWidget* m_warningPanel = nullptr;
    QComboBox* m_channelBox = nullptr;
    QPushButton* m_checkUpdatesButton = nullptr;
};

} // namespace orvanta
