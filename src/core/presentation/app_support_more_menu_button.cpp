/*
 * Builds a pop-up menu anew at each click on the button and runs the chosen entry as a coroutine.
 * A choice travels from the MenuRow through its callback to the QWidgetAction, whose triggered
 * signal starts runAppSupportMoreMenuAction(); the callback then closes the menu. The menu, the
 * button or the page may be destroyed along the way, so the later steps hold them through QPointer
 * and test them before use.
 */
#include "src/core/presentation/app_support_more_menu_button.h"

#include "platform/async/fire_and_forget.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/menu_placement.h"
#include "platform/widgets/toast_host.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"
#include "src/features/auth/presentation/controllers/auth_controller.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QWidgetAction>

#include <exception>
#include <functional>

namespace orvanta {

namespace {
constexpr int kMenuIconSizePx = 24;
constexpr int kMenuIconGapPx = 8;

// One entry of the pop-up menu: the icon, an 8 px gap and the label, 48 px high. A click, or
// Enter or Space while it has the focus, chooses it.
class MenuRow : public QWidget {
public:
    MenuRow(const QString& icon, const QString& label, std::function<void()> onChosen,
            QWidget* parent)
        : QWidget(parent)
        , m_onChosen(std::move(onChosen))
    {
        setObjectName(QStringLiteral("SupportMenuRow"));
        // A QWidget subclass paints a style sheet background only with this attribute; the hover
        // and focus colours set in openMenu() depend on it.
        setAttribute(Qt::WA_StyledBackground, true);
        setAttribute(Qt::WA_Hover, true);
        // Tab and a click can both give the row the focus, without which keyPressEvent() receives
        // no keys.
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(AppSupportMoreMenuButton::kEntryHeightPx);
        auto* iconLabel = new QLabel(this);
        iconLabel->setPixmap(
            MaterialIcons::pixmap(icon, kMenuIconSizePx, AppThemeData::onSurface()));
        iconLabel->setFixedSize(kMenuIconSizePx, kMenuIconSizePx);
        auto* textLabel = new QLabel(label, this);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 0, 24, 0);
        layout->setSpacing(kMenuIconGapPx);
        layout->addWidget(iconLabel);
        layout->addWidget(textLabel, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The choice waits for a release inside the row, so the user can take a press back by
        // dragging out before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            event->accept();
            choose();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    // QWidget's own handler ignores a press, which would then go on to the parent, here the menu.
    // Accepting it keeps the press in the row.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
            event->key() == Qt::Key_Space) {
            event->accept();
            choose();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void choose()
    {
        // The callback may close and delete the menu, and this row with it.
        const std::function<void()> onChosen = m_onChosen;
        if (onChosen) {
            onChosen();
        }
    }

    std::function<void()> m_onChosen;
};

struct MenuEntry {
    AppSupportMoreMenuAction action;
    const char* icon;
    QString label;
};
} // namespace

QString toString(AppSupportMoreMenuAction action)
{
    // A value outside the enum leaves the name empty and gives just the prefix. As the switch has
    // no default case, compilers can warn about an enum value that is not handled.
    const char* name = "";
    switch (action) {
    case AppSupportMoreMenuAction::openLogsFolder:
        name = "openLogsFolder";
        break;
    case AppSupportMoreMenuAction::openLatestLog:
        name = "openLatestLog";
        break;
    case AppSupportMoreMenuAction::checkUpdates:
        name = "checkUpdates";
        break;
    case AppSupportMoreMenuAction::logout:
        name = "logout";
        break;
    }
    return QStringLiteral("AppSupportMoreMenuAction.") + QString::fromLatin1(name);
}

AppSupportMoreMenuButton::AppSupportMoreMenuButton(QWidget* parent)
    : QWidget(parent)
    , m_button(new QToolButton(this))
{
    setObjectName(QStringLiteral("AppSupportMoreMenuButton"));
    m_button->setObjectName(QStringLiteral("AppSupportMoreMenuToolButton"));
    m_button->setToolTip(QStringLiteral("Menu"));
    m_button->setAutoRaise(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setIcon(
        MaterialIcons::icon(QStringLiteral("more_vert"), 24, AppThemeData::onSurface()));
    m_button->setIconSize(QSize(24, 24));
    m_button->setFixedSize(40, 40);
    // The radius is half of the 40 px side, which makes the hover and pressed backgrounds circles.
    m_button->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: transparent; }"
                       "QToolButton:hover { background: rgba(27, 27, 31, 20); }"
                       "QToolButton:pressed { background: rgba(27, 27, 31, 31); }"));

    auto* layout = new QHBoxLayout(this);
    // The gap is a margin of this widget, which therefore asks for 40 + 6 = 46 px in width.
    layout->setContentsMargins(0, 0, kTrailingGapPx, 0);
    layout->setSpacing(0);
    layout->addWidget(m_button);

    connect(m_button, &QToolButton::clicked, this, &AppSupportMoreMenuButton::openMenu);
}

void AppSupportMoreMenuButton::openMenu()
{
    // A menu still open from an earlier click goes first, so that two never stand side by side.
    if (m_menu) {
        m_menu->close();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AppSupportMoreMenu"));
    // The menu deletes itself after it closes, and the QPointer m_menu then turns null without
    // further code.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral(
            "QMenu#AppSupportMoreMenu { background: white; border: 1px solid #E0E2EC;"
            " border-radius: 4px; padding: 8px 0px; }"
            "QMenu#AppSupportMoreMenu::separator { height: 1px; background: #E0E2EC;"
            " margin: 8px 0px; }"
            "QWidget#SupportMenuRow { background: transparent; }"
            "QWidget#SupportMenuRow:hover, QWidget#SupportMenuRow:focus { background: #ECEEF4; }"
            "QWidget#SupportMenuRow QLabel { background: transparent; color: %1; font-size: 14px; "
            "}")
            .arg(AppThemeData::onSurface().name()));

    // The rows appear in this order. An entry with a new action value also needs its case in
    // toString() and in runAppSupportMoreMenuAction().
    const MenuEntry entries[] = {
        {AppSupportMoreMenuAction::openLogsFolder, "folder_open",
         QStringLiteral("Ouvrir dossier logs")},
        {AppSupportMoreMenuAction::openLatestLog, "description",
         QStringLiteral("Ouvrir dernier log")},
        {AppSupportMoreMenuAction::checkUpdates, "system_update",
         QStringLiteral("Vérifier les mises à jour")},
        {AppSupportMoreMenuAction::logout, "logout", QStringLiteral("Se déconnecter")},
    };
    for (const MenuEntry& entry : entries) {
        if (entry.action == AppSupportMoreMenuAction::logout) {
            menu->addSeparator();
        }
        const QString iconName = QString::fromLatin1(entry.icon);
        auto* action = new QWidgetAction(menu);
        // The row draws the entry itself; text, icon and value are set on the action too, so that
        // code which reads the menu's actions finds them there.
        action->setText(entry.label);
        action->setIcon(MaterialIcons::icon(iconName, kMenuIconSizePx, AppThemeData::onSurface()));
        action->setData(static_cast<int>(entry.action));
        // The callback runs after openMenu() has returned, so it captures these guards by value.
        QPointer<QMenu> menuGuard = menu;
        QPointer<QWidgetAction> actionGuard = action;
        auto* row = new MenuRow(
            iconName, entry.label,
            [menuGuard, actionGuard]() {
                // A click lands on the row and not on the action, so the action is triggered by
                // hand. trigger() runs the connected slot before it returns, and that may already
                // destroy the menu; hence a test before each use.
                if (actionGuard) {
                    actionGuard->trigger();
                }
                if (menuGuard) {
                    menuGuard->close();
                }
            },
            menu);
        // The action takes ownership of the row, and the menu shows the row in place of an entry
        // of its own.
        action->setDefaultWidget(row);
        menu->addAction(action);

        const AppSupportMoreMenuAction value = entry.action;
        QPointer<AppSupportMoreMenuButton> self = this;
        // With this as the context, the connection ends when the button is destroyed. The slot
        // does not wait for the coroutine, which may go on long after the menu has closed.
        connect(action, &QAction::triggered, this, [self, value]() {
            if (self) {
                fireAndForget(runAppSupportMoreMenuAction(self, value));
            }
        });
    }
    // Set before the signal, so that a listener of menuOpened() already finds the menu through
    // menu().
    m_menu = menu;
    // Under the button, inside the window: the button stands at the window's right edge.
    menu->popup(menuPositionUnder(m_button, menu->sizeHint()));
    // popup() returns while the menu is still open, so listeners get a menu they can work with;
    // exec() would return only after it had closed.
    Q_EMIT menuOpened(menu);
}

QCoro::Task<> AppSupportMoreMenuButton::runAppSupportMoreMenuAction(QWidget* context,
                                                                    AppSupportMoreMenuAction action)
{
    // The widget may be destroyed during any co_await below, so after one it is reached only
    // through this guard.
    QPointer<QWidget> guard = context;
    switch (action) {
    case AppSupportMoreMenuAction::openLogsFolder: {
        // Its use case logs its own failures.
        const std::shared_ptr<OpenLogsFolderUseCase> useCase = sl().get<OpenLogsFolderUseCase>();
        co_await useCase->execute();
        break;
    }
    case AppSupportMoreMenuAction::openLatestLog: {
        const std::shared_ptr<OpenLatestLogFileUseCase> useCase =
            sl().get<OpenLatestLogFileUseCase>();
        // Holds the exception past the end of the catch block, where the message is built from it.
        std::exception_ptr failure;
        try {
            co_await useCase->execute();
        } catch (...) {
            failure = std::current_exception();
        }
        // The message needs a page that is still on screen and a toast host for it.
        if (failure && guard && guard->isVisible()) {
            if (ToastHost* host = ToastHost::forWidget(guard)) {
                host->showSnackBar(describeException(failure), kOpenLatestLogFailureMs,
                                   AppThemeData::error());
            }
        }
        break;
    }
    case AppSupportMoreMenuAction::checkUpdates: {
        const std::shared_ptr<AutoUpdaterService> updater = sl().get<AutoUpdaterService>();
        co_await updater->checkForUpdates();
        break;
    }
    case AppSupportMoreMenuAction::logout: {
        const bool signedOut = co_await AuthController::logoutWithConfirmation(guard);
        // The page may have been closed or hidden during the wait; the navigator is then left
        // alone.
        if (signedOut && guard && guard->isVisible()) {
            AuthController::showLoginPageAsOnlyPage(AuthController::rootNavigator(guard));
        }
        break;
    }
    }
}

} // namespace orvanta
