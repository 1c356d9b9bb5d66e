/*
 * Sets the application's identity and wraps event delivery, so that an exception thrown by an
 * event handler ends in notify and is passed to the framework error hook.
 */
#include "linux/runner/app_delegate.h"

#include "engine/app_host.h"

#include <QDebug>

#include <exception>

namespace orvanta {

AppDelegate::AppDelegate(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    setApplicationName(QStringLiteral("Orvanta"));
    // No organisation: the folders are ~/.config/Orvanta and ~/.local/share/Orvanta.
    setOrganizationName(QString());
    setOrganizationDomain(QStringLiteral("orvanta.com"));
    setDesktopFileName(QStringLiteral("com.orvanta.app"));
}

bool AppDelegate::notify(QObject* receiver, QEvent* event)
{
    // Qt's event loop does not support exceptions passing through it, so catch them here; the loop
    // then goes on.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (!reportFrameworkError(std::current_exception(), {})) {
            qCritical("An event handler failed before the application logic could log it");
        }
        return false;
    }
}

} // namespace orvanta
