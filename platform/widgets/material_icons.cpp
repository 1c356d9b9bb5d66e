/*
 * Turns an icon name or a code point into text, a pixmap or an icon by drawing a character of an
 * icon font. The overloads that take a name resolve it to a code point and hand over to those that
 * take the code point. Drawing first makes sure the font is registered; the outcome sits in one
 * state shared by the whole process, so the cost of loading, or of failing to load, is paid once.
 */
#include "platform/widgets/material_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

namespace orvanta {

namespace {

// Keeps "not tried yet" apart from "tried and failed": both have an empty family, but only the
// first leads to a load.
struct FontState {
    bool attempted = false;
    QString family;
};

FontState& fontState()
{
    static FontState state;
    return state;
}

// The icons this application uses, so that they work even without the code point list.
const QHash<QString, char32_t>& builtInCodePoints()
{
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("account_circle"), 0xe853},
        {QStringLiteral("broken_image"), 0xe3ad},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("inbox"), 0xe156},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("person_search"), 0xf106},
        {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("system_update"), 0xe62a},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("photo_camera"), 0xe412},
        {QStringLiteral("camera_alt"), 0xe3b0},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("sort"), 0xe164},
    };
    return table;
}

// Every name of the font's code point list ("name": hex, one a line).
const QHash<QString, char32_t>& listedCodePoints()
{
    // Runs once, at the first lookup that needs it. When the file cannot be opened, the empty
    // table is kept for the rest of the process and the file is not tried again.
    static const QHash<QString, char32_t> table = []() {
        QHash<QString, char32_t> result;
        QFile file(QString::fromLatin1(MaterialIcons::kCodePointsPath));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            return result;
        }
        // A line such as "more_vert": e5d4 gives the name more_vert and the digits e5d4, read
        // below as 0xe5d4.
        static const QRegularExpression entry(
            QStringLiteral("\"([a-z0-9_]+)\"\\s*:\\s*([0-9a-fA-F]+)"));
        const QString content = QString::fromUtf8(file.readAll());
        auto matches = entry.globalMatch(content);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            bool ok = false;
            // The conversion fails on a number too large for an unsigned int, and that entry is
            // skipped. When a name occurs twice, the later value replaces the earlier one.
            const uint value = match.captured(2).toUInt(&ok, 16);
            if (ok) {
                result.insert(match.captured(1), static_cast<char32_t>(value));
            }
        }
        return result;
    }();
    return table;
}

// A ratio of zero or less, the default of the public functions, means that the caller gave none:
// the application's ratio is used, or 1.0 when there is no GUI application.
qreal effectiveRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio > 0) {
        return devicePixelRatio;
    }
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application ? application->devicePixelRatio() : 1.0;
}

} // namespace

bool MaterialIcons::ensureLoaded()
{
    FontState& state = fontState();
    // Without a GUI application the attempt is not recorded, so a call made too early returns
    // false but a later one can still load the font.
    if (!state.attempted && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        state.attempted = true;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontPath));
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                state.family = families.first();
            }
        }
        if (state.family.isEmpty()) {
            qWarning("The Material Design icon font cannot be loaded from %s", kFontPath);
        }
    }
    return !state.family.isEmpty();
}

QString MaterialIcons::fontFamily()
{
    ensureLoaded();
    return fontState().family;
}

QFont MaterialIcons::font(int pixelSize)
{
    QFont result(fontFamily());
    result.setPixelSize(pixelSize);
    result.setStyleStrategy(QFont::PreferAntialias);
    result.setHintingPreference(QFont::PreferNoHinting);
    return result;
}

std::optional<char32_t> MaterialIcons::codePoint(const QString& name)
{
    // The built-in table wins over the file, and a name found here never causes the file to be
    // read.
    const auto& builtIn = builtInCodePoints();
    if (auto it = builtIn.constFind(name); it != builtIn.constEnd()) {
        return it.value();
    }
    const auto& listed = listedCodePoints();
    if (auto it = listed.constFind(name); it != listed.constEnd()) {
        return it.value();
    }
    return std::nullopt;
}

QString MaterialIcons::text(char32_t point)
{
    // Qt strings are UTF-16, so a point above 0xFFFF takes two QChar units; do not assume a length
    // of 1.
    return QString::fromUcs4(&point, 1);
}

QString MaterialIcons::text(const QString& name)
{
    const std::optional<char32_t> point = codePoint(name);
    return point ? text(*point) : QString();
}

QPixmap MaterialIcons::pixmap(char32_t point, int sizePx, const QColor& color,
                              qreal devicePixelRatio)
{
    const qreal ratio = effectiveRatio(devicePixelRatio);
    // The pixmap is allocated in device pixels but painted in logical ones: 24 at a ratio of 1.5
    // gives 36 by 36 pixels, while the font size and the rectangle below stay at 24.
    QPixmap result(QSize(sizePx, sizePx) * ratio);
    result.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it is cleared before the early return as well as
    // before painting.
    result.fill(Qt::transparent);
    if (!ensureLoaded()) {
        return result;
    }
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(sizePx));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, sizePx, sizePx), Qt::AlignCenter, text(point));
    return result;
}

QPixmap MaterialIcons::pixmap(const QString& name, int sizePx, const QColor& color,
                              qreal devicePixelRatio)
{
    const std::optional<char32_t> point = codePoint(name);
    if (!point) {
        // Same size and ratio as a drawn icon, so an unknown name leaves the space it takes
        // unchanged.
        const qreal ratio = effectiveRatio(devicePixelRatio);
        QPixmap empty(QSize(sizePx, sizePx) * ratio);
        empty.setDevicePixelRatio(ratio);
        empty.fill(Qt::transparent);
        return empty;
    }
    return pixmap(*point, sizePx, color, devicePixelRatio);
}

QIcon MaterialIcons::icon(char32_t point, int sizePx, const QColor& color,
                          const QColor& disabledColor)
{
    QIcon result;
    result.addPixmap(pixmap(point, sizePx, color), QIcon::Normal);
    // The same picture as the normal state, so that hovering does not change the icon.
    result.addPixmap(pixmap(point, sizePx, color), QIcon::Active);
    QColor disabled = disabledColor;
    // With no disabled colour given, the normal one is faded relative to its own alpha: 1.0
    // becomes 0.38 and 0.5 becomes 0.19.
    if (!disabled.isValid()) {
        disabled = color;
        disabled.setAlphaF(color.alphaF() * 0.38);
    }
    result.addPixmap(pixmap(point, sizePx, disabled), QIcon::Disabled);
    return result;
}

QIcon MaterialIcons::icon(const QString& name, int sizePx, const QColor& color,
                          const QColor& disabledColor)
{
    const std::optional<char32_t> point = codePoint(name);
    if (!point) {
        // A null icon, unlike pixmap(), which returns a transparent picture of the requested size.
        return QIcon();
    }
    return icon(*point, sizePx, color, disabledColor);
}

} // namespace orvanta
