/*
 * Lays out the bar and keeps its badge in step with the required-actions state through one
 * subscription. A click on the badge arrives in eventFilter, goes through openSettingsFromBadge
 * and runs openSettingsAndRecheck, which waits for the settings page, has the notifier check again
 * and then emits permissionRechecked. The click itself never hides the badge; only the
 * subscription changes it. VersionService must be registered before a bar is built, while
 * ConnectivityService may be absent.
 */
#include "src/features/home/presentation/widgets/info_bottom_bar.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/required_actions_notifier.h"
#include "src/core/services/version_service.h"
#include "src/features/connectivity/presentation/services/connectivity_service.h"
#include "src/features/connectivity/presentation/widgets/connectivity_status_icons.h"
#include "src/features/home/presentation/utils/home_navigation.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace orvanta {

InfoBottomBar::InfoBottomBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InfoBottomBar"));
    setFixedHeight(kHeightPx);

    auto* layout = new QHBoxLayout(this);
    // The top margin of 1 px keeps the children off the grey line that paintEvent draws in row 0.
    layout->setContentsMargins(12, 1, 16, 0);
    layout->setSpacing(8);

    // The connection status icons come first.
    if (sl().isRegistered<ConnectivityService>()) {
        m_statusIcons = new ConnectivityStatusIcons(sl().get<ConnectivityService>(), this);
        layout->addWidget(m_statusIcons, 0, Qt::AlignVCenter);
    }
    m_badge = new QWidget(this);
    m_badge->setObjectName(QStringLiteral("RequiredActionsBadge"));
    m_badge->setAttribute(Qt::WA_StyledBackground, true);
    m_badge->setStyleSheet(QStringLiteral(
        "QWidget#RequiredActionsBadge { background: #FFF3E0; border: 1px solid #FFB74D; "
        "border-radius: 6px; }"));
    m_badge->setToolTip(kBadgeTooltip);
    m_badge->setCursor(Qt::PointingHandCursor);
    auto* badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(6, 2, 8, 2);
    badgeLayout->setSpacing(4);
    auto* badgeIcon = new QLabel(m_badge);
    badgeIcon->setPixmap(
        MaterialIcons::pixmap(QStringLiteral("info"), 16, QColor(0xEF, 0x6C, 0x00)));
    badgeIcon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto* badgeText = new QLabel(kBadgeText, m_badge);
    badgeText->setObjectName(QStringLiteral("RequiredActionsBadgeText"));
    QFont badgeFont = badgeText->font();
    badgeFont.setPixelSize(12);
    badgeFont.setWeight(QFont::DemiBold);
    badgeText->setFont(badgeFont);
    badgeText->setStyleSheet(
        QStringLiteral("color: #E65100; background: transparent; border: none;"));
    badgeLayout->addWidget(badgeIcon);
    badgeLayout->addWidget(badgeText);
    // The badge is a plain QWidget without a clicked signal, so the bar watches its events.
    // Releases over the icon or the text reach it too, because a plain QLabel ignores them and Qt
    // passes them to the parent.
    m_badge->installEventFilter(this);
    layout->addWidget(m_badge, 0, Qt::AlignVCenter);

    layout->addStretch(1);
    m_versionLabel = new QLabel(sl().get<VersionService>()->version(), this);
    m_versionLabel->setObjectName(QStringLiteral("VersionText"));
    QFont versionFont = m_versionLabel->font();
    versionFont.setPixelSize(12);
    m_versionLabel->setFont(versionFont);
    m_versionLabel->setStyleSheet(QStringLiteral("color: #607D8B;"));
    layout->addWidget(m_versionLabel, 0, Qt::AlignVCenter);

    m_badge->setVisible(false);
    m_requiredActionsSubscription = StateSubscription(
        requiredActionsProvider(),
        [this](const bool& required) {
            // The flag and the visibility change together here, so badgeShown agrees with what the
            // badge was last told.
            m_required = required;
            m_badge->setVisible(required);
        },
        true);
}

bool InfoBottomBar::badgeShown() const
{
    // Answers from the flag, since isVisible() would also be false whenever the bar itself is not
    // on screen.
    return m_required;
}

void InfoBottomBar::openSettingsFromBadge()
{
    fireAndForget(openSettingsAndRecheck());
}

QCoro::Task<> InfoBottomBar::openSettingsAndRecheck()
{
    // The bar may be destroyed during either wait, so the signal at the end is sent through this
    // guard.
    QPointer<InfoBottomBar> self(this);
    QCoro::Task<> settings = openSettingsPage(this);
    co_await settings;
    // The local share keeps the notifier alive during its check, which runs even when the bar is
    // already gone.
    const std::shared_ptr<RequiredActionsNotifier> requiredActions = requiredActionsProvider();
    co_await requiredActions->checkPermissions();
    if (self) {
        Q_EMIT permissionRechecked();
    }
}

bool InfoBottomBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_badge && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Qt sends the release to the widget that was pressed, even when the pointer has left it;
        // the test of the rectangle lets a user cancel by dragging away.
        if (mouse->button() == Qt::LeftButton &&
            m_badge->rect().contains(mouse->position().toPoint())) {
            openSettingsFromBadge();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InfoBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // Drawn after the white fill, which would otherwise cover it.
    painter.fillRect(QRect(0, 0, width(), 1), QColor(0xE0, 0xE0, 0xE0));
}

} // namespace orvanta
