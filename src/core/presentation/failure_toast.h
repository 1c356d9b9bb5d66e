#pragma once

#include <QCoroTask>

#include <functional>

class QWidget;

namespace orvanta {

// Runs a flow that a screen started and shows its failure as an error toast while the screen
// is still shown; a screen that is gone shows nothing. Never fails itself.
QCoro::Task<> runShowingFailure(QWidget* screen, std::function<QCoro::Task<>()> flow);

} // namespace orvanta
