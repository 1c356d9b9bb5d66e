/*
 * Compares the messages that ErrorDisplayHelper makes from failures with exact expected texts,
 * both with the details switch of the user settings off and on. Small builders create HTTP and
 * server failures, cases() arranges them in a table, and messages() runs each row with the switch
 * set as the row asks. Other tests send requests through a real HttpClient to a local fake server,
 * or check body decoding and ErrorDetailsEntity directly. The settings notifier is shared by the
 * whole run and found through the service locator, so a test that depends on the switch sets its
 * state first.
 */
#include "platform/http/http_client.h"
#include "platform/http/http_exception.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/gateway/domain/entities/error_details_entity.h"
#include "src/features/user_settings/domain/repositories/i_user_settings_repository.h"
#include "src/features/user_settings/domain/usecases/load_user_settings_use_case.h"
#include "src/features/user_settings/domain/usecases/save_user_settings_use_case.h"
#include "src/features/user_settings/presentation/state/user_settings_notifier.h"
#include "testing/http/fake_http_server.h"

#include <QTest>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace orvanta;

namespace {

// Storage without memory: load() yields default settings and save() drops what it gets. The switch
// therefore changes in these tests through setState() on the notifier.
class MemoryRepository : public IUserSettingsRepository {
public:
    QCoro::Task<UserSettingsEntity> load() override { co_return UserSettingsEntity{}; }
    QCoro::Task<> save(UserSettingsEntity) override { co_return; }
};

// Most expected texts are a short heading, a line break and an explanation. With details on,
// further text is added after them: an HTTP debug block for transport failures, or a blank line
// and the server's message for server errors.
const QString kConnectionTimeout = QStringLiteral(
    "Délai de connexion dépassé.\nLe serveur ne répond pas, vérifiez votre connexion internet.");
const QString kSendTimeout =
    QStringLiteral("Délai d'envoi dépassé.\nLa requête met trop de temps à partir, réessayez.");
const QString kReceiveTimeout = QStringLiteral(
    "Délai de réception dépassé.\nLe serveur met trop de temps à répondre, réessayez.");
const QString kBadCertificate =
    QStringLiteral("Certificat de sécurité invalide.\nImpossible "
                   "d'établir une connexion sécurisée avec le serveur.");
const QString kCancelled =
    QStringLiteral("Requête annulée.\nLa connexion au serveur a été interrompue.");
const QString kConnectionError = QStringLiteral(
    "Erreur de connexion.\nImpossible de joindre le serveur, vérifiez votre connexion internet.");
const QString kUserNotFound = QStringLiteral(
    "Utilisateur introuvable.\nLe dossier utilisateur n'existe pas encore sur le serveur. "
    "Veuillez créer un patient pour initialiser votre dossier.");
const QString kPatientNotFound =
    QStringLiteral("Patient introuvable.\nLe patient demandé n'existe pas sur le serveur.");
const QString kInternalError = QStringLiteral("Erreur interne du serveur.\nUne erreur s'est "
                                              "produite côté serveur. Veuillez réessayer plus "
                                              "tard.");
const QString kUnauthorized = QStringLiteral("Non autorisé.\nVous n'avez pas les permissions "
                                             "nécessaires pour effectuer cette action.");
const QString kMediaExists = QStringLiteral("Ce fichier existe déjà pour ce patient.");

// GET without headers or data.
HttpRequestOptions plainGet()
{
    // Leaving headers and data unset keeps the debug block of this request down to its REQUEST
    // line, which is what kPlainGetBlock holds.
    HttpRequestOptions request;
    request.method = QStringLiteral("GET");
    request.path = QStringLiteral("api/status");
    request.uri = QUrl(QStringLiteral("http://127.0.0.1:32768/api/status"));
    return request;
}

// GET with headers and a query, as the client fills it.
HttpRequestOptions getWithHeaders()
{
    HttpRequestOptions request;
    request.method = QStringLiteral("GET");
    request.path = QStringLiteral("api/users/u1/patients");
    // The query is also part of the uri below. The expected block shows ?sort=recent once, so the
    // parameters are not added again to a uri that is already filled in.
    request.queryParameters = {{QStringLiteral("sort"), QStringLiteral("recent")}};
    // In the debug block the Authorization value keeps its scheme word and the token is replaced
    // by ***, while Accept is printed as it is.
    request.headers = {{QStringLiteral("Accept"), QStringLiteral("application/json")},
                       {QStringLiteral("Authorization"), QStringLiteral("Bearer s3cr3t-t0ken")}};
    request.uri = QUrl(QStringLiteral("http://127.0.0.1:32768/api/users/u1/patients?sort=recent"));
    return request;
}

// Carries a map as its body, with an accented letter, to show how the debug block writes JSON
// data.
HttpRequestOptions postJson()
{
    HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.uri = QUrl(QStringLiteral("http://127.0.0.1:32768/api/users/u1/patients"));
    request.headers = {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    request.data = QVariantMap{{QStringLiteral("firstName"), QStringLiteral("Zoé")}};
    return request;
}

HttpResponse response(int status, QVariant data = {}, HttpHeaders headers = {})
{
    HttpResponse answer;
    answer.statusCode = status;
    answer.data = std::move(data);
    answer.headers = std::move(headers);
    return answer;
}

// Wraps the failure in an exception_ptr, the form a catch block obtains from
// std::current_exception(). The fixed message "failed" appears in no expected text: what the user
// reads comes from the kind, the error text, the wrapped exception or the answer.
std::exception_ptr http(HttpExceptionKind kind, HttpRequestOptions request = plainGet(),
                        std::optional<HttpResponse> answer = std::nullopt, QString error = {},
                        std::exception_ptr wrapped = nullptr)
{
    return std::make_exception_ptr(HttpException(kind, std::move(request), std::move(answer),
                                                 QStringLiteral("failed"), std::move(error),
                                                 std::move(wrapped)));
}

// The answer has no headers, so the expected debug blocks of these failures have no "Response
// headers" line.
std::exception_ptr badResponse(int status, QVariant data, HttpRequestOptions request = plainGet())
{
    return http(HttpExceptionKind::BadResponse, std::move(request), response(status, data));
}

// A server error that has already been recognised. The code chooses the text; the message is
// either part of that text or an extra shown with details on.
std::exception_ptr api(const QString& code, const QString& message, int status = 400)
{
    return std::make_exception_ptr(ApiServerException(code, message, status));
}

// Builds the server's error shape, {"error": {"code": ..., "message": ...}}, as an already parsed
// map.
QVariantMap serverBody(const QString& code, const QString& message)
{
    return {{QStringLiteral("error"),
             QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}}};
}

// Expected text when the body gives no usable message. For "Conflit (données déjà existantes)" and
// "409" the second line is "Le serveur a renvoyé une erreur 409." The status is a string because a
// failure without an answer shows "null" there.
QString fallback(const QString& statusText, const QString& status)
{
    return statusText + QStringLiteral("\nLe serveur a renvoyé une erreur ") + status +
           QStringLiteral(".");
}

// Ends with a line break, so response lines can be appended directly; the rows put "\n" between
// the message and this block.
const QString kPlainGetBlock = QStringLiteral("---- HTTP debug information ----\n"
                                              "REQUEST: GET http://127.0.0.1:32768/api/status\n");

// Sends a GET and returns the message for whatever it throws. An unexpected success returns "no
// failure", which then fails the caller's comparison. The path and request are copied into the
// coroutine and survive its suspension, but the client is only referenced and must outlive the
// task.
QCoro::Task<QString> failureText(HttpClient& client, QString path, HttpRequestOptions request)
{
    try {
        co_await client.get(path, request);
    } catch (...) {
        co_return ErrorDisplayHelper::getErrorMessage(std::current_exception());
    }
    co_return QStringLiteral("no failure");
}

// One row of the message table. The name is a borrowed pointer and has to stay valid until
// messages_data() has used it. The failure is a function instead of a stored exception, so each
// use of the row builds a fresh one.
struct Case {
    const char* name;
    bool details;
    std::function<std::exception_ptr()> failure;
    QString expected;
};

// Builds the table that messages() walks through. Most groups cover one kind of input: transport
// failures, server codes, bad responses by status, debug blocks, parsed bodies, bodies in bytes,
// and values that are no HTTP failure.
std::vector<Case> cases()
{
    std::vector<Case> rows;
    // Adds the same failure twice, first with the switch off and then on. The two names keep the
    // rows apart in the test output. Equal texts for off and on state that the switch must make no
    // difference.
    const auto both = [&rows](const char* offName, const char* onName,
                              std::function<std::exception_ptr()> failure, QString off,
                              QString on) {
        rows.push_back({offName, false, failure, off});
        rows.push_back({onName, true, failure, on});
    };

    // Each kind of HTTP failure, switch off and on.
    both(
        "connection timeout", "connection timeout, details",
        [] { return http(HttpExceptionKind::ConnectionTimeout); }, kConnectionTimeout,
        kConnectionTimeout + "\n" + kPlainGetBlock);
    both(
        "send timeout", "send timeout, details",
        [] { return http(HttpExceptionKind::SendTimeout); }, kSendTimeout,
        kSendTimeout + "\n" + kPlainGetBlock);
    both(
        "receive timeout", "receive timeout, details",
        [] { return http(HttpExceptionKind::ReceiveTimeout); }, kReceiveTimeout,
        kReceiveTimeout + "\n" + kPlainGetBlock);
    both(
        "bad certificate", "bad certificate, details",
        [] { return http(HttpExceptionKind::BadCertificate); }, kBadCertificate,
        kBadCertificate + "\n" + kPlainGetBlock);
    both(
        "cancelled", "cancelled, details", [] { return http(HttpExceptionKind::Cancelled); },
        kCancelled, kCancelled + "\n" + kPlainGetBlock);
    both(
        "connection error", "connection error, details",
        [] { return http(HttpExceptionKind::ConnectionError); }, kConnectionError,
        kConnectionError + "\n" + kPlainGetBlock);
    // For the Unknown kind the error text becomes the second line, in place of a fixed
    // explanation.
    both(
        "unknown with error text", "unknown with error text, details",
        [] {
            return http(HttpExceptionKind::Unknown, plainGet(), std::nullopt,
                        QStringLiteral("socket exploded"));
        },
        QStringLiteral("Erreur inconnue.\nsocket exploded"),
        QStringLiteral("Erreur inconnue.\nsocket exploded\n") + kPlainGetBlock);
    // With neither an error text nor a wrapped exception, the second line is the word "null".
    rows.push_back({"unknown without error", false, [] { return http(HttpExceptionKind::Unknown); },
                    QStringLiteral("Erreur inconnue.\nnull")});
    // Without an error text, the what() of the wrapped exception is shown instead.
    rows.push_back({"unknown wrapping another failure", false,
                    [] {
                        return http(HttpExceptionKind::Unknown, plainGet(), std::nullopt, {},
                                    std::make_exception_ptr(std::runtime_error("boom")));
                    },
                    QStringLiteral("Erreur inconnue.\nboom")});
    // A wrapped server error is treated as if it had been thrown itself: its code picks the text,
    // and with details on its message "absent" is appended where other HTTP failures get the debug
    // block.
    both(
        "unknown wrapping a server error", "unknown wrapping a server error, details",
        [] {
            return http(HttpExceptionKind::Unknown, plainGet(), std::nullopt, {},
                        api(QStringLiteral("PATIENT_NOT_FOUND"), QStringLiteral("absent"), 404));
        },
        kPatientNotFound, kPatientNotFound + "\n\nabsent");

    // Each server code, switch off and on.
    both(
        "USER_NOT_FOUND", "USER_NOT_FOUND, details",
        [] { return api(QStringLiteral("USER_NOT_FOUND"), QStringLiteral("no user u1"), 404); },
        kUserNotFound, kUserNotFound + "\n\nno user u1");
    // The letter x already occurs in the text, inside "n'existe", and is still appended. A message
    // is therefore not dropped merely because the text contains it somewhere; compare the rows on
    // repeated messages below.
    both(
        "PATIENT_NOT_FOUND", "PATIENT_NOT_FOUND, details",
        [] { return api(QStringLiteral("PATIENT_NOT_FOUND"), QStringLiteral("x"), 404); },
        kPatientNotFound, kPatientNotFound + "\n\nx");
    // The message is already the second line of the text, so details add nothing.
    both(
        "INVALID_REQUEST", "INVALID_REQUEST, details",
        [] { return api(QStringLiteral("INVALID_REQUEST"), QStringLiteral("champ manquant")); },
        QStringLiteral("Requête invalide.\nchamp manquant"),
        QStringLiteral("Requête invalide.\nchamp manquant"));
    both(
        "INTERNAL_ERROR", "INTERNAL_ERROR, details",
        [] { return api(QStringLiteral("INTERNAL_ERROR"), QStringLiteral("db down"), 500); },
        kInternalError, kInternalError + "\n\ndb down");
    both(
        "UNAUTHORIZED", "UNAUTHORIZED, details",
        [] { return api(QStringLiteral("UNAUTHORIZED"), QStringLiteral("nope"), 401); },
        kUnauthorized, kUnauthorized + "\n\nnope");
    both(
        "MEDIA_ALREADY_EXISTS", "MEDIA_ALREADY_EXISTS, details",
        [] { return api(QStringLiteral("MEDIA_ALREADY_EXISTS"), QStringLiteral("dup"), 409); },
        kMediaExists, kMediaExists + "\n\ndup");
    both(
        "UNKNOWN_ERROR", "UNKNOWN_ERROR, details",
        [] {
            return api(QStringLiteral("UNKNOWN_ERROR"),
                       QStringLiteral("Unknown error occurred (400)"));
        },
        QStringLiteral("Erreur inconnue.\nUnknown error occurred (400)"),
        QStringLiteral("Erreur inconnue.\nUnknown error occurred (400)"));
    // For this code the message is the whole text, without a heading, and is not repeated with
    // details on.
    both(
        "HTTP_ERROR", "HTTP_ERROR, details",
        [] { return api(QStringLiteral("HTTP_ERROR"), QStringLiteral("HTTP 500"), 500); },
        QStringLiteral("HTTP 500"), QStringLiteral("HTTP 500"));
    // A code without a text of its own is handled the same way: the server's message stands alone.
    both(
        "another code", "another code, details",
        [] { return api(QStringLiteral("QUOTA"), QStringLiteral("Quota dépassé")); },
        QStringLiteral("Quota dépassé"), QStringLiteral("Quota dépassé"));
    // With an empty message the blank line that would precede it must be left out too.
    rows.push_back({"empty server message is never appended", true,
                    [] { return api(QStringLiteral("USER_NOT_FOUND"), QString(), 404); },
                    kUserNotFound});
    // The message equals the text's whole first line, "Patient introuvable.", and is not shown a
    // second time.
    rows.push_back({"message the text already holds is not repeated", true,
                    [] {
                        return api(QStringLiteral("PATIENT_NOT_FOUND"),
                                   QStringLiteral("Patient introuvable."), 404);
                    },
                    kPatientNotFound});
    // The same rule for another code: "Non autorisé." is the complete first line of the expected
    // text.
    rows.push_back(
        {"message holding the text's whole second line is not repeated", true,
         [] { return api(QStringLiteral("UNAUTHORIZED"), QStringLiteral("Non autorisé."), 401); },
         kUnauthorized});

    // Bad responses without a readable body: status text and code.
    const std::vector<std::pair<int, QString>> statuses = {
        {400, QStringLiteral("Requête incorrecte")},
        {401, QStringLiteral("Non autorisé")},
        {403, QStringLiteral("Accès refusé")},
        {404, QStringLiteral("Ressource introuvable")},
        {409, QStringLiteral("Conflit (données déjà existantes)")},
        {500, QStringLiteral("Erreur interne du serveur")},
        {502, QStringLiteral("Serveur temporairement indisponible")},
        {503, QStringLiteral("Une erreur s'est produite")},
        {418, QStringLiteral("Une erreur s'est produite")},
    };
    // The rows keep raw pointers into these strings, so the strings must outlive this function.
    // Reserving room first matters as well: if the vector grew, its strings would move and
    // pointers into short ones would dangle. The reservation covers a single call of cases().
    static std::vector<std::string> statusNames;
    statusNames.reserve(statuses.size());
    for (const auto& [status, text] : statuses) {
        statusNames.push_back("status " + std::to_string(status));
        // The lambda runs long after the loop has ended, so it captures the number by value,
        // through a plain variable instead of the structured binding.
        const int code = status;
        // An empty text body leaves nothing to read, so the message rests on the status alone. 503
        // and 418 share the general text "Une erreur s'est produite".
        rows.push_back({statusNames.back().c_str(), false,
                        [code] { return badResponse(code, QString()); },
                        fallback(text, QString::number(status))});
    }
    // A bad response may come without an answer; the general text is used and "null" takes the
    // place of the code.
    rows.push_back({"bad response without an answer", false,
                    [] { return http(HttpExceptionKind::BadResponse); },
                    fallback(QStringLiteral("Une erreur s'est produite"), QStringLiteral("null"))});
    // Covers the complete debug block and its order: request line, request headers, status,
    // response headers, data. Response headers are printed as lists. Vary and vary count as one
    // header, giving Vary: [Accept, Origin] under the first spelling, and the Set-Cookie value is
    // masked entirely.
    rows.push_back(
        {"bad response with details", true,
         [] {
             return http(HttpExceptionKind::BadResponse, getWithHeaders(),
                         response(503, QStringLiteral("<html>down</html>"),
                                  {{QStringLiteral("Content-Type"), QStringLiteral("text/html")},
                                   {QStringLiteral("Set-Cookie"), QStringLiteral("sid=42")},
                                   {QStringLiteral("Vary"), QStringLiteral("Accept")},
                                   {QStringLiteral("vary"), QStringLiteral("Origin")}}));
         },
         fallback(QStringLiteral("Une erreur s'est produite"), QStringLiteral("503")) +
             QStringLiteral(
                 "\n---- HTTP debug information ----\n"
                 "REQUEST: GET http://127.0.0.1:32768/api/users/u1/patients?sort=recent\n"
                 "Request headers: {Accept: application/json, Authorization: Bearer "
                 "***}\n"
                 "RESPONSE STATUS: 503\n"
                 "Response headers: {Content-Type: [text/html], Set-Cookie: [***], "
                 "Vary: [Accept, Origin]}\n"
                 "Response data: <html>down</html>\n")});
    // Map data is printed as compact JSON with the accented letter left unescaped. No response
    // lines follow, since a timeout brings no answer.
    rows.push_back(
        {"connection timeout of a post, details", true,
         [] { return http(HttpExceptionKind::ConnectionTimeout, postJson()); },
         kConnectionTimeout +
             QStringLiteral("\n---- HTTP debug information ----\n"
                            "REQUEST: POST http://127.0.0.1:32768/api/users/u1/patients\n"
                            "Request headers: {Content-Type: application/json}\n"
                            "Request data: {\"firstName\":\"Zoé\"}\n")});
    // Form fields are printed with their values, but a file only as its field name, file name and
    // size: the three bytes given here become "(3 bytes)".
    rows.push_back(
        {"multipart upload, details", true,
         [] {
             HttpRequestOptions request = plainGet();
             request.method = QStringLiteral("POST");
             FormData form;
             form.fields = {{QStringLiteral("patientId"), QStringLiteral("p1")}};
             form.files = {MultipartFile{QStringLiteral("file"), QStringLiteral("a.jpg"),
                                         QStringLiteral("image/jpeg"),
                                         QByteArray("\xFF\xD8\xFF", 3), QString()}};
             request.formData = form;
             return http(HttpExceptionKind::SendTimeout, request);
         },
         kSendTimeout + QStringLiteral("\n---- HTTP debug information ----\n"
                                       "REQUEST: POST http://127.0.0.1:32768/api/status\n"
                                       "Request data: FormData(fields: {patientId: p1}, files: "
                                       "[file: a.jpg (3 bytes)])\n")});
    rows.push_back(
        {"binary request body is only counted, details", true,
         [] {
             HttpRequestOptions request = plainGet();
             request.method = QStringLiteral("PUT");
             // The length is passed explicitly because the data contains a zero byte, where the
             // constructor would otherwise stop after two bytes. Binary data is reported by its
             // size, here <4 bytes>.
             request.data = QByteArray("\xFF\xD8\x00\x01", 4);
             return http(HttpExceptionKind::ReceiveTimeout, request);
         },
         kReceiveTimeout + QStringLiteral("\n---- HTTP debug information ----\n"
                                          "REQUEST: PUT http://127.0.0.1:32768/api/status\n"
                                          "Request data: <4 bytes>\n")});
    // The uri is left empty here, so the address has to be put together from the path and the
    // query: .../api/media/m1 plus hard=1 gives .../api/media/m1?hard=1.
    rows.push_back(
        {"address built from path and query when not sent yet, details", true,
         [] {
             HttpRequestOptions request;
             request.method = QStringLiteral("DELETE");
             request.path = QStringLiteral("http://127.0.0.1:32768/api/media/m1");
             request.queryParameters = {{QStringLiteral("hard"), QStringLiteral("1")}};
             return http(HttpExceptionKind::Cancelled, request);
         },
         kCancelled +
             QStringLiteral("\n---- HTTP debug information ----\n"
                            "REQUEST: DELETE http://127.0.0.1:32768/api/media/m1?hard=1\n")});

    // Bodies read as the server's error body or the gateway's.
    both(
        "server body", "server body, details",
        [] { return badResponse(404, serverBody("PATIENT_NOT_FOUND", "x")); }, kPatientNotFound,
        kPatientNotFound + "\n\nx");
    // A gateway body holds its message at the top level. That message is the whole text, and even
    // with details on neither the stack trace nor the debug block is added.
    both(
        "gateway body", "gateway body, details",
        [] {
            return badResponse(
                500, QVariantMap{{QStringLiteral("message"), QStringLiteral("Fichier introuvable")},
                                 {QStringLiteral("stackTrace"),
                                  QVariantList{QStringLiteral("a"), QStringLiteral("b")}}});
        },
        QStringLiteral("Fichier introuvable"), QStringLiteral("Fichier introuvable"));
    // "error" is a string here, not a map with code and message, so the server reading fails. The
    // gateway reading is tried next and finds the top-level message.
    rows.push_back({"gateway body when the server body does not read", false,
                    [] {
                        return badResponse(
                            400, QVariantMap{{QStringLiteral("error"), QStringLiteral("oops")},
                                             {QStringLiteral("message"),
                                              QStringLiteral("Erreur passerelle")}});
                    },
                    QStringLiteral("Erreur passerelle")});
    // The same unusable "error" with no top-level message: both readings fail and the status text
    // is used.
    rows.push_back({"unreadable object falls back", false,
                    [] {
                        return badResponse(
                            400, QVariantMap{{QStringLiteral("error"), QStringLiteral("oops")}});
                    },
                    fallback(QStringLiteral("Requête incorrecte"), QStringLiteral("400"))});
    // Gateway bodies are read strictly. One number in the stack trace rejects the whole body, so
    // its message "m" is not shown either.
    rows.push_back({"gateway trace with a number falls back", false,
                    [] {
                        return badResponse(
                            500, QVariantMap{{QStringLiteral("message"), QStringLiteral("m")},
                                             {QStringLiteral("stackTrace"), QVariantList{1}}});
                    },
                    fallback(QStringLiteral("Erreur interne du serveur"), QStringLiteral("500"))});
    // A server error needs both code and message. This one has no message, and the gateway reading
    // finds none at the top level, so the status decides.
    rows.push_back({"server code without message falls back to the gateway reader", false,
                    [] {
                        return badResponse(400, QVariantMap{{QStringLiteral("error"),
                                                             QVariantMap{{QStringLiteral("code"),
                                                                          QStringLiteral("X")}}}});
                    },
                    fallback(QStringLiteral("Requête incorrecte"), QStringLiteral("400"))});
    // A body that arrives as text is left alone even when it looks like JSON; the readings apply
    // to parsed maps and to bytes.
    rows.push_back({"text body is not read as JSON", false,
                    [] { return badResponse(500, QStringLiteral("{\"message\":\"m\"}")); },
                    fallback(QStringLiteral("Erreur interne du serveur"), QStringLiteral("500"))});

    // Bodies that came as bytes (downloads).
    rows.push_back({"bytes body with a server error", false,
                    [] {
                        return badResponse(
                            404,
                            QByteArray(R"({"error": {"code": "USER_NOT_FOUND", "message": "m"}})"));
                    },
                    kUserNotFound});
    // Bytes are decoded and parsed before the usual readings are tried, so the result is the same
    // as for a parsed map.
    both(
        "bytes body in UTF-8", "bytes body in UTF-8, details",
        [] {
            return badResponse(400, QStringLiteral(R"({"error":{"code":"INVALID_REQUEST",)"
                                                   R"("message":"Prénom déjà utilisé"}})")
                                        .toUtf8());
        },
        QStringLiteral("Requête invalide.\nPrénom déjà utilisé"),
        QStringLiteral("Requête invalide.\nPrénom déjà utilisé"));
    // In Latin-1 the é is the single byte 0xE9, which is not valid UTF-8 in front of the "n" of
    // "Prénom". The decoder must notice this and read the bytes as Latin-1, or the accents would
    // be lost.
    rows.push_back({"bytes body in Latin-1", false,
                    [] {
                        return badResponse(400,
                                           QStringLiteral(R"({"error":{"code":"INVALID_REQUEST",)"
                                                          R"("message":"Prénom déjà utilisé"}})")
                                               .toLatin1());
                    },
                    QStringLiteral("Requête invalide.\nPrénom déjà utilisé")});
    rows.push_back({"bytes gateway body in UTF-8", false,
                    [] {
                        return badResponse(
                            500, QStringLiteral(R"({"message":"Caméra débranchée"})").toUtf8());
                    },
                    QStringLiteral("Caméra débranchée")});
    // The fallback to Latin-1 has to work for the gateway shape as well, not just for server
    // errors.
    rows.push_back({"bytes gateway body in Latin-1", false,
                    [] {
                        return badResponse(
                            500, QStringLiteral(R"({"message":"Caméra débranchée"})").toLatin1());
                    },
                    QStringLiteral("Caméra débranchée")});
    // Bytes that do not parse give the status text. With details on they are printed decoded,
    // unlike the bytes of a request body, which are only counted.
    both(
        "bytes that are not JSON", "bytes that are not JSON, details",
        [] { return badResponse(500, QByteArray("not json at all")); },
        fallback(QStringLiteral("Erreur interne du serveur"), QStringLiteral("500")),
        fallback(QStringLiteral("Erreur interne du serveur"), QStringLiteral("500")) + "\n" +
            kPlainGetBlock +
            QStringLiteral("RESPONSE STATUS: 500\nResponse data: not json at all\n"));
    // Valid JSON, but a list instead of an object, so neither reading applies and the status text
    // for 409 is shown.
    rows.push_back(
        {"bytes holding a JSON list", false, [] { return badResponse(409, QByteArray("[1, 2]")); },
         fallback(QStringLiteral("Conflit (données déjà existantes)"), QStringLiteral("409"))});
    // The debug block uses the same decoding, so accents in a Latin-1 body stay readable there
    // too.
    rows.push_back(
        {"Latin-1 bytes in the debug block", true,
         [] { return badResponse(502, QStringLiteral("Passerelle arrêtée").toLatin1()); },
         fallback(QStringLiteral("Serveur temporairement indisponible"), QStringLiteral("502")) +
             "\n" + kPlainGetBlock +
             QStringLiteral("RESPONSE STATUS: 502\nResponse data: Passerelle arrêtée\n")});

    // Anything else: its own text, whatever the switch.
    both(
        "plain text", "plain text, details",
        [] { return std::make_exception_ptr(QStringLiteral("Erreur inconnue")); },
        QStringLiteral("Erreur inconnue"), QStringLiteral("Erreur inconnue"));
    // The text of the exception passes through unchanged, including its "Exception: " prefix.
    both(
        "another exception", "another exception, details",
        [] { return std::make_exception_ptr(FormatException("Exception: boom")); },
        QStringLiteral("Exception: boom"), QStringLiteral("Exception: boom"));
    return rows;
}

} // namespace

class TestErrorDisplayHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The locator is global to the process, so it is emptied before the notifier of this run
        // is registered.
        sl().reset();
        auto repository = std::make_shared<MemoryRepository>();
        m_settings =
            UserSettingsNotifier::create(std::make_shared<LoadUserSettingsUseCase>(repository),
                                         std::make_shared<SaveUserSettingsUseCase>(repository));
        // The locator and m_settings hold the same notifier. A setState() in a test is therefore
        // what getErrorMessage() finds when it looks up the switch.
        sl().registerSingleton<UserSettingsNotifier>(m_settings);
        // Qt Test runs initTestCase() before the data functions, so the table is ready when
        // messages_data() names its rows.
        m_cases = cases();
    }

    void messages_data()
    {
        // Only an index goes through Qt's data table; the row itself, with its std::function,
        // stays in m_cases.
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(m_cases.size()); ++i) {
            QTest::newRow(m_cases[i].name) << i;
        }
    }

    void messages()
    {
        QFETCH(int, index);
        const Case& row = m_cases.at(index);
        // Set for every row, because the notifier keeps the state left by the row before. The
        // other settings stay at their defaults.
        m_settings->setState(UserSettingsEntity{}.copyWith(row.details));
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(row.failure()), row.expected);
        // The same through the exception itself, when it is one.
        try {
            // Throws a newly built failure to reach the overload that takes a std::exception. A
            // row that throws a QString is no std::exception and ends in the empty handler, so for
            // it the first comparison is the only one.
            std::rethrow_exception(row.failure());
        } catch (const std::exception& error) {
            QCOMPARE(ErrorDisplayHelper::getErrorMessage(error), row.expected);
        } catch (...) {
        }
    }

    // Repeats the main cases with failures raised by HttpClient itself instead of built by hand,
    // so that the two sides are known to fit together: the client's exceptions must carry what the
    // helper reads.
    void failuresOfARealClient()
    {
        m_settings->setState(UserSettingsEntity{});
        testing::FakeHttpServer server;
        QVERIFY(server.listen());
        server.setAnswer(
            QStringLiteral("GET"), QStringLiteral("/camera/file/download"),
            testing::FakeHttpAnswer::bytes(
                404, QStringLiteral(R"({"message":"Fichier supprimé de la caméra"})").toUtf8()));
        server.setAnswer(
            QStringLiteral("GET"), QStringLiteral("/api/users/u1/patients"),
            testing::FakeHttpAnswer::json(
                404, serverBody(QStringLiteral("USER_NOT_FOUND"), QStringLiteral("m"))));
        server.setAnswer(QStringLiteral("GET"), QStringLiteral("/down"),
                         testing::FakeHttpAnswer::text(503, QStringLiteral("maintenance")));

        HttpClientOptions options;
        options.baseUrl = server.baseUrl();
        options.connectTimeoutMs = 2000;
        options.receiveTimeoutMs = 5000;
        HttpClient client(options);
        HttpRequestOptions download;
        // Asks for the body as bytes, as a download does, so the JSON of the 404 answer reaches
        // the helper undecoded.
        download.responseType = HttpResponseType::Bytes;
        QCOMPARE(
            QCoro::waitFor(failureText(client, QStringLiteral("/camera/file/download"), download)),
            QStringLiteral("Fichier supprimé de la caméra"));
        QCOMPARE(QCoro::waitFor(failureText(client, QStringLiteral("/api/users/u1/patients"), {})),
                 kUserNotFound);
        QCOMPARE(QCoro::waitFor(failureText(client, QStringLiteral("/down"), {})),
                 fallback(QStringLiteral("Une erreur s'est produite"), QStringLiteral("503")));

        // The first field is the details switch; the other three stay off.
        m_settings->setState(UserSettingsEntity{true, false, false, false});
        const QString detailed = QCoro::waitFor(failureText(client, QStringLiteral("/down"), {}));
        // The debug block is checked in pieces here, since header lines of a real exchange may
        // stand between them.
        QVERIFY2(
            detailed.contains(QStringLiteral("\n---- HTTP debug information ----\nREQUEST: GET ") +
                              server.baseUrl() + QStringLiteral("/down\n")),
            qPrintable(detailed));
        QVERIFY(detailed.contains(QStringLiteral("RESPONSE STATUS: 503\n")));
        QVERIFY(detailed.endsWith(QStringLiteral("Response data: maintenance\n")));

        // Nothing listens there any more.
        const QString refusedUrl = server.baseUrl() + QStringLiteral("/x");
        // The address was taken while the server was still listening. Once it is closed, the
        // connection is refused, which must give the connection error text and not the one for a
        // timeout.
        server.close();
        m_settings->setState(UserSettingsEntity{});
        QCOMPARE(QCoro::waitFor(failureText(client, refusedUrl, {})), kConnectionError);
    }

    // Uses one and the same failure twice and changes only the state in between. The second text
    // gains "\n\nnope", which would be missing if the switch were remembered from an earlier call.
    void switchIsReadAtEachCall()
    {
        const auto failure = api(QStringLiteral("UNAUTHORIZED"), QStringLiteral("nope"), 401);
        m_settings->setState(UserSettingsEntity{});
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(failure), kUnauthorized);
        m_settings->setState(UserSettingsEntity{true, false, false, false});
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(failure), kUnauthorized + "\n\nnope");
    }

    // With nothing registered in the locator the helper must still produce a message, and it then
    // behaves as if details were off.
    void withoutSettingsTheSwitchIsOff()
    {
        sl().reset();
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(http(HttpExceptionKind::ConnectionTimeout)),
                 kConnectionTimeout);
        // Puts the shared notifier back, because later tests use the same locator.
        sl().registerSingleton<UserSettingsNotifier>(m_settings);
    }

    void plainValues()
    {
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(QStringLiteral("Erreur inconnue")),
                 QStringLiteral("Erreur inconnue"));
        // A null exception_ptr must be recognised before any rethrow, as rethrowing null is
        // undefined behaviour; the text is then "null".
        QCOMPARE(ErrorDisplayHelper::getErrorMessage(std::exception_ptr()), QStringLiteral("null"));
    }

    void bodyDecoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The same accented text is encoded both ways and must decode to the same string, without
        // the caller saying which encoding was used.
        const QString accented = QStringLiteral("Zoé Müller à l'hôpital");
        QTest::newRow("utf-8") << accented.toUtf8() << accented;
        QTest::newRow("latin-1") << accented.toLatin1() << accented;
        QTest::newRow("ascii") << QByteArray("plain") << QStringLiteral("plain");
        QTest::newRow("empty") << QByteArray() << QString();
    }

    void bodyDecoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ErrorDisplayHelper::decodeBody(bytes), text);
    }

    // Covers reading, printing, comparing and writing the gateway's error body. The message is
    // required and the stack trace optional; a value of the wrong type is refused, not converted.
    void errorDetailsEntity()
    {
        const QVariantMap json{
            {QStringLiteral("message"), QStringLiteral("m")},
            {QStringLiteral("stackTrace"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}};
        const ErrorDetailsEntity entity = ErrorDetailsEntity::fromJson(json);
        QCOMPARE(entity.message, QStringLiteral("m"));
        QCOMPARE(entity.stackTrace, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(entity.toString(),
                 QStringLiteral("ErrorDetailsEntity(message: m, stackTrace: [a, b])"));
        // Writing and reading back must give an equal entity, so toJson() may lose neither field.
        QCOMPARE(ErrorDetailsEntity::fromJson(entity.toJson()), entity);

        const ErrorDetailsEntity bare =
            ErrorDetailsEntity::fromJson({{QStringLiteral("message"), QStringLiteral("m")}});
        // A missing trace stays absent instead of becoming an empty list; toString() then prints
        // it as null.
        QVERIFY(!bare.stackTrace);
        QCOMPARE(bare.toString(),
                 QStringLiteral("ErrorDetailsEntity(message: m, stackTrace: null)"));
        QVERIFY(bare != entity);
        // The stackTrace key is written even without a trace. A QVariantMap sorts its keys, which
        // fixes the order expected here.
        QCOMPARE(bare.toJson().keys(),
                 (QStringList{QStringLiteral("message"), QStringLiteral("stackTrace")}));

        // Three refusals: no message at all, a number as the message, and a plain string where the
        // trace must be a list.
        QVERIFY_THROWS_EXCEPTION(FormatException, ErrorDetailsEntity::fromJson({}));
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 ErrorDetailsEntity::fromJson({{QStringLiteral("message"), 3}}));
        QVERIFY_THROWS_EXCEPTION(
            FormatException,
            ErrorDetailsEntity::fromJson({{QStringLiteral("message"), QStringLiteral("m")},
                                          {QStringLiteral("stackTrace"), QStringLiteral("a")}}));
    }

private:
    std::shared_ptr<UserSettingsNotifier> m_settings;
    // Filled once in initTestCase() and left unchanged after that, so the indexes handed out by
    // messages_data() stay valid.
    std::vector<Case> m_cases;
};

// Runs with a QCoreApplication, which is enough here: no widgets are used, but the network tests
// need an event loop.
QTEST_GUILESS_MAIN(TestErrorDisplayHelper)
#include "tst_error_display_helper.moc"
