/*
 * Describes running applications, capture permission and window pictures as plain values, before
 * they become entities. Every call is a task, so results and failures arrive when it is awaited.
 */
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// The window capture channel. Channel failures reach the caller unchanged.
class IExternalSourceCaptureDataSource {
public:
    virtual ~IExternalSourceCaptureDataSource() = default;

    virtual QCoro::Task<QList<QVariantMap>> listRunningApps() = 0;
    virtual QCoro::Task<bool> hasScreenCapturePermission() = 0;
    virtual QCoro::Task<> openScreenCaptureSettings() = 0;
    // No value means that no picture was given, which is not a failure.
    virtual QCoro::Task<std::optional<QByteArray>> captureWindowPng(QString bundleId) = 0;
    virtual QCoro::Task<> activateApp() = 0;
};

} // namespace orvanta
