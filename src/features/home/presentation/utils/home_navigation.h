#pragma once

#include <QCoroTask>

class QWidget;

namespace orvanta {

class Navigator;

// The navigator that holds a widget of a page, or null.
Navigator* navigatorOf(const QWidget* widget);

// Pushes, with the plain route, the page titled "Paramètres" whose body is the settings page;
// completes when that page is closed (at once when context is on no navigator).
QCoro::Task<> openSettingsPage(QWidget* context);

} // namespace orvanta
