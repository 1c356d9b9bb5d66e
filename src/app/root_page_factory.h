#pragma once

class QWidget;

namespace orvanta {

// The root view's first page (the login page once sign-in is part of the application).
QWidget* createFirstPage(QWidget* parent);

} // namespace orvanta
