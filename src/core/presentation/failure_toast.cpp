/*
 * Awaits the flow, keeps what it throws and shows it afterwards if the screen still exists and is
 * visible.
 */
#include "src/core/presentation/failure_toast.h"

#include "src/core/presentation/snackbar_controller.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

QCoro::Task<> runShowingFailure(QWidget* screen, std::function<QCoro::Task<>()> flow)
{
    // The screen may be deleted during the wait, which turns this pointer null.
    QPointer<QWidget> guard(screen);
    std::exception_ptr failure;
    try {
        QCoro::Task<> running = flow();
        co_await running;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && guard && guard->isVisible()) {
        SnackbarController::showErrorSnackbar(guard, failure);
    }
}

} // namespace orvanta
