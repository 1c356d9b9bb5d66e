/*
 * Draws a widget into PNG bytes and hands such bytes out, to a chosen file or to the clipboard.
 * The caller takes the bytes from capturePng and passes them to saveToFile or copyToClipboard;
 * both reduce them through resizeInBackground before delivering them. No state is kept between
 * calls.
 */
#include "src/features/media/presentation/comparison/services/comparison_export_service.h"

#include "platform/image/picture_data_check.h"

#include "platform/storage/file_name_cleaner.h"

#include "platform/image/cubic_resampler.h"
#include "src/features/media/presentation/controllers/media_controller.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoroFuture>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>
#include <QtConcurrent>

#include <cmath>
#include <stdexcept>

namespace orvanta {

namespace {
QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so the array is complete once save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        throw std::runtime_error("the comparison picture could not be encoded as PNG");
    }
    return bytes;
}
} // namespace

QByteArray ComparisonExportService::capturePng(QWidget* boundary)
{
    if (!boundary) {
        throw std::runtime_error("the comparison page is gone");
    }
    // grab() draws at the widget's own device pixel ratio, which is its window's.
    const QPixmap picture = boundary->grab();
    if (picture.isNull()) {
        throw std::runtime_error("the comparison page could not be drawn");
    }
    return encodePng(picture.toImage());
}

QByteArray ComparisonExportService::resize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The plan is made from the raw bytes before the reader decodes anything. A refusal is logged
    // and the bytes go on unchanged, so the export itself continues.
    const PictureDecodePlan plan = planPictureDecode(bytes, PictureFormats::Any);
    if (plan.refusal) {
        qWarning("A compared picture is not resized: %s", qPrintable(plan.refusal->reason));
        return bytes;
    }
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    reader.setAllocationLimit(0);
    const QImage image = reader.read();
    if (image.isNull()) {
        return bytes;
    }
    const int longer = std::max(image.width(), image.height());
    if (longer <= kMaxLongerSidePx) {
        return bytes;
    }
    // The product is taken in double before dividing, then rounded: for 2500 x 1333, the sides
    // become 1200 and 639.84, so 640.
    const auto scaled = [longer](int side) {
        return static_cast<int>(
            std::llround(static_cast<double>(side) * kMaxLongerSidePx / longer));
    };
    // A very thin picture could round to nothing: 5000 x 2 gives 0.48 for the short side, which is
    // held at 1.
    const QSize size(std::max(1, scaled(image.width())), std::max(1, scaled(image.height())));
    return encodePng(resizeCubic(image, size));
}

QCoro::Task<QByteArray> ComparisonExportService::resizeInBackground(QByteArray bytes)
{
    // The bytes are captured by value, so the worker does not depend on this coroutine's copy.
    QFuture<QByteArray> resizing = QtConcurrent::run([bytes]() { return resize(bytes); });
    const QByteArray resized = co_await resizing;
    co_return resized;
}

QCoro::Task<bool> ComparisonExportService::saveToFile(QWidget* context, QByteArray bytes,
                                                      QString proposedFileName)
{
    QCoro::Task<std::optional<QString>> asking =
        MediaController::askSavePath(context, kSaveDialogTitle, proposedFileName);
    const std::optional<QString> path = co_await std::move(asking);
    // The path is asked for first, so a cancelled dialog costs no decoding or encoding.
    if (!path) {
        co_return false;
    }
    QCoro::Task<QByteArray> resizing = resizeInBackground(std::move(bytes));
    const QByteArray resized = co_await std::move(resizing);
    MediaController::writeFile(*path, resized);
    co_return true;
}

QCoro::Task<> ComparisonExportService::copyToClipboard(QByteArray bytes)
{
    QCoro::Task<QByteArray> resizing = resizeInBackground(std::move(bytes));
    const QByteArray resized = co_await std::move(resizing);
    auto* data = new QMimeData();
    data->setData(QStringLiteral("image/png"), resized);
    // The clipboard takes ownership of the QMimeData, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString ComparisonExportService::proposedFileName(const PatientEntity& patient)
{
    // Both names go into one arg call: a last name containing "%2" is not itself replaced by the
    // first name.
    return cleanFileName(
        QStringLiteral("Comparaison %1 %2.png").arg(patient.lastName, patient.firstName),
        QStringLiteral("Comparaison.png"));
}

} // namespace orvanta
