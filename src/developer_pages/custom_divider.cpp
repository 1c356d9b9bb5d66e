/*
 * Paints a one-pixel line across a widget of fixed size, asking the theme for its colour at each
 * paint instead of storing it.
 */
#include "src/developer_pages/custom_divider.h"

#include "src/app/theme/app_theme_data.h"

#include <QPainter>

namespace orvanta {

CustomDivider::CustomDivider(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CustomDivider"));
    setFixedSize(kWidthPx, kHeightPx);
}

QColor CustomDivider::lineColor()
{
    QColor color = AppThemeData::primary();
    color.setAlpha(kAlpha);
    return color;
}

void CustomDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Integer division puts the line on row 12 of the 24.
    painter.fillRect(QRect(0, height() / 2, width(), 1), lineColor());
}

} // namespace orvanta
