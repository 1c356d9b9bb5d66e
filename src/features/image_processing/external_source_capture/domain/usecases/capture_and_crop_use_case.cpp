/*
 * Checks that the target is running, captures its window, inspects the picture's header data and
 * then has the service cut out the area. The two conditions a user can change, an application not
 * running and a window too small, are thrown; an absent or refused picture comes back as an empty
 * optional.
 */
#include "src/features/image_processing/external_source_capture/domain/usecases/capture_and_crop_use_case.h"

#include "platform/image/picture_data_check.h"

#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

double mainViewDevicePixelRatio()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            return window->devicePixelRatio();
        }
    }
    return 1.0;
}

} // namespace

// An empty devicePixelRatio function is replaced by mainViewDevicePixelRatio, so execute can call
// the member without testing it.
CaptureAndCropUseCase::CaptureAndCropUseCase(
    std::shared_ptr<IExternalSourceCaptureRepository> repository,
    std::shared_ptr<ISourceCaptureService> captureService, std::function<double()> devicePixelRatio)
    : m_repository(std::move(repository))
    , m_captureService(std::move(captureService))
    , m_devicePixelRatio(devicePixelRatio ? std::move(devicePixelRatio) : mainViewDevicePixelRatio)
{}

QCoro::Task<std::optional<QByteArray>> CaptureAndCropUseCase::execute(TargetAppEntity target,
                                                                      CaptureAreaEntity area)
{
    const QList<RunningAppEntity> running = co_await m_repository->listRunningApps();
    const bool targetRuns =
        std::any_of(running.cbegin(), running.cend(),
                    [&target](const RunningAppEntity& app) { return app.id == target.id; });
    // Checked before the capture so that the failure names the application instead of ending as an
    // empty result.
    if (!targetRuns) {
        throw TargetAppNotRunningException(target.displayName);
    }
    const std::optional<QByteArray> bytes = co_await m_repository->captureWindowPng(target);
    if (!bytes) {
        co_return std::nullopt;
    }
    // QBuffer needs a non-const array; the service later receives the untouched bytes.
    QByteArray data = *bytes;
    const PictureDecodePlan plan = planPictureDecode(data, PictureFormats::Any);
    if (plan.refusal) {
        qWarning("A window capture is not used: %s", qPrintable(plan.refusal->reason));
        co_return std::nullopt;
    }
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    holdReaderToPlan(reader, plan);
    // An unreadable size skips the minimum check and leaves the outcome to the crop.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.isValid()) {
        // The picture is in physical pixels, so the limit grows with the display ratio: at 1.25 it
        // is 625, and a picture 624 wide is refused although the message still says 500.
        const int minimumSide =
            static_cast<int>(std::llround(m_devicePixelRatio() * kMinimumSideLogicalPx));
        if (size.width() < minimumSide || size.height() < minimumSide) {
            throw CaptureImageTooSmallException(target.displayName, kMinimumSideLogicalPx);
        }
    }
    co_return m_captureService->cropToSpecificArea(*bytes, area);
}

} // namespace orvanta
