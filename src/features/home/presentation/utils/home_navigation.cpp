/*
 * Finds the navigator around a widget and opens the settings page on it.
 */
#include "src/features/home/presentation/utils/home_navigation.h"

#include "platform/navigation/navigator.h"
#include "src/features/home/presentation/widgets/titled_page.h"
#include "src/features/settings/presentation/pages/settings_page.h"

#include <QWidget>

namespace orvanta {

Navigator* navigatorOf(const QWidget* widget)
{
    // The walk starts at the parent, so a Navigator passed in finds an enclosing one, not itself;
    // with nested navigators the nearest wins. A null widget gives null.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

QCoro::Task<> openSettingsPage(QWidget* context)
{
    Navigator* navigator = navigatorOf(context);
    if (!navigator) {
        co_return;
    }
    // The page is built only once a navigator is known, because the navigator is its parent.
    auto* page = new TitledPage(QStringLiteral("Paramètres"), navigator);
    page->setObjectName(QStringLiteral("SettingsRoutePage"));
    page->setBody(new SettingsPage(page));
    QCoro::Task<QVariant> route = navigator->push(page, RouteTransition::Plain);
    co_await route;
}

} // namespace orvanta
