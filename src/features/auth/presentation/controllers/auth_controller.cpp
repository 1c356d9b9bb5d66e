/*
 * Runs the confirmed sign-out for the screens and brings the login page back as the only page. The
 * two steps are separate: logoutWithConfirmation() does not navigate, and its true answer tells
 * the caller that the user is signed out.
 */
#include "src/features/auth/presentation/controllers/auth_controller.h"

#include "platform/navigation/navigator.h"
#include "src/app/main_app.h"
#include "src/app/page_factories.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/common_dialog_controller.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/auth/domain/usecases/logout_use_case.h"

#include <QWidget>

namespace orvanta {

QCoro::Task<bool> AuthController::logoutWithConfirmation(QWidget* context)
{
    const bool confirmed = co_await CommonDialogController::showConfirmationDialog(context);
    if (!confirmed) {
        co_return false;
    }
    const std::shared_ptr<LogoutUseCase> logout = sl().get<LogoutUseCase>();
    // An exception here skips the cleanup and the toast removal below, so the user's data is
    // discarded only after a completed sign-out.
    co_await logout->execute();
    SignOutCleanup::run();
    SnackbarController::dismissAll();
    co_return true;
}

Navigator* AuthController::rootNavigator(QWidget* context)
{
    if (Navigator* root = navigatorKeyState()) {
        return root;
    }
    // The walk starts at context itself, so a navigator passed as context is its own answer; a
    // null context gives null.
    for (QWidget* widget = context; widget; widget = widget->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(widget)) {
            return navigator;
        }
    }
    return nullptr;
}

void AuthController::showLoginPageAsOnlyPage(Navigator* navigator)
{
    Navigator* target = navigator ? navigator : navigatorKeyState();
    // With neither a given nor a root navigator, no login page is created.
    if (!target) {
        return;
    }
    (void)target->pushAndRemoveUntil(createLoginPage(target), RouteTransition::Plain,
                                     [](QWidget*) { return false; });
}

} // namespace orvanta
