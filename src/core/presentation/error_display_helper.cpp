/*
 * Finds out what kind of failure it was given and builds the text for it. The exception_ptr
 * overload of getErrorMessage rethrows to recover the type and hands standard exceptions to the
 * reference overload, which sends server failures to messageForCode and HTTP failures to
 * httpMessage. httpMessage has a fixed text for most kinds, but searches the body of a bad
 * response for a server error and unwraps an unknown failure. The details switch is read at the
 * top and passed down as showDetails. The helpers in the unnamed namespace turn requests,
 * responses and bodies into text, masking the values of authorization and cookie headers.
 */
#include "src/core/presentation/error_display_helper.h"

#include "platform/async/fire_and_forget.h"
#include "platform/http/http_exception.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/gateway/domain/entities/error_details_entity.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QUrlQuery>

#include <algorithm>

namespace orvanta {

namespace {

QString withDetails(const QString& text, const HttpException& error, bool showDetails)
{
    // The block is built only on request, so with the switch off no request or response data gets
    // into the text.
    if (!showDetails) {
        return text;
    }
    return text + QStringLiteral("\n") + ErrorDisplayHelper::httpDebugInformation(error);
}

// Whether the text already holds the message as whole lines of its own (a one-letter message
// inside a word does not count).
bool holdsAsWholeLines(const QString& text, const QString& message)
{
    // The search moves on by one character rather than by the message's length, so a rejected hit
    // never hides a later one. With the message "a" in "ab\na", the hit at 0 is followed by "b"
    // and fails, while the hit at 3 follows a newline and ends the text, so the answer is true.
    // messageForCode rules out an empty message before it calls this.
    for (qsizetype at = text.indexOf(message); at >= 0; at = text.indexOf(message, at + 1)) {
        const qsizetype end = at + message.size();
        const bool startsALine = at == 0 || text.at(at - 1) == QLatin1Char('\n');
        const bool endsALine = end == text.size() || text.at(end) == QLatin1Char('\n');
        if (startsALine && endsALine) {
            return true;
        }
    }
    return false;
}

// Header values that are credentials are never shown.
QString shownHeaderValue(const QString& name, const QString& value)
{
    // HTTP header names ignore case, so "Authorization" and "AUTHORIZATION" must meet the same
    // tests.
    const QString lower = name.toLower();
    if (lower == QLatin1String("authorization") || lower == QLatin1String("proxy-authorization")) {
        // The scheme before the first blank stays readable: "Bearer abc" becomes "Bearer ***". A
        // value without a blank, or one that begins with a blank, has no scheme to tell apart and
        // is masked whole.
        const qsizetype space = value.indexOf(QLatin1Char(' '));
        return space > 0 ? value.left(space) + QStringLiteral(" ***") : QStringLiteral("***");
    }
    // Cookies have no scheme word, so nothing of their value is kept.
    if (lower == QLatin1String("cookie") || lower == QLatin1String("set-cookie")) {
        return QStringLiteral("***");
    }
    return value;
}

QString requestHeadersText(const HttpHeaders& headers)
{
    QStringList entries;
    // One entry per header as sent: a name that occurs twice appears twice here, unlike in
    // responseHeadersText.
    for (const auto& [name, value] : headers) {
        entries.append(name + QStringLiteral(": ") + shownHeaderValue(name, value));
    }
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

// Each name once, with the list of its values, in the order the names first came.
QString responseHeadersText(const HttpHeaders& headers)
{
    QStringList names;
    QHash<QString, QStringList> values;
    for (const auto& [name, value] : headers) {
        // The lowered name is the grouping key, while the list keeps the spelling that came first.
        // "Vary: a" followed by "vary: b" gives "Vary: [a, b]".
        const QString key = name.toLower();
        // This test has to come before values[key] below, because that access creates the entry
        // and the name would then never be listed.
        if (!values.contains(key)) {
            names.append(name);
        }
        values[key].append(shownHeaderValue(name, value));
    }
    QStringList entries;
    for (const QString& name : names) {
        // The lookup must lower the name again, since the list holds it as it was sent.
        entries.append(name + QStringLiteral(": [") +
                       values.value(name.toLower()).join(QStringLiteral(", ")) +
                       QStringLiteral("]"));
    }
    return QStringLiteral("{") + entries.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString jsonText(const QVariant& value)
{
    // One conversion covers Qt's maps, hashes and lists as well as its JSON types. QJsonDocument
    // can only hold an object or an array, hence the two branches; a plain value inside a
    // QJsonValue falls through to toString.
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject()) {
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    }
    if (json.isArray()) {
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    }
    return value.toString();
}

bool isValidUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // waiting for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a proxy that does its work when it is converted to a QString. The text must
    // therefore be created before hasError is asked, even though its content is not used.
    const QString text = decoder.decode(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

// Readable text for a request or answer body; bytes that are not text are only counted.
QString dataText(const QVariant& data)
{
    switch (data.typeId()) {
    case QMetaType::QString:
        return data.toString();
    case QMetaType::QByteArray: {
        // Bytes are tried as UTF-8 first, then as Latin-1 if they hold no control characters other
        // than line breaks and tabs, and are otherwise counted. The bytes E9 74 E9 are not valid
        // UTF-8 but pass the second test and read "été"; FF 00 fails both and gives "<2 bytes>".
        const QByteArray bytes = data.toByteArray();
        if (isValidUtf8(bytes)) {
            return QString::fromUtf8(bytes);
        }
        const bool looksLikeText = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
            // char may be signed; without the cast a byte such as E9 would be negative and fail
            // the comparison with 0x20.
            const auto byte = static_cast<unsigned char>(c);
            return byte >= 0x20 || byte == '\n' || byte == '\r' || byte == '\t';
        });
        if (looksLikeText) {
            return QString::fromLatin1(bytes);
        }
        return QStringLiteral("<%1 bytes>").arg(bytes.size());
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonValue:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return jsonText(data);
    case QMetaType::QJsonDocument: {
        const QJsonDocument document = data.toJsonDocument();
        return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
    }
    default:
        // Numbers, booleans and the like use QVariant's own conversion, which gives an empty text
        // for a type that has none.
        return data.toString();
    }
}

bool hasData(const QVariant& data)
{
    // Decides whether httpDebugInformation writes a data line. An absent body, an empty text and
    // empty bytes count as nothing, whereas an empty map or list is still data and is shown as {}
    // or [].
    if (!data.isValid() || data.isNull()) {
        return false;
    }
    if (data.typeId() == QMetaType::QString) {
        return !data.toString().isEmpty();
    }
    if (data.typeId() == QMetaType::QByteArray) {
        return !data.toByteArray().isEmpty();
    }
    return true;
}

QString formDataText(const FormData& form)
{
    QStringList fields;
    for (const auto& [name, value] : form.fields) {
        fields.append(name + QStringLiteral(": ") + value);
    }
    QStringList files;
    for (const MultipartFile& file : form.files) {
        // A file that is given by its path and has no content in memory shows that path, since "0
        // bytes" would mislead. Otherwise the size in memory is shown, as in "file: a.png (12
        // bytes)".
        const QString size = file.content.isEmpty() && !file.filePath.isEmpty()
                                 ? file.filePath
                                 : QStringLiteral("%1 bytes").arg(file.content.size());
        files.append(file.field + QStringLiteral(": ") + file.fileName + QStringLiteral(" (") +
                     size + QStringLiteral(")"));
    }
    return QStringLiteral("FormData(fields: {") + fields.join(QStringLiteral(", ")) +
           QStringLiteral("}, files: [") + files.join(QStringLiteral(", ")) + QStringLiteral("])");
}

QString requestAddress(const HttpRequestOptions& request)
{
    // A uri that is set is shown as it stands; path and queryParameters are read only when it is
    // empty.
    if (!request.uri.isEmpty()) {
        return request.uri.toString();
    }
    QUrl url(request.path);
    if (!request.queryParameters.isEmpty()) {
        // Starting from the url's own query keeps parameters already written in the path: "/a?x=1"
        // with y=2 becomes "/a?x=1&y=2". addQueryItem appends without replacing, so a repeated
        // name is kept.
        QUrlQuery query(url);
        for (const auto& [name, value] : request.queryParameters) {
            query.addQueryItem(name, value);
        }
        url.setQuery(query);
    }
    return url.toString();
}

// The practice server's error body: {"error": {"code": text, "message": text}}.
std::optional<std::pair<QString, QString>> readServerError(const QVariantMap& body,
                                                           QString& failure)
{
    // A missing key gives an invalid QVariant, which fails the type test below and so ends like an
    // "error" of the wrong type. The failure text is written only when nullopt is returned.
    const QVariant error = body.value(QStringLiteral("error"));
    if (error.typeId() != QMetaType::QVariantMap && error.typeId() != QMetaType::QVariantHash) {
        failure = QStringLiteral("\"error\" is not an object but ") + jsonTypeName(error);
        return std::nullopt;
    }
    const QVariantMap detail = requireJsonMap(error);
    const QVariant code = detail.value(QStringLiteral("code"));
    const QVariant message = detail.value(QStringLiteral("message"));
    // Nothing is converted here: a body whose code is the number 404 is refused, which lets
    // badResponseMessage try ErrorDetailsEntity next.
    if (code.typeId() != QMetaType::QString || message.typeId() != QMetaType::QString) {
        failure = QStringLiteral("\"code\" and \"message\" must be texts");
        return std::nullopt;
    }
    return std::make_pair(code.toString(), message.toString());
}

// The answer's body as JSON when it came as bytes; unchanged otherwise.
QVariant bodyOf(const HttpResponse& response)
{
    const QVariant data = response.data;
    if (data.typeId() != QMetaType::QByteArray) {
        return data;
    }
    // The parser accepts only UTF-8, so the bytes are decoded to text and encoded again. A Latin-1
    // "é", the byte E9, reaches it as C3 A9 instead of breaking the parse.
    const QString text = ErrorDisplayHelper::decodeBody(data.toByteArray());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qDebug().noquote() << QStringLiteral("Failed to parse to jsonString: ") +
                                  parseError.errorString();
        // Bytes that are not JSON, an empty body included, go back unparsed. asObject has no case
        // for them, so badResponseMessage ends with the status text.
        return data;
    }
    return document.toVariant();
}

std::optional<QVariantMap> asObject(const QVariant& body)
{
    // Bytes parsed by bodyOf arrive here as a QVariantMap; the JSON cases serve a body that was
    // stored as such. Arrays and plain values give nullopt, while an empty object is still an
    // object.
    switch (body.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return requireJsonMap(body);
    case QMetaType::QJsonObject:
        return body.toJsonObject().toVariantMap();
    case QMetaType::QJsonValue:
        if (body.toJsonValue().isObject()) {
            return body.toJsonValue().toObject().toVariantMap();
        }
        return std::nullopt;
    case QMetaType::QJsonDocument:
        if (body.toJsonDocument().isObject()) {
            return body.toJsonDocument().object().toVariantMap();
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The failure that an HttpException wraps, if any.
std::exception_ptr nestedError(const HttpException& error)
{
    // An explicitly wrapped failure goes first. The cast succeeds only for an object that also
    // derives from std::nested_exception, as std::throw_with_nested makes it, and nested_ptr can
    // itself be null, so the caller has to test the result.
    if (error.wrapped()) {
        return error.wrapped();
    }
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&error)) {
        return nested->nested_ptr();
    }
    return nullptr;
}

} // namespace

QString ErrorDisplayHelper::decodeBody(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        return text;
    }
    // The whole input is read again, so the two encodings are never mixed in one text. Latin-1
    // gives each byte a character and cannot fail: 4E 6F EB 6C is invalid UTF-8 and becomes
    // "Noël".
    return QString::fromLatin1(bytes);
}

bool ErrorDisplayHelper::showHttpErrorDetails()
{
    // A missing settings notifier and a failing lookup both count as switched off, so that reading
    // the setting never replaces the failure that is about to be shown.
    try {
        if (!sl().isRegistered<UserSettingsNotifier>()) {
            return false;
        }
        return sl().get<UserSettingsNotifier>()->shouldShowHttpErrorDetails();
    } catch (...) {
        return false;
    }
}

QString ErrorDisplayHelper::getErrorMessage(const QString& text)
{
    return text;
}

QString ErrorDisplayHelper::getErrorMessage(std::exception_ptr error)
{
    // std::rethrow_exception must not be given a null pointer, so that case is answered first.
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        // The type behind an exception_ptr can only be learned by throwing it again and catching
        // it.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Caught by reference, the object keeps its real type, which the dynamic casts in the
        // other overload depend on.
        return getErrorMessage(e);
    } catch (const QString& text) {
        // A thrown QString is not a std::exception and needs its own handler; it is already the
        // text to show.
        return text;
    } catch (...) {
        return describeException(error);
    }
}

QString ErrorDisplayHelper::getErrorMessage(const std::exception& error)
{
    try {
        // The setting is read only in the two branches that use it. A plain exception has nothing
        // to add and shows its what() text, which is also the fallback if building a longer text
        // throws.
        if (const auto* api = dynamic_cast<const ApiServerException*>(&error)) {
            return messageForCode(api->code(), api->message(), showHttpErrorDetails());
        }
        if (const auto* http = dynamic_cast<const HttpException*>(&error)) {
            return httpMessage(*http, showHttpErrorDetails());
        }
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QString::fromUtf8(error.what());
    }
}

QString ErrorDisplayHelper::httpMessage(const HttpException& error, bool showDetails)
{
    // Every kind listed returns from the switch except Unknown, which goes on to the code after
    // it. Without a default, a compiler can warn about a kind that has no case here.
    switch (error.kind()) {
    case HttpExceptionKind::ConnectionTimeout:
        return withDetails(QStringLiteral("Délai de connexion dépassé.\nLe serveur ne répond pas, "
                                          "vérifiez votre connexion internet."),
                           error, showDetails);
    case HttpExceptionKind::SendTimeout:
        return withDetails(QStringLiteral("Délai d'envoi dépassé.\nLa requête met trop de temps à "
                                          "partir, réessayez."),
                           error, showDetails);
    case HttpExceptionKind::ReceiveTimeout:
        return withDetails(QStringLiteral("Délai de réception dépassé.\nLe serveur met trop de "
                                          "temps à répondre, réessayez."),
                           error, showDetails);
    case HttpExceptionKind::BadCertificate:
        return withDetails(QStringLiteral("Certificat de sécurité invalide.\nImpossible d'établir "
                                          "une connexion sécurisée avec le serveur."),
                           error, showDetails);
    case HttpExceptionKind::BadResponse:
        return badResponseMessage(error, showDetails);
    case HttpExceptionKind::Cancelled:
        return withDetails(
            QStringLiteral("Requête annulée.\nLa connexion au serveur a été interrompue."), error,
            showDetails);
    case HttpExceptionKind::ConnectionError:
        return withDetails(QStringLiteral("Erreur de connexion.\nImpossible de joindre le serveur, "
                                          "vérifiez votre connexion internet."),
                           error, showDetails);
    case HttpExceptionKind::Unknown:
        break;
    }
    // The cause inside the exception says more than the exception itself, so it is looked at
    // before the general text is built.
    const std::exception_ptr nested = nestedError(error);
    if (nested) {
        try {
            // A server failure travelling inside an HTTP exception gets the same text as one
            // thrown directly. Other types are dropped by the empty handler and described from the
            // pointer below.
            std::rethrow_exception(nested);
        } catch (const ApiServerException& api) {
            return messageForCode(api.code(), api.message(), showDetails);
        } catch (...) {
        }
    }
    // Without a nested failure the error text that the exception carries is used, and "null"
    // stands in when that is empty, so the second line is not left blank by a missing cause.
    QString wrapped = nested ? describeException(nested) : error.error();
    if (wrapped.isEmpty()) {
        wrapped = QStringLiteral("null");
    }
    return withDetails(QStringLiteral("Erreur inconnue.\n") + wrapped, error, showDetails);
}

QString ErrorDisplayHelper::badResponseMessage(const HttpException& error, bool showDetails)
{
    const std::optional<HttpResponse>& response = error.response();
    // Tries three sources, the most telling first: the practice server's error body, the format
    // read by ErrorDetailsEntity, then the status alone. The first two return at once, so the
    // debug block is added only to the status text.
    if (response) {
        try {
            const QVariant body = bodyOf(*response);
            if (const std::optional<QVariantMap> object = asObject(body)) {
                QString serverFailure;
                if (const auto serverError = readServerError(*object, serverFailure)) {
                    return messageForCode(serverError->first, serverError->second, showDetails);
                }
                // fromJson reports an object it cannot use by throwing. Catching that here logs it
                // and lets the method go on to the status text.
                try {
                    return ErrorDetailsEntity::fromJson(*object).message;
                } catch (const std::exception& detailsFailure) {
                    qDebug().noquote() << QStringLiteral("Failed to parse error response: ") +
                                              QString::fromUtf8(detailsFailure.what());
                }
            }
        } catch (const std::exception& failure) {
            qDebug().noquote() << QStringLiteral("Failed to parse error response: ") +
                                      QString::fromUtf8(failure.what());
        }
    }
    // Without a response the status stays empty: statusText then picks its general wording and the
    // number reads "null". A status of 404 gives "Ressource introuvable" and, on the next line,
    // "Le serveur a renvoyé une erreur 404."
    const std::optional<int> status =
        response ? std::optional<int>(response->statusCode) : std::nullopt;
    const QString text = statusText(status) + QStringLiteral("\nLe serveur a renvoyé une erreur ") +
                         (status ? QString::number(*status) : QStringLiteral("null")) +
                         QStringLiteral(".");
    return withDetails(text, error, showDetails);
}

QString ErrorDisplayHelper::statusText(std::optional<int> statusCode)
{
    // -1 is not an HTTP status, so a missing status lands in the default case together with the
    // unlisted ones.
    switch (statusCode.value_or(-1)) {
    case 400:
        return QStringLiteral("Requête incorrecte");
    case 401:
        return QStringLiteral("Non autorisé");
    case 403:
        return QStringLiteral("Accès refusé");
    case 404:
        return QStringLiteral("Ressource introuvable");
    case 409:
        return QStringLiteral("Conflit (données déjà existantes)");
    case 500:
        return QStringLiteral("Erreur interne du serveur");
    case 502:
        return QStringLiteral("Serveur temporairement indisponible");
    default:
        return QStringLiteral("Une erreur s'est produite");
    }
}

QString ErrorDisplayHelper::messageForCode(const QString& code, const QString& serverMessage,
                                           bool showDetails)
{
    QString text;
    // Codes are compared exactly, upper case included. Two of the branches put the server's
    // message into the text itself, which the test at the end takes into account.
    if (code == QLatin1String("USER_NOT_FOUND")) {
        text =
            QStringLiteral("Utilisateur introuvable.\nLe dossier utilisateur n'existe pas encore "
                           "sur le serveur. Veuillez créer un patient pour initialiser votre "
                           "dossier.");
    } else if (code == QLatin1String("PATIENT_NOT_FOUND")) {
        text = QStringLiteral("Patient introuvable.\nLe patient demandé n'existe pas sur le "
                              "serveur.");
    } else if (code == QLatin1String("INVALID_REQUEST")) {
        text = QStringLiteral("Requête invalide.\n") + serverMessage;
    } else if (code == QLatin1String("INTERNAL_ERROR")) {
        text = QStringLiteral("Erreur interne du serveur.\nUne erreur s'est produite côté serveur. "
                              "Veuillez réessayer plus tard.");
    } else if (code == QLatin1String("UNAUTHORIZED")) {
        text = QStringLiteral("Non autorisé.\nVous n'avez pas les permissions nécessaires pour "
                              "effectuer cette action.");
    } else if (code == QLatin1String("MEDIA_ALREADY_EXISTS")) {
        text = QStringLiteral("Ce fichier existe déjà pour ce patient.");
    } else if (code == QLatin1String("UNKNOWN_ERROR")) {
        text = QStringLiteral("Erreur inconnue.\n") + serverMessage;
    } else {
        // For a code not listed the server's message is the whole text, so it returns before the
        // step that would append the same message again.
        return serverMessage;
    }
    // Keeps the message from appearing twice. With details on, PATIENT_NOT_FOUND with "id 7" gets
    // a blank line and "id 7" appended, whereas INVALID_REQUEST already has "id 7" as its last
    // line and stays as it is.
    if (showDetails && !serverMessage.isEmpty() && !holdsAsWholeLines(text, serverMessage)) {
        return text + QStringLiteral("\n\n") + serverMessage;
    }
    return text;
}

QString ErrorDisplayHelper::httpDebugInformation(const HttpException& error)
{
    const HttpRequestOptions& request = error.request();
    // Each entry ends with its own newline and empty parts are left out, so the shortest block is
    // this heading and the request line.
    QString block = QStringLiteral("---- HTTP debug information ----\n");
    block += QStringLiteral("REQUEST: ") + request.method + QStringLiteral(" ") +
             requestAddress(request) + QStringLiteral("\n");
    if (!request.headers.isEmpty()) {
        block += QStringLiteral("Request headers: ") + requestHeadersText(request.headers) +
                 QStringLiteral("\n");
    }
    // A form takes precedence: when formData is set, request.data is not looked at.
    if (request.formData) {
        block += QStringLiteral("Request data: ") + formDataText(*request.formData) +
                 QStringLiteral("\n");
    } else if (hasData(request.data)) {
        block += QStringLiteral("Request data: ") + dataText(request.data) + QStringLiteral("\n");
    }
    // A failure without an answer, such as a timeout before any reply, ends the block after the
    // request part.
    if (const std::optional<HttpResponse>& response = error.response()) {
        block += QStringLiteral("RESPONSE STATUS: ") + QString::number(response->statusCode) +
                 QStringLiteral("\n");
        if (!response->headers.isEmpty()) {
            block += QStringLiteral("Response headers: ") + responseHeadersText(response->headers) +
                     QStringLiteral("\n");
        }
        if (hasData(response->data)) {
            block +=
                QStringLiteral("Response data: ") + dataText(response->data) + QStringLiteral("\n");
        }
    }
    return block;
}

} // namespace orvanta
