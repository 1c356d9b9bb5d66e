/*
 * Shows one tappable thumbnail whose border and shadow mark it as the shown one. A single emphasis
 * value from 0 to 1 drives both: setShown() animates it, this widget paints the shadow from it,
 * and a child widget above the picture reads it through a pointer to paint the border. Both must
 * therefore be repainted at each animation step.
 */
#include "src/features/media/presentation/slideshow/widgets/slideshow_thumbnail_widget.h"

#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace orvanta {

namespace {
// The border, drawn above the picture.
class ThumbnailBorder : public QWidget {
public:
    // Keeps a pointer rather than a copy, so the value must outlive the painting and its owner
    // must call update() after changing it.
    ThumbnailBorder(const qreal* emphasis, QWidget* parent)
        : QWidget(parent)
        , m_emphasis(emphasis)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (*m_emphasis <= 0.0) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor active = AppColorScheme::activeItemColor();
        active.setAlphaF(*m_emphasis);
        // A pen is centred on its path, so the path is inset by half the border to keep the stroke
        // inside the widget; the radius shrinks by as much.
        const qreal half = SlideshowThumbnailWidget::kBorderPx / 2.0;
        painter.setPen(QPen(active, SlideshowThumbnailWidget::kBorderPx));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half),
                                SlideshowThumbnailWidget::kCornerRadiusPx - half,
                                SlideshowThumbnailWidget::kCornerRadiusPx - half);
    }

private:
    const qreal* m_emphasis = nullptr;
};
} // namespace

SlideshowThumbnailWidget::SlideshowThumbnailWidget(MediaEntity media, QString thumbnailUrl,
                                                   bool shown, int sidePx,
                                                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_shown(shown)
    , m_onTap(std::move(onTap))
    , m_emphasis(shown ? 1.0 : 0.0)
{
    setObjectName(QStringLiteral("SlideshowThumbnailWidget"));
    setCursor(Qt::PointingHandCursor);
    // The margin is added on the left and right only, which leaves a square of sidePx for the
    // picture.
    setFixedSize(sidePx + 2 * kMarginPx, sidePx);
    m_thumbnail = new MediaThumbnailWidget(thumbnailUrl, this, MediaThumbnailWidget::Fit::Cover,
                                           kInnerRadiusPx);
    // Lets clicks through to this widget, which handles the tap.
    m_thumbnail->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border = new ThumbnailBorder(&m_emphasis, this);
    m_border->raise();
    m_decoration = new QVariantAnimation(this);
    m_decoration->setDuration(kDecorationMs);
    connect(m_decoration, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_emphasis = value.toReal();
        update();
        m_border->update();
    });
}

void SlideshowThumbnailWidget::setShown(bool shown)
{
    if (shown == m_shown) {
        return;
    }
    m_shown = shown;
    m_decoration->stop();
    // Starts from the current value, so a change during an animation turns back without a jump,
    // for example from 0.4 to 0.
    m_decoration->setStartValue(m_emphasis);
    m_decoration->setEndValue(shown ? 1.0 : 0.0);
    m_decoration->start();
}

void SlideshowThumbnailWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The picture sits inside the border, which is drawn over its edge.
    m_thumbnail->setGeometry(rect().adjusted(kMarginPx, 0, -kMarginPx, 0));
    m_border->setGeometry(m_thumbnail->geometry());
}

void SlideshowThumbnailWidget::paintEvent(QPaintEvent*)
{
    if (m_emphasis <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor active = AppColorScheme::activeItemColor();
    const QRectF box = QRectF(rect()).adjusted(kMarginPx, 0, -kMarginPx, 0);
    // The shadow: the active colour at 30 %, 2 px lower, blurred over 4 px.
    for (int step = 4; step >= 1; --step) {
        QColor shade = active;
        // Wide strokes are faint and narrow ones stronger: at full emphasis the alpha goes 0.06,
        // 0.075, 0.1, 0.15 as the width falls from 4 to 1. Their overlap makes the soft edge.
        shade.setAlphaF(0.3 * m_emphasis / (step + 1));
        painter.setPen(QPen(shade, step));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.translated(0, 2).adjusted(1, 1, -1, -1), kCornerRadiusPx,
                                kCornerRadiusPx);
    }
}

void SlideshowThumbnailWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the widget cancels the tap, and an empty callback is skipped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_onTap) {
        m_onTap();
    }
}

} // namespace orvanta
