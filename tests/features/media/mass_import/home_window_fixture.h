#pragma once

#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "src/features/home/presentation/widgets/home_app_bar.h"

#include <QSize>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::testing {

// A window laid out as the application's: a navigator under a toast host, whose first page
// holds the home app bar (the way into the mass import). Not shown yet; the caller owns it.
struct HomeWindow {
    QWidget* window = nullptr;
    Navigator* navigator = nullptr;
    HomeAppBar* appBar = nullptr;
};

inline HomeWindow makeHomeWindow(QSize size)
{
    HomeWindow made;
    made.window = new QWidget();
    made.window->resize(size);
    auto* layout = new QVBoxLayout(made.window);
    layout->setContentsMargins(0, 0, 0, 0);
    made.navigator = new Navigator(made.window);
    layout->addWidget(made.navigator);
    new ToastHost(made.window);
    auto* home = new QWidget(made.navigator);
    auto* homeLayout = new QVBoxLayout(home);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    made.appBar = new HomeAppBar(home);
    homeLayout->addWidget(made.appBar);
    homeLayout->addStretch(1);
    (void)made.navigator->push(home);
    return made;
}

} // namespace orvanta::testing
