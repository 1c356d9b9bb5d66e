#pragma once

#include <QColor>

class QApplication;

namespace orvanta {

// The application's one theme.
class AppThemeData {
public:
    static QColor primary() { return QColor::fromRgba(0xFF1565A0); }
    static QColor secondary() { return QColor::fromRgba(0xFFFF9800); } // orange
    static QColor pageBackground() { return QColor::fromRgba(0xFFF8F9FF); }
    static QColor onPrimary() { return Qt::white; }
    static QColor error() { return QColor::fromRgba(0xFFD32F2F); }
    static QColor onSurface() { return QColor::fromRgba(0xFF1B1B1F); }
    static QColor outline() { return QColor::fromRgba(0xFF74777F); }

    // Palette, font and the shared style sheet, once per application.
    static void apply(QApplication* application);
    static QString styleSheet();
};

class AppColorScheme {
public:
    // Blue 400: the active item (current thumbnail, active editor tool).
    static QColor activeItemColor() { return QColor::fromRgba(0xFF42A5F5); }
};

} // namespace orvanta
