#pragma once

class QWidget;

namespace orvanta {

// The root view's first page: the login page.
QWidget* createFirstPage(QWidget* parent);

} // namespace orvanta
