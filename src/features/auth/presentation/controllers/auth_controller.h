#pragma once

#include <QCoroTask>

class QWidget;

namespace orvanta {

class Navigator;

// Sign-out from the screens.
class AuthController {
public:
    // Asks for confirmation over the window of context. On "Me déconnecter": signs out (cloud
    // session, stored token, held id), then discards what belongs to the signed-in user
    // (SignOutCleanup) and every toast shown, and answers true. Any other answer changes nothing
    // and answers false. A failing sign-out reaches the caller.
    static QCoro::Task<bool> logoutWithConfirmation(QWidget* context);

    // Puts a new login page on the navigator with the plain route and removes every page
    // beneath it. Without a navigator: the root navigator.
    static void showLoginPageAsOnlyPage(Navigator* navigator = nullptr);

    // The root navigator, else the navigator that holds context.
    static Navigator* rootNavigator(QWidget* context);
};

} // namespace orvanta
