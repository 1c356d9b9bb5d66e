#pragma once

#include <QString>

namespace orvanta::settings_styles {

// An outlined button in the primary colour (the theme styles only the filled one).
inline QString outlinedButton()
{
    return QStringLiteral(
        "QPushButton { background: transparent; color: #1565A0; border: 1px solid #74777F; "
        "border-radius: 20px; padding: 10px 24px; }"
        " QPushButton:hover { background: #E8F0F8; }"
        " QPushButton:disabled { color: #9E9E9E; border-color: #D6D6D6; }");
}

} // namespace orvanta::settings_styles
