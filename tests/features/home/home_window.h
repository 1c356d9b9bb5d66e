#pragma once

#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/features/home/presentation/pages/home_page.h"

#include <QRect>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::testing {

// A window with a navigator and a toast host whose first page is the home page, as the root
// view shows it after sign-in. The caller owns the window.
struct HomeWindow {
    QWidget* window = nullptr;
    Navigator* navigator = nullptr;
    // None when the home page could not be made.
    HomePage* home = nullptr;
};

inline HomeWindow showHomeWindow(const QRect& geometry)
{
    HomeWindow shown;
    shown.window = new QWidget();
    shown.window->setGeometry(geometry);
    auto* layout = new QVBoxLayout(shown.window);
    layout->setContentsMargins(0, 0, 0, 0);
    shown.navigator = new Navigator(shown.window);
    layout->addWidget(shown.navigator);
    new ToastHost(shown.window);
    shown.home = qobject_cast<HomePage*>(createHomePage(shown.navigator));
    if (shown.home) {
        (void)shown.navigator->push(shown.home, RouteTransition::Fade);
    }
    shown.window->show();
    return shown;
}

} // namespace orvanta::testing
