/*
 * Sends each request over the method channel and checks the type of the answer before handing it
 * on. A null answer has a harmless meaning for each query (no applications, no permission, no
 * picture), while an answer of the wrong type throws FormatException. The two commands ignore what
 * the channel answers.
 */
#include "src/features/image_processing/external_source_capture/data/datasources/mac_external_source_capture_data_source_impl.h"

#include "engine/binary_messenger.h"
#include "src/core/utils/require_json_map.h"

namespace orvanta {

namespace {

// Made anew for each call from the channel name, so this class holds no state between calls.
MethodChannel channel()
{
    return MethodChannel(QString::fromLatin1(MacExternalSourceCaptureDataSourceImpl::kChannel));
}

// Builds the exception without throwing it, for example "captureWindowPng: expected bytes but got
// ..." with the type found.
FormatException wrongAnswer(const QString& method, const QString& expected, const QVariant& value)
{
    return FormatException((method + QStringLiteral(": expected ") + expected +
                            QStringLiteral(" but got ") + jsonTypeName(value))
                               .toStdString());
}

} // namespace

QCoro::Task<QList<QVariantMap>> MacExternalSourceCaptureDataSourceImpl::listRunningApps()
{
    const MethodChannel capture = channel();
    const QVariant answer = co_await capture.invokeMethod(QStringLiteral("listRunningApps"));
    QList<QVariantMap> apps;
    if (answer.isNull()) {
        co_return apps;
    }
    if (answer.typeId() != QMetaType::QVariantList) {
        throw wrongAnswer(QStringLiteral("listRunningApps"), QStringLiteral("a list"), answer);
    }
    // One entry that is not a map fails the whole call; no partial list is returned.
    for (const QVariant& entry : answer.toList()) {
        if (entry.typeId() != QMetaType::QVariantMap) {
            throw wrongAnswer(QStringLiteral("listRunningApps"), QStringLiteral("a map"), entry);
        }
        apps.append(entry.toMap());
    }
    co_return apps;
}

QCoro::Task<bool> MacExternalSourceCaptureDataSourceImpl::hasScreenCapturePermission()
{
    const MethodChannel capture = channel();
    const QVariant answer =
        co_await capture.invokeMethod(QStringLiteral("hasScreenCapturePermission"));
    // Null counts as not permitted, so a caller is never told of a permission that the channel did
    // not confirm.
    if (answer.isNull()) {
        co_return false;
    }
    if (answer.typeId() != QMetaType::Bool) {
        throw wrongAnswer(QStringLiteral("hasScreenCapturePermission"), QStringLiteral("a boolean"),
                          answer);
    }
    co_return answer.toBool();
}

QCoro::Task<> MacExternalSourceCaptureDataSourceImpl::openScreenCaptureSettings()
{
    const MethodChannel capture = channel();
    co_await capture.invokeMethod(QStringLiteral("openScreenCaptureSettings"));
}

QCoro::Task<std::optional<QByteArray>>
MacExternalSourceCaptureDataSourceImpl::captureWindowPng(QString bundleId)
{
    const MethodChannel capture = channel();
    const QVariant answer =
        co_await capture.invokeMethod(QStringLiteral("captureWindowPng"), QVariant(bundleId));
    // Tested before the type, since null is not a byte array either. In Qt 6 an empty byte array
    // is not null and comes back as a value.
    if (answer.isNull()) {
        co_return std::nullopt;
    }
    if (answer.typeId() != QMetaType::QByteArray) {
        throw wrongAnswer(QStringLiteral("captureWindowPng"), QStringLiteral("bytes"), answer);
    }
    co_return answer.toByteArray();
}

QCoro::Task<> MacExternalSourceCaptureDataSourceImpl::activateApp()
{
    const MethodChannel capture = channel();
    // Awaited although the answer is dropped, so that a channel failure still reaches the caller.
    co_await capture.invokeMethod(QStringLiteral("activateApp"));
}

} // namespace orvanta
