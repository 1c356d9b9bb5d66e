#pragma once

#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"
#include "src/features/image_processing/external_source_capture/domain/services/i_source_capture_service.h"

#include <functional>
#include <memory>

namespace orvanta {

// Captures the target's window and cuts it to the area, once the target is known to run and
// its picture is large enough to read a name on.
class CaptureAndCropUseCase {
public:
    // Logical pixels the window picture needs on each side.
    static constexpr int kMinimumSideLogicalPx = 500;

    // `devicePixelRatio` answers the ratio of the display the application's window is on; by
    // default that of the first visible top-level window, 1 without one.
    CaptureAndCropUseCase(std::shared_ptr<IExternalSourceCaptureRepository> repository,
                          std::shared_ptr<ISourceCaptureService> captureService,
                          std::function<double()> devicePixelRatio = {});

    // PNG bytes of the area, or none when the capture gave nothing or no PNG picture. Throws
    // TargetAppNotRunningException and CaptureImageTooSmallException; channel failures pass.
    QCoro::Task<std::optional<QByteArray>> execute(TargetAppEntity target, CaptureAreaEntity area);

private:
    std::shared_ptr<IExternalSourceCaptureRepository> m_repository;
    std::shared_ptr<ISourceCaptureService> m_captureService;
    std::function<double()> m_devicePixelRatio;
};

} // namespace orvanta
