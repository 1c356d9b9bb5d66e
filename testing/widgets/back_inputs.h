#pragma once

#include <QString>

class QWidget;

namespace orvanta::testing {

// The three ways back a person has, by name: "escape" and "alt+left" where the keyboard is in
// window (its focus widget, else the window), "mouse back button" a press of the mouse's back
// button on pointed.
void sendBackInput(const QString& input, QWidget* window, QWidget* pointed);

} // namespace orvanta::testing
