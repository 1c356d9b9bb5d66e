/*
 * Declares the repository that serves both live window capture and the choices remembered between
 * captures. The loads and saves are pairs over one key each, and capturing does not read or change
 * them: the caller loads a target and passes it in.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/data/datasources/i_external_source_capture_data_source.h"
#include "src/features/image_processing/external_source_capture/domain/repositories/i_external_source_capture_repository.h"

#include <memory>

namespace orvanta {

// A forward declaration is enough for a shared pointer member; the source file includes the full
// type.
class PreferenceStore;

class ExternalSourceCaptureRepositoryImpl : public IExternalSourceCaptureRepository {
public:
    // These keys name values already stored, so changing one makes its load report nothing saved.
    static constexpr const char* kTargetAppKey = "source_capture.targetApp";
    static constexpr const char* kCaptureAreaKey = "source_capture.captureArea";
    static constexpr const char* kLastPngPathKey = "source_capture.lastPngPath";

    ExternalSourceCaptureRepositoryImpl(
        std::shared_ptr<IExternalSourceCaptureDataSource> dataSource,
        std::shared_ptr<PreferenceStore> preferences);

    QCoro::Task<QList<RunningAppEntity>> listRunningApps() override;
    QCoro::Task<bool> hasScreenCapturePermission() override;
    QCoro::Task<> openScreenCaptureSettings() override;
    QCoro::Task<> activateApp() override;
    QCoro::Task<std::optional<QByteArray>> captureWindowPng(TargetAppEntity target) override;

    QCoro::Task<std::optional<TargetAppEntity>> loadTargetApp() override;
    QCoro::Task<> saveTargetApp(TargetAppEntity target) override;
    QCoro::Task<std::optional<CaptureAreaEntity>> loadCaptureArea() override;
    QCoro::Task<> saveCaptureArea(CaptureAreaEntity area) override;
    QCoro::Task<std::optional<QString>> loadLastPreviewPngPath() override;
    QCoro::Task<> saveLastPreviewPngPath(QString path) override;

private:
    // Both pointers are used without a null check, so the constructor must be given real objects.
    std::shared_ptr<IExternalSourceCaptureDataSource> m_dataSource;
    std::shared_ptr<PreferenceStore> m_preferences;
};

} // namespace orvanta
