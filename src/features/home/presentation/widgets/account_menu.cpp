/*
 * Shows the account button and runs what its pop-up menu offers. A click builds a new menu, fills
 * it from the current user settings and subscribes to them, so that a change refills the open
 * menu; hiding the menu ends the subscription. A chosen entry starts a coroutine that opens a page
 * on the nearest navigator or signs the user out. The page factories are shared by all instances
 * and decide, with the settings switches, which entries appear.
 */
#include "src/features/home/presentation/widgets/account_menu.h"

#include "platform/async/fire_and_forget.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/material_icons.h"
#include "platform/widgets/menu_placement.h"
#include "platform/widgets/plain_tool_tip.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/text_initial.h"
#include "src/features/auth/application/current_user_service.h"
#include "src/features/auth/presentation/controllers/auth_controller.h"
#include "src/features/home/presentation/utils/home_navigation.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace orvanta {

namespace {
constexpr int kMenuIconSizePx = 20;
constexpr int kHeaderNameMaxWidthPx = 220;

// The factory is a function-local static, created empty at first use and returned by reference so
// that the setter can replace it. While it is empty, the "Tests" entry stays out of the menu.
AccountMenu::PageFactory& testsPageFactory()
{
    static AccountMenu::PageFactory factory;
    return factory;
}

AccountMenu::PageFactory& legacyImportPageFactory()
{
    static AccountMenu::PageFactory factory;
    return factory;
}

const char* iconFor(AccountMenuAction action)
{
    switch (action) {
    case AccountMenuAction::tests:
        return "bug_report";
    case AccountMenuAction::legacyImport:
        return "history";
    case AccountMenuAction::settings:
        return "settings";
    case AccountMenuAction::logout:
        return "logout";
    }
    return "settings";
}

// Gives no id both when the service is not registered and when it holds none. The registration is
// checked first, so the menu can still open without that service.
std::optional<QString> heldUserId()
{
    if (!sl().isRegistered<CurrentUserService>()) {
        return std::nullopt;
    }
    const auto service = sl().get<CurrentUserService>();
    if (!service->hasUserId()) {
        return std::nullopt;
    }
    return service->userId();
}

// The menu's first line: a primary circle with the initial, and the id beside it.
QWidget* buildHeader(QWidget* parent, const std::optional<QString>& userId)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("AccountMenuHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 8, 16, 8);
    layout->setSpacing(10);
    auto* avatar = new QLabel(AccountMenu::initialFor(userId), header);
    avatar->setObjectName(QStringLiteral("AccountMenuInitial"));
    avatar->setFixedSize(28, 28);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 14 px is half the fixed 28 px side, which makes the square label a circle;
    // change both together.
    avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 14px; "
                                         "font-weight: 600; font-size: 13px;")
                              .arg(AppThemeData::primary().name()));
    auto* name = new QLabel(header);
    name->setObjectName(QStringLiteral("AccountMenuName"));
    // Plain text keeps an id that contains markup characters from being rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    const QString fullName = AccountMenu::nameFor(userId);
    QFont font = name->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    // An id wider than 220 px in this font is cut with an ellipsis at its end. The uncut text
    // stays reachable through the tool tip and the "fullText" property. The metrics must come from
    // the font set above, or the cut would fall at the wrong width.
    name->setText(QFontMetrics(font).elidedText(fullName, Qt::ElideRight, kHeaderNameMaxWidthPx));
    name->setToolTip(plainToolTip(fullName));
    name->setProperty("fullText", fullName);
    layout->addWidget(avatar);
    layout->addWidget(name, 1);
    return header;
}
} // namespace

AccountMenu::AccountMenu(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountMenu"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("AccountMenuButton"));
    m_button->setToolTip(kTooltip);
    m_button->setAutoRaise(true);
    m_button->setIcon(MaterialIcons::icon(QStringLiteral("account_circle"), 28, Qt::white));
    m_button->setIconSize(QSize(28, 28));
    m_button->setFixedSize(44, 44);
    m_button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, &AccountMenu::openMenu);
}

AccountMenu::~AccountMenu() = default;

QMenu* AccountMenu::menu() const
{
    // The QPointer turns null by itself when the menu is deleted after closing.
    return m_menu.data();
}

void AccountMenu::setTestsPageFactory(PageFactory factory)
{
    testsPageFactory() = std::move(factory);
}

void AccountMenu::setLegacyImportPageFactory(PageFactory factory)
{
    legacyImportPageFactory() = std::move(factory);
}

QList<AccountMenuAction> AccountMenu::entriesFor(const UserSettingsEntity& settings)
{
    QList<AccountMenuAction> entries;
    // Both the switch and a page factory are needed. With both switches on but only the legacy
    // import factory set, the result is legacyImport, settings, logout; the last two are present
    // in every case.
    if (settings.showTestsMenu && testsPageFactory()) {
        entries.append(AccountMenuAction::tests);
    }
    if (settings.showLegacyImport && legacyImportPageFactory()) {
        entries.append(AccountMenuAction::legacyImport);
    }
    entries.append(AccountMenuAction::settings);
    entries.append(AccountMenuAction::logout);
    return entries;
}

QString AccountMenu::labelFor(AccountMenuAction action)
{
    switch (action) {
    case AccountMenuAction::tests:
        return QStringLiteral("Tests");
    case AccountMenuAction::legacyImport:
        return QStringLiteral("Import legacy");
    case AccountMenuAction::settings:
        return QStringLiteral("Paramètres");
    case AccountMenuAction::logout:
        return QStringLiteral("Se déconnecter");
    }
    return {};
}

QString AccountMenu::initialFor(const std::optional<QString>& userId)
{
    // The absent id becomes an empty text first, so both cases end in the same "?" fallback.
    const QString initial = upperInitial(userId.value_or(QString()));
    return initial.isEmpty() ? QStringLiteral("?") : initial;
}

QString AccountMenu::nameFor(const std::optional<QString>& userId)
{
    return userId && !userId->isEmpty() ? *userId : kNoUserText;
}

void AccountMenu::openMenu()
{
    // Closing hides the old menu, and its aboutToHide handler cancels the subscription at once.
    // This must come before the new subscription is made, or that handler would cancel the new
    // one.
    if (m_menu) {
        m_menu->close();
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("AccountMenuPopup"));
    // Each opening builds a fresh menu, so a closed one must delete itself or they would pile up
    // under this widget until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu { background: white; border: 1px solid #E1E3EA; border-radius: 8px; "
                       "padding: 6px 0; }"
                       " QMenu::item { padding: 10px 24px 10px 12px; color: #1B1B1F; }"
                       " QMenu::item:selected { background: #E8F0F8; }"
                       " QMenu::icon { padding-left: 12px; }"
                       " QMenu::separator { height: 1px; background: #E1E3EA; margin: 4px 0; }"));
    m_menu = menu;
    const auto notifier = userSettingsNotifierProvider();
    // The first fill comes before the popup, because the position below is computed from the size
    // hint of the filled menu.
    fillMenu(menu, notifier->state());
    // The entries follow the switches while the menu is open.
    QPointer<QMenu> guard(menu);
    m_settingsSubscription =
        StateSubscription(notifier, [this, guard](const UserSettingsEntity& settings) {
            // The menu may already be deleted when a settings change arrives, so the guard is
            // checked before the refill.
            if (guard) {
                fillMenu(guard, settings);
            }
        });
    connect(menu, &QMenu::aboutToHide, this, [this]() { m_settingsSubscription.cancel(); });
    // Right-aligned under the button, so the menu stays inside the window.
    menu->popup(menuPositionUnder(m_button, menu->sizeHint()));
    Q_EMIT menuOpened(menu);
}

void AccountMenu::fillMenu(QMenu* menu, const UserSettingsEntity& settings)
{
    // Clearing also deletes the old actions, which belong to this menu, and the header with them;
    // everything is then rebuilt, so a refill leaves no duplicate entries.
    menu->clear();
    auto* header = new QWidgetAction(menu);
    header->setObjectName(QStringLiteral("AccountMenuHeaderAction"));
    // The widget action takes ownership of the header widget. The user id is read at every fill,
    // so a refill also shows a changed id.
    header->setDefaultWidget(buildHeader(menu, heldUserId()));
    menu->addAction(header);
    menu->addSeparator();
    for (AccountMenuAction action : entriesFor(settings)) {
        QAction* entry =
            menu->addAction(MaterialIcons::icon(QString::fromLatin1(iconFor(action)),
                                                kMenuIconSizePx, AppThemeData::onSurface()),
                            labelFor(action));
        // The action's enum value is stored as an int, so an entry can be identified without its
        // label.
        entry->setData(static_cast<int>(action));
        QPointer<AccountMenu> self(this);
        connect(entry, &QAction::triggered, this, [self, action]() {
            if (self) {
                self->choose(action);
            }
        });
    }
}

void AccountMenu::choose(AccountMenuAction action)
{
    // Nobody awaits the chosen action: the coroutine goes on by itself after this call returns.
    fireAndForget(run(action));
}

QCoro::Task<> AccountMenu::run(AccountMenuAction action)
{
    // The widget can be destroyed while a page is open or the sign-out is running. Code after a
    // co_await must therefore go through this pointer and not through "this".
    QPointer<AccountMenu> self(this);
    switch (action) {
    case AccountMenuAction::tests: {
        Navigator* navigator = navigatorOf(this);
        // Without a navigator or a factory the choice does nothing; the factory is checked again
        // because it can be replaced after the menu was filled.
        if (navigator && testsPageFactory()) {
            QWidget* page = testsPageFactory()(navigator);
            QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Plain);
            co_await route;
        }
        break;
    }
    case AccountMenuAction::legacyImport: {
        Navigator* navigator = navigatorOf(this);
        if (navigator && legacyImportPageFactory()) {
            auto* page = new TitledPage(QStringLiteral("Import legacy"), navigator);
            // Unlike the tests factory, which builds the whole page under the navigator, this one
            // builds only the body, with the titled page as its parent.
            page->setBody(legacyImportPageFactory()(page));
            QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Plain);
            co_await route;
        }
        break;
    }
    case AccountMenuAction::settings: {
        QCoro::Task<> settings = openSettingsPage(this);
        co_await settings;
        break;
    }
    case AccountMenuAction::logout: {
        // A failing sign-out is not the menu's: it reaches the handler of unhandled errors.
        QCoro::Task<bool> logout = AuthController::logoutWithConfirmation(this);
        const bool signedOut = co_await logout;
        // The login page is shown only if the sign-out returned true and this widget still exists
        // and is visible. The self check must precede isVisible(), which would otherwise be called
        // on a null pointer.
        if (signedOut && self && self->isVisible()) {
            // The nearest navigator is preferred; the root navigator serves when this widget sits
            // on none.
            Navigator* navigator = navigatorOf(self);
            AuthController::showLoginPageAsOnlyPage(
                navigator ? navigator : AuthController::rootNavigator(self));
        }
        break;
    }
    }
}

} // namespace orvanta
