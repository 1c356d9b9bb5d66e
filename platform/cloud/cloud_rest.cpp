/*
 * Gives the cloud services one gate before a request and a common way to read what comes back.
 * requireConfigured comes first: it throws, or hands out the options whose host join then turns
 * into an address. After the exchange, body and json read the HttpResponse, and withoutCredentials
 * copies a failure with its bearer token replaced. No state is kept here; the options come from
 * CloudApp.
 */
#include "platform/cloud/cloud_rest.h"

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_exception.h"

#include <QJsonDocument>

namespace orvanta {

namespace {
QString hostOf(const CloudOptions& options, const QByteArray& key)
{
    if (key == "authHost") {
        return options.authHost;
    }
    if (key == "tokenHost") {
        return options.tokenHost;
    }
    if (key == "firestoreHost") {
        return options.firestoreHost;
    }
    if (key == "functionsHost") {
        return options.functionsHost;
    }
    // An unknown key counts as an empty host, so requireConfigured refuses it and names it in its
    // message.
    return {};
}

void redact(HttpRequestOptions& request)
{
    // The loop does not stop at the first match, since a header list may hold the same name twice.
    for (auto& header : request.headers) {
        if (header.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0) {
            header.second = QStringLiteral("Bearer [redacted]");
        }
    }
}
} // namespace

CloudOptions CloudRest::requireConfigured(const char* hostKey)
{
    if (!CloudApp::isInitialized()) {
        throw CloudNotConfiguredException(
            QStringLiteral("The cloud back end is not initialised; nothing was sent."));
    }
    const CloudOptions& options = CloudApp::options();
    if (!options.isConfigured()) {
        throw CloudNotConfiguredException(
            QStringLiteral("The cloud back end is not configured (its API key or project id is "
                           "empty); nothing was sent."));
    }
    // The key is also the entry's name in CloudOptions::fromConfig, so the message names the
    // setting to fill in.
    const QByteArray key(hostKey);
    if (hostOf(options, key).trimmed().isEmpty()) {
        throw CloudNotConfiguredException(
            QStringLiteral("The cloud back end is not configured (\"%1\" is empty); nothing was "
                           "sent.")
                .arg(QString::fromLatin1(key)));
    }
    return options;
}

QString CloudRest::join(const QString& host, const QString& path)
{
    QString base = host.trimmed();
    // The host "h/base//" and the path "v1" give "h/base/v1": exactly one slash is left at the
    // seam.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

HttpClientOptions CloudRest::clientOptions()
{
    HttpClientOptions options;
    options.connectTimeoutMs = connectTimeoutMs;
    options.sendTimeoutMs = sendTimeoutMs;
    options.receiveTimeoutMs = receiveTimeoutMs;
    return options;
}

QByteArray CloudRest::body(const HttpResponse& response)
{
    // The bytes as received come first; the branches below rebuild them from decoded data for a
    // response that carries no raw body.
    if (!response.rawBody.isEmpty()) {
        return response.rawBody;
    }
    if (response.data.typeId() == QMetaType::QByteArray) {
        return response.data.toByteArray();
    }
    if (response.data.typeId() == QMetaType::QString) {
        return response.data.toString().toUtf8();
    }
    if (response.data.isValid() && !response.data.isNull()) {
        return QJsonDocument::fromVariant(response.data).toJson(QJsonDocument::Compact);
    }
    return {};
}

QVariant CloudRest::json(const HttpResponse& response)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body(response), &error);
    // An empty body fails to parse as well, so callers get the same invalid value for it.
    if (error.error != QJsonParseError::NoError) {
        return {};
    }
    return document.toVariant();
}

HttpException CloudRest::withoutCredentials(const HttpException& error)
{
    HttpRequestOptions request = error.request();
    redact(request);
    std::optional<HttpResponse> response = error.response();
    if (response) {
        // The response keeps its own copy of the request, headers included, so cleaning the first
        // copy alone would leave the token here.
        redact(response->request);
    }
    return HttpException(error.kind(), request, response, error.message(), error.error(),
                         error.wrapped());
}

} // namespace orvanta
