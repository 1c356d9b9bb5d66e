/*
 * Shows a PNG picture scaled to a given height inside a one-pixel border and, when an area was
 * given, marks it over the picture in red. The constructor decodes the picture and turns
 * sizeHint() into the widget's size limits. paintEvent() and overlayRect() start from the same
 * inner box, the widget's rectangle less the border, so picture and mark follow whatever width the
 * layout gives.
 */
#include "src/features/image_processing/external_source_capture/presentation/widgets/saved_preview_with_overlay.h"

#include "platform/image/picture_data_check.h"

#include "src/features/image_processing/external_source_capture/presentation/utils/capture_area_geometry.h"

#include <QPainter>

namespace orvanta {

namespace {
constexpr int kBorderPx = 1;
}

SavedPreviewWithOverlay::SavedPreviewWithOverlay(const QByteArray& png,
                                                 std::optional<CaptureAreaEntity> area,
                                                 int heightPx, QWidget* parent)
    : QFrame(parent)
    , m_pixelSize(pngPixelSize(png))
    , m_area(area)
    , m_heightPx(heightPx)
{
    setObjectName(QStringLiteral("SavedPreviewWithOverlay"));
    // Decoding has to come before the sizeHint() call below, which gives a plain square as long as
    // m_picture is null.
    m_picture = decodeCheckedPicture(png, "png");
    // Its height, and its width as far as the card has room: narrower, the picture is fitted
    // inside with its proportions kept.
    const QSize wanted = sizeHint();
    setFixedHeight(wanted.height());
    setMaximumWidth(wanted.width());
    // The lower limit is 3: two borders and one pixel between them. qMin keeps it from passing the
    // maximum when a very narrow picture rounds to width 0 and the hint is only 2.
    setMinimumWidth(qMin(wanted.width(), 2 * kBorderPx + 1));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize SavedPreviewWithOverlay::sizeHint() const
{
    if (m_picture.isNull() || m_picture.height() == 0) {
        return QSize(m_heightPx + 2 * kBorderPx, m_heightPx + 2 * kBorderPx);
    }
    // An 800 x 400 picture at height 100 becomes 200 wide, so the hint is 202 x 102 with the
    // borders. The test above also keeps this division from meeting a zero height.
    const int widthPx = qRound(double(m_picture.width()) * m_heightPx / m_picture.height());
    return QSize(widthPx + 2 * kBorderPx, m_heightPx + 2 * kBorderPx);
}

std::optional<QRectF> SavedPreviewWithOverlay::overlayRect() const
{
    if (!m_area) {
        return std::nullopt;
    }
    const QRectF box = QRectF(rect()).adjusted(kBorderPx, kBorderPx, -kBorderPx, -kBorderPx);
    return overlayRectForArea(box.size(), m_pixelSize.width(), m_pixelSize.height(), *m_area)
        .translated(box.topLeft());
}

void SavedPreviewWithOverlay::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(kBorderPx, kBorderPx, -kBorderPx, -kBorderPx);
    if (!m_picture.isNull()) {
        painter.drawImage(fittedPictureRect(box.size(), m_picture.width(), m_picture.height())
                              .translated(box.topLeft()),
                          m_picture);
    }
    painter.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), kBorderPx));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the half-pixel inset keeps the one-pixel border inside the
    // widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    if (const std::optional<QRectF> area = overlayRect()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(*area, QColor(0xFF, 0x00, 0x00, 0x22));
        painter.setPen(QPen(QColor(Qt::red), 2));
        painter.drawRect(*area);
    }
}

} // namespace orvanta
