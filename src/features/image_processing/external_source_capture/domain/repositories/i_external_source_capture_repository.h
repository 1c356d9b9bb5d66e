/*
 * Sets the asynchronous contract between the capture use cases and whatever lists applications,
 * takes window pictures and stores the settings. Loads return an optional, so a caller can tell an
 * absent setting from a stored one.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/domain/entities/capture_area_entity.h"
#include "src/features/image_processing/external_source_capture/domain/entities/running_app_entity.h"
#include "src/features/image_processing/external_source_capture/domain/entities/target_app_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include <optional>

namespace orvanta {

// The window capture and its stored settings.
class IExternalSourceCaptureRepository {
public:
    virtual ~IExternalSourceCaptureRepository() = default;

    // CaptureAndCropUseCase looks for the target's id in this list before it asks for a picture.
    virtual QCoro::Task<QList<RunningAppEntity>> listRunningApps() = 0;
    virtual QCoro::Task<bool> hasScreenCapturePermission() = 0;
    virtual QCoro::Task<> openScreenCaptureSettings() = 0;
    virtual QCoro::Task<> activateApp() = 0;
    // The target's whole window as PNG bytes, or none.
    virtual QCoro::Task<std::optional<QByteArray>> captureWindowPng(TargetAppEntity target) = 0;

    // An empty result here or from loadCaptureArea ends a patient match with
    // CaptureTargetNotConfiguredException.
    virtual QCoro::Task<std::optional<TargetAppEntity>> loadTargetApp() = 0;
    // Taken by value, so a coroutine implementation keeps its own copy across suspensions.
    virtual QCoro::Task<> saveTargetApp(TargetAppEntity target) = 0;
    virtual QCoro::Task<std::optional<CaptureAreaEntity>> loadCaptureArea() = 0;
    virtual QCoro::Task<> saveCaptureArea(CaptureAreaEntity area) = 0;
    virtual QCoro::Task<std::optional<QString>> loadLastPreviewPngPath() = 0;
    virtual QCoro::Task<> saveLastPreviewPngPath(QString path) = 0;
};

} // namespace orvanta
