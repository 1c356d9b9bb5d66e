#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/user_settings/domain/entities/user_settings_entity.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;

namespace orvanta {

enum class AccountMenuAction {
    tests,
    legacyImport,
    settings,
    logout,
};

// The account button of the home app bar and its pop-up menu: a header with the signed-in id,
// then "Tests" (while showTestsMenu is on), "Import legacy" (while showLegacyImport is on),
// "Paramètres" and "Se déconnecter". The menu is built when it opens and follows the user
// settings while it is open.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTooltip = QStringLiteral("Compte");
    static inline const QString kNoUserText = QStringLiteral("Utilisateur");

    // Builds a page as a child of parent.
    using PageFactory = std::function<QWidget*(QWidget* parent)>;

    explicit AccountMenu(QWidget* parent);
    ~AccountMenu() override;

    // The pages behind "Tests" and "Import legacy" (the latter gives the body of the page titled
    // "Import legacy"). An entry whose page is not part of the application is left out whatever
    // its switch says.
    static void setTestsPageFactory(PageFactory factory);
    static void setLegacyImportPageFactory(PageFactory factory);

    // The entries for a state of the user settings, in their order.
    static QList<AccountMenuAction> entriesFor(const UserSettingsEntity& settings);
    static QString labelFor(AccountMenuAction action);
    // The header's initial: the first character of the trimmed id in upper case, "?" when the id
    // is absent or blank.
    static QString initialFor(const std::optional<QString>& userId);
    // The header's text: the held id, or "Utilisateur" when none is held.
    static QString nameFor(const std::optional<QString>& userId);

    QToolButton* button() const { return m_button; }
    // The pop-up menu while it is open, else null.
    QMenu* menu() const;
    // Opens the pop-up menu under the button.
    void openMenu();
    // What choosing an entry does.
    void choose(AccountMenuAction action);

Q_SIGNALS:
    void menuOpened(QMenu* menu);

private:
    void fillMenu(QMenu* menu, const UserSettingsEntity& settings);
    QCoro::Task<> run(AccountMenuAction action);

    QToolButton* m_button = nullptr;
    QPointer<QMenu> m_menu;
    StateSubscription m_settingsSubscription;
};

} // namespace orvanta
