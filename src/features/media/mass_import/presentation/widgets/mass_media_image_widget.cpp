#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"

#include "platform/image/exif_reader.h"
#include "platform/image/picture_data_check.h"
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>
#include <QtConcurrent>

#include <algorithm>
#include <stdexcept>

namespace orvanta {

namespace {
// Decoding shares the cores with the analysis; a few threads keep the window responsive.
QThreadPool& decodingPool()
{
    static QThreadPool* pool = []() {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
        return created;
    }();
    return *pool;
}

// The EXIF orientation of the picture (1 to 8), of its thumbnail when the picture has none; 1
// when neither is known.
int exifOrientation(const QString& path)
{
    const std::optional<ExifTags> tags = ExifReader::read(path);
    if (!tags) {
        return 1;
    }
    const std::optional<int> orientation =
        tags->orientation ? tags->orientation : tags->thumbnailOrientation;
    return orientation && *orientation >= 1 && *orientation <= 8 ? *orientation : 1;
}
} // namespace

bool MassMediaImageWidget::swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

QImage MassMediaImageWidget::upright(const QImage& stored, int orientation)
{
    // Clockwise turns of a y-down picture.
    const auto turned = [&stored](qreal degrees) {
        return stored.transformed(QTransform().rotate(degrees));
    };
    switch (orientation) {
    case 2: // stored mirrored left to right
        return stored.mirrored(true, false);
    case 3: // stored upside down
        return turned(180.0);
    case 4: // stored mirrored top to bottom
        return stored.mirrored(false, true);
    case 5: // stored transposed: rows are the picture's columns
        return turned(90.0).mirrored(true, false);
    case 6: // stored turned a quarter anticlockwise
        return turned(90.0);
    case 7: // stored transposed the other way
        return turned(90.0).mirrored(false, true);
    case 8: // stored turned a quarter clockwise
        return turned(270.0);
    default:
        return stored;
    }
}

MassMediaImageWidget::MassMediaImageWidget(QString path, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path))
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    // Done once at start already; the tile's worker reads EXIF tags only after it.
    ExifReader::initializeForThreads();
}

MassMediaImageWidget::Decoded MassMediaImageWidget::decode(const QString& path, QSize targetPx)
{
    Decoded decoded;
    if (QFileInfo::exists(path) && !isRegularFile(path)) {
        // Never opened: a pipe would hold the worker until something writes to it.
        decoded.error = QStringLiteral("Not a regular file");
        return decoded;
    }
    // Read once: its header and structure are checked and its picture decoded from these same
    // bytes: a file the import took as JPEG by its name is decoded as one, whatever they look
    // like.
    RegularFileRead read = readRegularFile(path);
    if (!read.ok()) {
        decoded.error = read.failure == RegularFileRead::Failure::Missing
                            ? QStringLiteral("File not found")
                            : QStringLiteral("Unable to read image data");
        return decoded;
    }
    const PictureDecodePlan plan = planPictureDecode(read.bytes, pictureFormatsForName(path));
    QBuffer buffer(&read.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(1024);
    const QSize stored = reader.size();
    if (stored.isValid() && exceedsPictureLimit(stored)) {
        decoded.error = pictureTooLargeText(stored);
        return decoded;
    }
    if (plan.refusal) {
        qWarning("A picture of the import is not shown: %s: %s", qPrintable(path),
                 qPrintable(plan.refusal->reason));
        decoded.error = plan.refusal->text;
        return decoded;
    }
    decoded.orientation = exifOrientation(path);
    if (stored.isValid() && targetPx.isValid()) {
        // The stored picture covers the target once upright.
        const QSize target = swapsSides(decoded.orientation) ? targetPx.transposed() : targetPx;
        const QSize scaled = stored.scaled(target, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < stored.width()) {
            reader.setScaledSize(scaled);
        }
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        decoded.error = reader.errorString().isEmpty() ? QStringLiteral("Unable to read image data")
                                                       : reader.errorString();
        return decoded;
    }
    decoded.image = upright(image, decoded.orientation).convertToFormat(QImage::Format_RGB32);
    return decoded;
}

void MassMediaImageWidget::startDecoding()
{
    if (m_decoding || size().isEmpty()) {
        return;
    }
    m_decoding = true;
    const QSize targetPx = size() * devicePixelRatioF();
    const QString path = m_path;
    auto future =
        QtConcurrent::run(&decodingPool(), [path, targetPx]() { return decode(path, targetPx); });
    auto* watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, targetPx]() {
        const Decoded decoded = watcher->result();
        watcher->deleteLater();
        m_decoding = false;
        m_image = decoded.image;
        m_orientation = decoded.orientation;
        showError(decoded.error);
        m_decodedForPx = targetPx;
        update();
        Q_EMIT loaded();
    });
    watcher->setFuture(future);
}

void MassMediaImageWidget::showError(const std::optional<QString>& error)
{
    m_error = error;
    if (m_errorWidget) {
        m_errorWidget->hide();
        m_errorWidget->deleteLater();
        m_errorWidget = nullptr;
    }
    if (error) {
        m_errorWidget = new MediaImageErrorWidget(
            std::make_exception_ptr(std::runtime_error(error->toStdString())), this);
        m_errorWidget->setGeometry(rect());
        m_errorWidget->show();
    }
}

void MassMediaImageWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_errorWidget) {
        m_errorWidget->setGeometry(rect());
    }
}

void MassMediaImageWidget::paintEvent(QPaintEvent*)
{
    if (m_errorWidget) {
        // The error tile paints itself.
        return;
    }
    QPainter painter(this);
    const QRect area = rect();
    if (m_image.isNull()) {
        painter.fillRect(area, QColor::fromRgb(0xE0, 0xE0, 0xE0));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgb(0x9E, 0x9E, 0x9E), 3));
        const int ringPx = std::min(24, std::min(area.width(), area.height()) / 3);
        painter.drawArc(
            QRect(area.center() - QPoint(ringPx / 2, ringPx / 2), QSize(ringPx, ringPx)), 90 * 16,
            270 * 16);
        startDecoding();
        return;
    }
    // Cover: scale to fill, cut what overflows.
    const QSizeF source = m_image.size();
    const QSizeF target = QSizeF(area.size()) * devicePixelRatioF();
    const qreal scale =
        std::max(target.width() / source.width(), target.height() / source.height());
    const QSizeF cut(target.width() / scale, target.height() / scale);
    const QRectF sourceRect(
        QPointF((source.width() - cut.width()) / 2, (source.height() - cut.height()) / 2), cut);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(area), m_image, sourceRect);
    if (size() * devicePixelRatioF() != m_decodedForPx && !m_decoding &&
        (m_decodedForPx.width() < target.width() * 0.75)) {
        // Grown a lot since decoding: decode again, keeping the old picture meanwhile.
        startDecoding();
    }
}

} // namespace orvanta
