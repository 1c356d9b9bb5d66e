/*
 * Implements the window capture interface over a named method channel. It keeps no data of its
 * own, and the calls need no particular order among themselves.
 */
#pragma once

#include "src/features/image_processing/external_source_capture/data/datasources/i_external_source_capture_data_source.h"

namespace orvanta {

// Talks to "orvanta/external_source_capture".
class MacExternalSourceCaptureDataSourceImpl : public IExternalSourceCaptureDataSource {
public:
    // Must match the name under which the other end of the channel is registered.
    static constexpr const char* kChannel = "orvanta/external_source_capture";

    QCoro::Task<QList<QVariantMap>> listRunningApps() override;
    QCoro::Task<bool> hasScreenCapturePermission() override;
    QCoro::Task<> openScreenCaptureSettings() override;
    QCoro::Task<std::optional<QByteArray>> captureWindowPng(QString bundleId) override;
    QCoro::Task<> activateApp() override;
};

} // namespace orvanta
