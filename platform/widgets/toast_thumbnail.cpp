/*
 * Draws a fixed square in one of three states: a turning ring, a picture or a broken-picture sign.
 * The setters first put m_pixmap in order and then go through setState, which starts or stops the
 * spin timer and asks for a repaint. Encoded bytes are decoded and passed on to setPixmap, and a
 * null result at either step ends in the failed state. paintEvent relies on the loaded state
 * having a picture that is not null.
 */
#include "platform/widgets/toast_thumbnail.h"

#include "platform/image/picture_data_check.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace orvanta {

namespace {
const QColor kGrey200 = QColor::fromRgb(0xEE, 0xEE, 0xEE);
const QColor kGrey = QColor::fromRgb(0x9E, 0x9E, 0x9E);
const QColor kRingColor = QColor::fromRgb(0x15, 0x65, 0xA0);
// At 24 degrees every 40 ms, a full turn takes 15 steps, or 600 ms.
constexpr int kSpinStepMs = 40;
constexpr int kSpinStepDeg = 24;

// A framed picture with a mountain and a crack through it, in a 24 px box.
void paintBrokenPicture(QPainter& painter, const QRectF& box)
{
    const qreal unit = box.width() / 24.0;
    QPen pen(kGrey, 2.0 * unit);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // drawPath would otherwise fill these open outlines as if they were closed.
    painter.setBrush(Qt::NoBrush);
    const QPointF o = box.topLeft();
    const auto at = [&](qreal x, qreal y) {
        return o + QPointF(x * unit, y * unit);
    };

    // Left piece of the frame, up to the crack.
    QPainterPath left;
    left.moveTo(at(11, 4));
    left.lineTo(at(4, 4));
    left.lineTo(at(4, 20));
    left.lineTo(at(10, 20));
    painter.drawPath(left);
    // Right piece of the frame.
    QPainterPath right;
    right.moveTo(at(14, 4));
    right.lineTo(at(20, 4));
    right.lineTo(at(20, 20));
    right.lineTo(at(13, 20));
    painter.drawPath(right);
    // The crack.
    QPainterPath crack;
    crack.moveTo(at(12.5, 3));
    crack.lineTo(at(10.5, 9));
    crack.lineTo(at(13.5, 13));
    crack.lineTo(at(11.5, 21));
    painter.drawPath(crack);
    // The mountains.
    QPainterPath hills;
    hills.moveTo(at(6, 17));
    hills.lineTo(at(9, 13));
    hills.lineTo(at(11, 15));
    painter.drawPath(hills);
    QPainterPath hillsRight;
    hillsRight.moveTo(at(14, 16));
    hillsRight.lineTo(at(16, 13));
    hillsRight.lineTo(at(18, 17));
    painter.drawPath(hillsRight);
}
} // namespace

ToastThumbnail::ToastThumbnail(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("toastThumbnail"));
    setFixedSize(kSizePx, kSizePx);
    m_spinTimer.setInterval(kSpinStepMs);
    connect(&m_spinTimer, &QTimer::timeout, this, [this]() {
        // The remainder keeps the angle below 360. paintEvent negates it, which turns the ring
        // clockwise.
        m_spinAngleDeg = (m_spinAngleDeg + kSpinStepDeg) % 360;
        update();
    });
    // m_state already holds Loading; the call is needed to start the timer.
    setState(State::Loading);
}

void ToastThumbnail::setLoading()
{
    // Dropped so that pixmap() does not return the previous picture during the new load.
    m_pixmap = {};
    setState(State::Loading);
}

void ToastThumbnail::setPixmap(const QPixmap& pixmap)
{
    // A null pixmap has zero size, by which the scaling in paintEvent would divide.
    if (pixmap.isNull()) {
        setFailed();
        return;
    }
    m_pixmap = pixmap;
    setState(State::Loaded);
}

void ToastThumbnail::setImageData(const QByteArray& bytes)
{
    // Empty input skips the decoder and gives a null image, so it fails in the same way as
    // undecodable bytes.
    const QImage image = bytes.isEmpty() ? QImage() : decodeCheckedPicture(bytes);
    if (image.isNull()) {
        setFailed();
        return;
    }
    setPixmap(QPixmap::fromImage(image));
}

void ToastThumbnail::setFailed()
{
    m_pixmap = {};
    setState(State::Failed);
}

void ToastThumbnail::setState(State state)
{
    m_state = state;
    if (m_state == State::Loading) {
        m_spinTimer.start();
    } else {
        // Without this the timer would keep repainting a still picture.
        m_spinTimer.stop();
    }
    update();
}

void ToastThumbnail::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, kSizePx, kSizePx);
    QPainterPath clip;
    clip.addRoundedRect(box, kCornerRadiusPx, kCornerRadiusPx);
    painter.setClipPath(clip);

    if (m_state == State::Loaded) {
        // Cover: scale so the shorter side fills the square, centre, crop the rest.
        const qreal ratio = m_pixmap.devicePixelRatio();
        const QSizeF source = QSizeF(m_pixmap.size()) / ratio;
        // The larger of the two ratios covers the square. A 200 x 100 picture at pixel ratio 1
        // gets scale 0.48 and is drawn 96 x 48 from x = -24, so 24 px are cut from each side.
        const qreal scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * scale;
        const QRectF target((box.width() - drawn.width()) / 2.0,
                            (box.height() - drawn.height()) / 2.0, drawn.width(), drawn.height());
        // The source rectangle counts the pixmap's own pixels, so it uses the size not divided by
        // the ratio.
        painter.drawPixmap(target, m_pixmap, QRectF(QPointF(0, 0), QSizeF(m_pixmap.size())));
        return;
    }

    painter.fillRect(box, kGrey200);
    if (m_state == State::Loading) {
        constexpr qreal kRingPx = 16.0;
        constexpr qreal kStrokePx = 2.0;
        QPen pen(kRingColor, kStrokePx);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The pen straddles its path, so the path is inset by half a stroke: it starts at 17 and
        // is 14 wide, and the painted ring measures 16 across.
        const QRectF ring((box.width() - kRingPx) / 2.0 + kStrokePx / 2.0,
                          (box.height() - kRingPx) / 2.0 + kStrokePx / 2.0, kRingPx - kStrokePx,
                          kRingPx - kStrokePx);
        // Qt angles: 1/16 degree, counter-clockwise; a 270 degree arc that turns.
        painter.drawArc(ring, -m_spinAngleDeg * 16, 270 * 16);
        return;
    }
    constexpr qreal kIconPx = 24.0;
    paintBrokenPicture(painter, QRectF((box.width() - kIconPx) / 2.0,
                                       (box.height() - kIconPx) / 2.0, kIconPx, kIconPx));
}

} // namespace orvanta
