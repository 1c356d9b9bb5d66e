#include "src/app/theme/app_theme_data.h"

#include <QApplication>
#include <QPalette>

namespace orvanta {

void AppThemeData::apply(QApplication* application)
{
    if (!application || application->property("orvantaThemeApplied").toBool()) {
        return;
    }
    application->setProperty("orvantaThemeApplied", true);
    QPalette palette = application->palette();
    palette.setColor(QPalette::Window, pageBackground());
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, primary());
    palette.setColor(QPalette::HighlightedText, onPrimary());
    palette.setColor(QPalette::Button, pageBackground());
    palette.setColor(QPalette::Link, primary());
    palette.setColor(QPalette::WindowText, onSurface());
    palette.setColor(QPalette::Text, onSurface());
    application->setPalette(palette);
    application->setStyleSheet(styleSheet());
}

QString AppThemeData::styleSheet()
{
    // App bars: primary background, white text and icons; their icon buttons get a light veil
    // when hovered or pressed (the style's own raised panel would hide the white icon). Input
    // fields: red outline on error
    // (set the dynamic property "error" to true on the field).
    return QStringLiteral(R"(
QWidget#AppBar { background: #1565A0; }
QWidget#AppBar QLabel, QWidget#AppBar QToolButton { color: white; }
QWidget#AppBar QToolButton, QWidget#HomeAppBar QToolButton { border: none; border-radius: 22px;
    background: transparent; }
QWidget#AppBar QToolButton:hover, QWidget#HomeAppBar QToolButton:hover {
    background: rgba(255, 255, 255, 36); }
QWidget#AppBar QToolButton:pressed, QWidget#HomeAppBar QToolButton:pressed {
    background: rgba(255, 255, 255, 61); }
QLineEdit { border: 1px solid #74777F; border-radius: 4px; padding: 8px; background: white; }
QLineEdit:focus { border: 2px solid #1565A0; }
QLineEdit[error="true"] { border: 2px solid #D32F2F; }
QPushButton[primary="true"] { background: #1565A0; color: white; border: none;
    border-radius: 20px; padding: 10px 24px; }
QPushButton[primary="true"]:disabled { background: #9FB7CC; }
)");
}

} // namespace orvanta
