/*
 * Fills a loading picture's area with grey and centres a progress ring on it through a layout, so
 * the ring stays in the middle at whatever size the owner gives.
 */
#include "src/features/media/presentation/widgets/media_image_placeholder_widget.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/auth/presentation/widgets/progress_ring.h"

#include <QGridLayout>
#include <QPainter>

namespace orvanta {

namespace {
const QColor kGrey300 = QColor::fromRgb(0xE0, 0xE0, 0xE0);
constexpr int kRingPx = 24;
constexpr int kRingStrokePx = 3;
} // namespace

MediaImagePlaceholderWidget::MediaImagePlaceholderWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MediaImagePlaceholderWidget"));
    // Mouse events skip this widget and go to the one underneath, which can so be clicked during
    // the load.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProgressRing(kRingPx, kRingStrokePx, AppThemeData::primary(), this), 0, 0,
                      Qt::AlignCenter);
}

void MediaImagePlaceholderWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kGrey300);
}

} // namespace orvanta
