#pragma once

#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"

#include <QByteArray>

#include <optional>

namespace orvanta {

class ISourceCaptureService {
public:
    virtual ~ISourceCaptureService() = default;

    // The PNG picture cut to the area, as PNG bytes; none when the bytes are no PNG picture.
    virtual std::optional<QByteArray> cropToSpecificArea(const QByteArray& png,
                                                         const CaptureAreaEntity& area) const = 0;
};

} // namespace orvanta
