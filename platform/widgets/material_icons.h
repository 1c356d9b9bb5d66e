#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>

namespace orvanta {

// The Material Design icon font (Debian's fonts-material-design-icons-iconfont). Icons are
// named as in the font's code point list ("more_vert", "visibility_off", ...) or given by code
// point. The font is loaded into the application once, at the first use.
class MaterialIcons {
public:
    static constexpr const char* kFontPath =
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
    static constexpr const char* kCodePointsPath =
        "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss";

    // Loads the font (once); false when it cannot be loaded.
    static bool ensureLoaded();
    static QString fontFamily();
    static QFont font(int pixelSize);

    // The code point of a named icon, none when the name is unknown.
    static std::optional<char32_t> codePoint(const QString& name);
    // The one-character text that shows the icon in a label set to font().
    static QString text(const QString& name);
    static QString text(char32_t codePoint);

    // The icon painted sizePx square in colour, sharp at the given pixel ratio. Empty (but
    // sized) when the font or the name is missing.
    static QPixmap pixmap(const QString& name, int sizePx, const QColor& color,
                          qreal devicePixelRatio = 0);
    static QPixmap pixmap(char32_t codePoint, int sizePx, const QColor& color,
                          qreal devicePixelRatio = 0);
    // The same as an icon; a disabled colour may be given for the disabled state.
    static QIcon icon(const QString& name, int sizePx, const QColor& color,
                      const QColor& disabledColor = QColor());
    static QIcon icon(char32_t codePoint, int sizePx, const QColor& color,
                      const QColor& disabledColor = QColor());
};

} // namespace orvanta
