#pragma once

#include "platform/state/state_notifier.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;

namespace orvanta {

class ConnectivityStatusIcons;

// The home frame's bottom bar, 40 px high, white under a thin grey line: the four connection
// status icons, the badge of a missing permission (while the required-actions state is true; a
// click opens the settings and checks the permission again once they are closed), then the
// application's version at the far end.
class InfoBottomBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeightPx = 40;
    static inline const QString kBadgeText = QStringLiteral("Mises à jour désactivées");
    static inline const QString kBadgeTooltip =
        QStringLiteral("Autorisation requise pour activer les mises à jour automatiques.");

    explicit InfoBottomBar(QWidget* parent);

    QWidget* badge() const { return m_badge; }
    // Null while the connectivity feature is not registered.
    ConnectivityStatusIcons* statusIcons() const { return m_statusIcons; }
    QLabel* versionLabel() const { return m_versionLabel; }
    bool badgeShown() const;

    // What a click on the badge does.
    void openSettingsFromBadge();

Q_SIGNALS:
    // The settings opened from the badge were closed and the permission checked again.
    void permissionRechecked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> openSettingsAndRecheck();

    ConnectivityStatusIcons* m_statusIcons = nullptr;
    QWidget* m_badge = nullptr;
    QLabel* m_versionLabel = nullptr;
    bool m_required = false;
    StateSubscription m_requiredActionsSubscription;
};

} // namespace orvanta
