#pragma once

#include "src/features/image_processing/external_source_capture/domain/services/i_source_capture_service.h"

namespace orvanta {

// Cuts a window picture to a stored area. Edges are rounded to the nearest pixel (halves away
// from zero) and clamped so that the crop is at least one pixel and stays inside the picture.
class SourceCaptureServiceImpl : public ISourceCaptureService {
public:
    std::optional<QByteArray> cropToSpecificArea(const QByteArray& png,
                                                 const CaptureAreaEntity& area) const override;
};

} // namespace orvanta
