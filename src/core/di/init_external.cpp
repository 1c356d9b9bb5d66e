/*
 * Registers the HTTP clients and the local stores that the feature registrations build on. The
 * gateway client and the preference store are created during the call, the others when looked up.
 * Both clients get an interceptor that reports to a log repository, found through
 * loggingInterceptor whether or not that log is registered yet.
 */
#include "platform/http/http_client.h"
#include "platform/storage/preference_store.h"
#include "platform/storage/secure_store.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/interceptors/gateway_http_error_logging_interceptor.h"
#include "src/core/interceptors/http_error_logging_interceptor.h"
#include "src/core/services/device_id_service.h"
#include "src/features/gateway/data/gateway_http_client_initializer.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QFile>

namespace orvanta {

namespace {

// The general HTTP client's time-outs.
constexpr int kGeneralConnectTimeoutMs = 2000;
constexpr int kGeneralSendTimeoutMs = 6000;
constexpr int kGeneralReceiveTimeoutMs = 6000;

QString readGatewayCertificateAsset()
{
    // The ":/" prefix reads from Qt's resource system, so the certificate is no separate file on
    // disk.
    QFile asset(QStringLiteral(":/gateway_certificate.pem"));
    if (!asset.open(QIODevice::ReadOnly)) {
        qWarning("The gateway certificate asset cannot be read");
        return {};
    }
    return QString::fromUtf8(asset.readAll());
}

// The log instance when it is registered now, else a lookup at the first failure.
template <typename Interceptor>
std::shared_ptr<Interceptor> loggingInterceptor(const QString& instanceName)
{
    // The check runs when a client is built: at each lookup for the general client, but during
    // initExternal for the gateway client.
    if (sl().isRegistered<ILogRepository>(instanceName)) {
        return std::make_shared<Interceptor>(sl().get<ILogRepository>(instanceName));
    }
    // The name is captured by value because the lookup happens long after this function has
    // returned.
    return std::make_shared<Interceptor>(typename Interceptor::LogProvider(
        [instanceName]() { return sl().get<ILogRepository>(instanceName); }));
}

} // namespace

QCoro::Task<> initExternal()
{
    // 103: the general HTTP client, a new one per lookup.
    sl().registerFactory<HttpClient>([]() {
        HttpClientOptions options;
        options.connectTimeoutMs = kGeneralConnectTimeoutMs;
        options.sendTimeoutMs = kGeneralSendTimeoutMs;
        options.receiveTimeoutMs = kGeneralReceiveTimeoutMs;
        auto client = std::make_shared<HttpClient>(options);
        client->addInterceptor(loggingInterceptor<HttpErrorLoggingInterceptor>(QString()));
        return client;
    });
    // 104: the camera gateway's client, built now with the pinned certificate.
    {
        std::shared_ptr<HttpClient> gatewayClient =
            GatewayHttpClientInitializer::init(readGatewayCertificateAsset());
        // Uses the log named "gatewayLog", whereas the general client passes an empty name for the
        // default one.
        gatewayClient->addInterceptor(
            loggingInterceptor<GatewayHttpErrorLoggingInterceptor>(QStringLiteral("gatewayLog")));
        // The instance name keeps this shared client apart from the unnamed HttpClient factory
        // above; a lookup without the name gets a general client.
        sl().registerSingleton<HttpClient>(gatewayClient, QStringLiteral("gatewayHttpClient"));
    }
    sl().registerSingleton<PreferenceStore>(PreferenceStore::open());
    // The preference store is looked up only when the device id service is first needed.
    sl().registerLazySingleton<DeviceIdService>(
        []() { return std::make_shared<DeviceIdService>(sl().get<PreferenceStore>()); });
    // 107: the secure credential store (the system keychain).
    sl().registerLazySingleton<SecureStore>([]() { return SecureStore::defaultStore(); });
    co_return;
}

} // namespace orvanta
