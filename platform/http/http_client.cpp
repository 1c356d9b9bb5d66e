/*
 * Sends HTTP requests over a shared QNetworkAccessManager and turns the outcome into an
 * HttpResponse or an HttpException. The verb methods end in request(), which copies the client's
 * settings into a Context for run(). run() merges headers, lets interceptors change the request,
 * encodes the body and awaits perform(), which drives one QNetworkReply. While the reply runs, its
 * signal handlers share a ReplyState: they move the phase, re-arm the timers and note the first
 * reason to abort. Once it has finished, perform() reads that state to choose the answer or the
 * error.
 */
#include "platform/http/http_client.h"

#include "platform/http/http_body_codec.h"
#include "platform/http/responsive_timer.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <algorithm>

namespace orvanta {

namespace {

// Leaves the deletion to the event loop. perform() can be resumed from the reply's own finished
// signal, and deleting the reply on the spot would destroy an object that is still emitting.
struct DeleteLater {
    void operator()(QObject* object) const
    {
        if (object) {
            object->deleteLater();
        }
    }
};

// The host is required too: "http:" or "https:/x" has a matching scheme but names no server, so it
// is treated as a path.
bool isAbsoluteAddress(const QString& path)
{
    const QUrl url(path);
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// An absolute path ignores the base URL, which lets a caller of a configured client reach another
// host. "h/api" with "v1" and "h/api/" with "/v1" both give "h/api/v1".
QString joinAddress(const QString& baseUrl, const QString& path)
{
    if (isAbsoluteAddress(path) || baseUrl.isEmpty()) {
        return path;
    }
    if (path.isEmpty()) {
        return baseUrl;
    }
    const bool baseSlash = baseUrl.endsWith(QLatin1Char('/'));
    const bool pathSlash = path.startsWith(QLatin1Char('/'));
    if (baseSlash && pathSlash) {
        return baseUrl + path.mid(1);
    }
    // A path that starts with "?" is a bare query and must follow the base directly: "h/api" with
    // "?q=1" gives "h/api?q=1".
    if (!baseSlash && !pathSlash && !path.startsWith(QLatin1Char('?'))) {
        return baseUrl + QLatin1Char('/') + path;
    }
    return baseUrl + path;
}

QUrl buildUrl(const HttpClientOptions& options, const HttpRequestOptions& request)
{
    QUrl url(joinAddress(options.baseUrl, request.path), QUrl::TolerantMode);
    if (request.queryParameters.isEmpty()) {
        return url;
    }
    // Values are encoded here: QUrlQuery would leave "+" as it is, which servers read as a blank.
    QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    // A query already in the path stays in front: "/a?x=1" with the parameter y=2 ends as x=1&y=2.
    for (const auto& [key, value] : request.queryParameters) {
        if (!query.isEmpty()) {
            query += '&';
        }
        // "a+b" is sent as a%2Bb. Names are encoded as well, so an "&" or "=" in one cannot split
        // the pair.
        query += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// The request's own headers replace client headers of the same name, whatever their case. Repeated
// names within the request's own list all stay; perform() joins them later.
HttpHeaders mergeHeaders(const HttpHeaders& base, const HttpHeaders& own)
{
    HttpHeaders merged;
    for (const auto& header : base) {
        bool overridden = false;
        for (const auto& mine : own) {
            if (mine.first.compare(header.first, Qt::CaseInsensitive) == 0) {
                overridden = true;
                break;
            }
        }
        if (!overridden) {
            merged.append(header);
        }
    }
    merged.append(own);
    return merged;
}

bool hasHeader(const HttpHeaders& headers, const QString& name)
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Tells an answer with an error status from a failure of the transport. Qt maps HTTP error
// statuses to codes in the content range (201 to 299), the server range (401 to 499) or
// ProtocolInvalidOperationError. For these the answer was received and has to be judged by its
// status.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    return error == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           error == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

HttpExceptionKind kindOfNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
        return HttpExceptionKind::ConnectionError;
    // A handshake that fails without a refused certificate counts as a connection error; perform()
    // tests for the refused one before it asks this function.
    case QNetworkReply::SslHandshakeFailedError:
        return HttpExceptionKind::ConnectionError;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return HttpExceptionKind::ReceiveTimeout;
    default:
        break;
    }
    return HttpExceptionKind::Unknown;
}

QString describeSslErrors(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& error : errors) {
        texts.append(error.errorString());
    }
    return texts.join(QStringLiteral("; "));
}

// How much of an answer the network may hold for this thread before it stops reading.
constexpr qint64 kReadAheadBytes = qint64(1) << 20;

// QNetworkAccessManager's number of HTTP/1 connections to one peer.
constexpr int kConnectionsPerPeer = 6;

// What the watchers of one reply learn while it runs.
struct ReplyState {
    // The phase moves forward only. Sending is skipped for a request without body bytes, and Done
    // makes the handlers ignore whatever still arrives.
    enum class Phase { Connecting, Sending, Receiving, Done };
    Phase phase = Phase::Connecting;
    bool hasBody = false;
    // Set once, by whichever handler first decides to abort; the others see it and return, so the
    // first cause is the one reported.
    std::optional<HttpExceptionKind> abortKind;
    // Kind and length of the limit that arm() set last. The time-out handler turns the kind into
    // abortKind, and the length appears in the message.
    HttpExceptionKind timerKind = HttpExceptionKind::ConnectionTimeout;
    int timerMs = 0;
    QString cancelReason;
    QString refusedCertificate;
    // Tells the overall deadline from a pause limit, since both use the same time-out kinds but
    // quote different lengths.
    bool deadlinePassed = false;
    bool tooLarge = false;
    // The answer's body, read as it arrives so that its size is known at every step.
    QByteArray body;
};

// The overall deadline of a request: its own, the client's, or the sum of the time-outs that
// apply to it; 0 for none.
int deadlineFor(const HttpClientOptions& options, const HttpRequestOptions& request, bool hasBody)
{
    // The request's value replaces the client's even when it is 0; a value of 0 or less then leads
    // to the sum below.
    const int explicitMs = request.deadlineMs.value_or(options.deadlineMs);
    if (explicitMs > 0) {
        return explicitMs;
    }
    const int receiveMs = request.receiveTimeoutMs.value_or(options.receiveTimeoutMs);
    // If one of the steps may take forever, a sum of the rest would cut it short, so there is no
    // overall deadline.
    if (options.connectTimeoutMs <= 0 || receiveMs <= 0 ||
        (hasBody && options.sendTimeoutMs <= 0)) {
        return 0;
    }
    // With 10000 ms for each step, a request with a body gets 30000 ms and one without gets 20000
    // ms.
    return options.connectTimeoutMs + (hasBody ? options.sendTimeoutMs : 0) + receiveMs;
}

// Shared by the check during the transfer and the one after it. The kind is Unknown, so the mark
// set below is what lets a caller recognise this case.
HttpException answerTooLarge(const HttpRequestOptions& request, const QString& address,
                             qint64 maxBytes)
{
    HttpException error(HttpExceptionKind::Unknown, request, std::nullopt,
                        QStringLiteral("The answer from ") + address +
                            QStringLiteral(" is larger than ") + QString::number(maxBytes) +
                            QStringLiteral(" bytes, the most this request accepts; it was not "
                                           "read further."),
                        QStringLiteral("La réponse du serveur dépasse la taille admise pour "
                                       "cette requête (") +
                            QString::number(maxBytes) + QStringLiteral(" octets)."));
    error.markAnswerTooLarge();
    return error;
}

// The kind of time-out for a deadline that passes in this phase.
HttpExceptionKind deadlineKind(ReplyState::Phase phase)
{
    switch (phase) {
    case ReplyState::Phase::Connecting:
        return HttpExceptionKind::ConnectionTimeout;
    case ReplyState::Phase::Sending:
        return HttpExceptionKind::SendTimeout;
    default:
        return HttpExceptionKind::ReceiveTimeout;
    }
}

} // namespace

// The functions are static and work from a Context, not from the client, so a running request does
// not depend on the HttpClient object staying alive.
struct HttpClient::Private {
    // A snapshot taken when request() is called: options, interceptors and certificate check
    // changed later apply to later requests. The manager and the in-flight counts are shared by
    // all requests of the client.
    struct Context {
        HttpClientOptions options;
        std::vector<std::shared_ptr<HttpInterceptor>> interceptors;
        CertificateCheck certificateCheck;
        std::shared_ptr<QNetworkAccessManager> manager;
        std::shared_ptr<QHash<QString, int>> requestsInFlight;
    };

    static QCoro::Task<HttpResponse> run(Context context, HttpRequestOptions request);
    // Takes context and request by reference. This holds because run() awaits it at once and keeps
    // both in its own coroutine frame until it ends.
    static QCoro::Task<HttpResponse>
    perform(const Context& context, const HttpRequestOptions& request, EncodedHttpBody body);
    static HttpException toHttpException(std::exception_ptr failure,
                                         const HttpRequestOptions& request);
    static void notifyError(const Context& context, const HttpException& error);
};

HttpClient::HttpClient(HttpClientOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // The manager gets no parent, as the shared pointer owns it and the contexts of running
    // requests may hold it longer than the client lives.
    auto* manager = new QNetworkAccessManager();
    manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // Redirects are not followed. A 302 comes back as an ordinary answer, which the default status
    // check then rejects as a BadResponse.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_sharedManager = std::shared_ptr<QNetworkAccessManager>(manager, DeleteLater{});
    m_manager = manager;
    m_requestsInFlight = std::make_shared<QHash<QString, int>>();
}

// Requests still running go on after this: each one's Context holds the manager and the counts.
HttpClient::~HttpClient() = default;

void HttpClient::addInterceptor(std::shared_ptr<HttpInterceptor> interceptor)
{
    // run() calls the interceptors without testing the pointers, so a null one must not get into
    // the list.
    if (interceptor) {
        m_interceptors.push_back(std::move(interceptor));
    }
}

// The check is consulted only when Qt reports TLS errors; a certificate without errors never
// reaches it. With no check set, such errors refuse the connection.
void HttpClient::setCertificateCheck(CertificateCheck check)
{
    m_certificateCheck = std::move(check);
}

QCoro::Task<HttpResponse> HttpClient::request(HttpRequestOptions request)
{
    // The copies are made here, before the coroutine starts, and moved into its frame.
    Private::Context context{m_options, m_interceptors, m_certificateCheck, m_sharedManager,
                             m_requestsInFlight};
    return Private::run(std::move(context), std::move(request));
}

namespace {
// Overwrites any method and path already present in the options; everything else passes through
// unchanged.
HttpRequestOptions withMethod(QString method, QString path, HttpRequestOptions request)
{
    request.method = std::move(method);
    request.path = std::move(path);
    return request;
}
} // namespace

QCoro::Task<HttpResponse> HttpClient::get(QString path, HttpRequestOptions request)
{
    return this->request(withMethod(QStringLiteral("GET"), std::move(path), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::post(QString path, HttpRequestOptions request)
{
    return this->request(withMethod(QStringLiteral("POST"), std::move(path), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::put(QString path, HttpRequestOptions request)
{
    return this->request(withMethod(QStringLiteral("PUT"), std::move(path), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::patch(QString path, HttpRequestOptions request)
{
    return this->request(withMethod(QStringLiteral("PATCH"), std::move(path), std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::deleteRequest(QString path, HttpRequestOptions request)
{
    return this->request(withMethod(QStringLiteral("DELETE"), std::move(path), std::move(request)));
}

// Prepares, sends and reports one request. The try block covers the interceptors' onRequest, the
// encoding and the transfer, so a failure in any of them takes the same way out: converted, shown
// to the interceptors, thrown.
QCoro::Task<HttpResponse> HttpClient::Private::run(Context context, HttpRequestOptions request)
{
    std::exception_ptr failure;
    HttpResponse response;
    try {
        request.method = request.method.trimmed().toUpper();
        if (request.method.isEmpty()) {
            request.method = QStringLiteral("GET");
        }
        // Headers and address are completed before the interceptors run, so that they see the
        // request as it would be sent.
        request.headers = mergeHeaders(context.options.headers, request.headers);
        request.uri = buildUrl(context.options, request);
        for (const auto& interceptor : context.interceptors) {
            interceptor->onRequest(request);
        }
        // Built again because an interceptor may have changed the path or the query parameters. A
        // change made directly to uri is lost here.
        request.uri = buildUrl(context.options, request);

        // Tested after the interceptors, so a token cancelled while they ran still stops the
        // request before any network use.
        if (request.cancelToken && request.cancelToken->isCancelled()) {
            throw HttpException(HttpExceptionKind::Cancelled, request, std::nullopt,
                                QStringLiteral("The request was cancelled before it was sent."),
                                request.cancelToken->reason());
        }
        const QString scheme = request.uri.scheme().toLower();
        // Catches, among others, a relative path used without a base URL: "/v1/x" alone has
        // neither scheme nor host.
        if (!request.uri.isValid() || request.uri.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            throw HttpException(HttpExceptionKind::Unknown, request, std::nullopt,
                                QStringLiteral("Not a valid HTTP address: \"") +
                                    requestAddressText(request) + QStringLiteral("\"."));
        }
        EncodedHttpBody body = encodeHttpBody(request);
        if (request.formData) {
            // The multipart type must carry the boundary of this body.
            request.headers.removeIf([](const QPair<QString, QString>& header) {
                return header.first.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) ==
                       0;
            });
        }
        // A content type given by the caller wins over the derived one, for instance for JSON
        // passed as ready-made text.
        if (body.present && !body.contentType.isEmpty() &&
            !hasHeader(request.headers, QStringLiteral("Content-Type"))) {
            request.headers.append({QStringLiteral("content-type"), body.contentType});
        }
        response = co_await perform(context, request, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HttpException error = toHttpException(failure, request);
        notifyError(context, error);
        throw error;
    }
    // Outside the try block: an exception from onResponse reaches the caller as it is, without a
    // call to onError.
    for (const auto& interceptor : context.interceptors) {
        interceptor->onResponse(response);
    }
    co_return response;
}

// Starts the reply, connects the handlers that watch it, waits for its end and then sorts the
// result. The handlers never throw the request's error themselves; they record it in the
// ReplyState and abort, and the code after the await throws.
QCoro::Task<HttpResponse> HttpClient::Private::perform(const Context& context,
                                                       const HttpRequestOptions& request,
                                                       EncodedHttpBody body)
{
    QNetworkRequest networkRequest(request.uri);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // The count of connections per peer further down is that of HTTP/1, where a connection carries
    // one request at a time.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Header values with the same name travel as one list.
    QList<QPair<QByteArray, QByteArray>> rawHeaders;
    for (const auto& [name, value] : request.headers) {
        const QByteArray key = name.toUtf8();
        bool merged = false;
        for (auto& existing : rawHeaders) {
            // setRawHeader replaces an earlier value of the same name, so two Accept entries "a"
            // and "b" are first joined to "a, b".
            if (existing.first.compare(key, Qt::CaseInsensitive) == 0) {
                existing.second += ", " + value.toUtf8();
                merged = true;
                break;
            }
        }
        if (!merged) {
            rawHeaders.append({key, value.toUtf8()});
        }
    }
    for (const auto& [key, value] : rawHeaders) {
        networkRequest.setRawHeader(key, value);
    }
    if (!context.options.trustSystemCaCertificates) {
        // Setting the list also turns off the loading of the system's roots on demand.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // Only the given certificates count as roots here; with an empty list no server
        // certificate can be traced to a root.
        ssl.setCaCertificates(context.options.caCertificates);
        networkRequest.setSslConfiguration(ssl);
    } else if (!context.options.caCertificates.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        // setCaCertificates replaces the whole list, so the system's roots have to be put in again
        // beside the extra ones.
        ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              context.options.caCertificates);
        networkRequest.setSslConfiguration(ssl);
    }

    QNetworkReply* rawReply = nullptr;
    const QByteArray verb = request.method.toLatin1();
    // A body that is present but empty counts as none, for the choice of call and for the send
    // time-out alike.
    const bool sendsBytes = body.present && !body.bytes.isEmpty();
    if (verb == "GET" && !sendsBytes) {
        rawReply = context.manager->get(networkRequest);
    } else if (verb == "HEAD" && !sendsBytes) {
        rawReply = context.manager->head(networkRequest);
    } else if (sendsBytes) {
        // Also the way for a GET or HEAD that has body bytes, since the two calls above pass none.
        rawReply = context.manager->sendCustomRequest(networkRequest, verb, body.bytes);
    } else {
        // Without an upload device, even an empty one, the manager reports the request as sent
        // once its head is out, which is what ends the connect time-out.
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, 0);
        rawReply = context.manager->sendCustomRequest(networkRequest, verb);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(rawReply);

    // Shared with the handlers by value: the reply is deleted later than this coroutine ends, and
    // a handler called in between still finds valid state.
    auto state = std::make_shared<ReplyState>();
    state->hasBody = sendsBytes;
    const int connectMs = context.options.connectTimeoutMs;
    const int sendMs = context.options.sendTimeoutMs;
    const int receiveMs = request.receiveTimeoutMs.value_or(context.options.receiveTimeoutMs);
    const int deadlineMs = deadlineFor(context.options, request, state->hasBody);
    const qint64 maxBytes = request.maxResponseBytes.value_or(context.options.maxResponseBytes);

    // Both clocks count only the time this thread could have seen the peer's progress.
    auto* timer = new ResponsiveTimer(rawReply);
    // One timer serves all pause limits. Arming it starts the count anew and sets what its expiry
    // means; a limit of 0 or less switches it off for that phase.
    auto arm = [state, timer](int ms, HttpExceptionKind kind) {
        state->timerKind = kind;
        state->timerMs = ms;
        if (ms > 0) {
            timer->start(ms);
        } else {
            timer->stop();
        }
    };
    QObject::connect(timer, &ResponsiveTimer::timeout, rawReply, [state, rawReply, timer]() {
        if (state->phase == ReplyState::Phase::Done || state->abortKind) {
            return;
        }
        // What the network already reported, but this thread has not yet heard of, comes first:
        // it may be the progress that re-arms the limit or ends the request.
        QCoreApplication::sendPostedEvents(rawReply, QEvent::MetaCall);
        // Delivering the pending events may have changed everything: an active timer means
        // progress re-armed it, and a finished reply needs no abort.
        if (timer->isActive() || rawReply->isFinished() ||
            state->phase == ReplyState::Phase::Done || state->abortKind) {
            return;
        }
        // The cause must be recorded before abort(), which can emit finished at once and so lead
        // to the code that reads it.
        state->abortKind = state->timerKind;
        rawReply->abort();
    });
    // Each pause limit above is re-armed by every byte; this one is not.
    auto* deadline = new ResponsiveTimer(rawReply);
    QObject::connect(deadline, &ResponsiveTimer::timeout, rawReply, [state, rawReply]() {
        if (state->phase == ReplyState::Phase::Done || state->abortKind) {
            return;
        }
        state->deadlinePassed = true;
        // The phase gives the kind: a deadline that passes while the body is going out is reported
        // as a send time-out.
        state->abortKind = deadlineKind(state->phase);
        rawReply->abort();
    });
    // Starts the connect limit and the overall deadline together, so that waiting for a free
    // connection counts against neither.
    auto startClocks = [arm, deadline, connectMs, deadlineMs]() {
        arm(connectMs, HttpExceptionKind::ConnectionTimeout);
        if (deadlineMs > 0) {
            deadline->start(deadlineMs);
        }
    };
    auto refuseTooLarge = [state, rawReply]() {
        if (state->phase == ReplyState::Phase::Done || state->abortKind) {
            return;
        }
        state->tooLarge = true;
        // From here until the queued abort runs, the set kind makes the body handler drop further
        // data.
        state->abortKind = HttpExceptionKind::Unknown;
        // After the reply's own signal has run its course: aborting inside it reports the
        // reply's error twice.
        QMetaObject::invokeMethod(
            rawReply,
            [rawReply]() {
                // The reply may have ended by itself before this queued call is delivered.
                if (!rawReply->isFinished()) {
                    rawReply->abort();
                }
            },
            Qt::QueuedConnection);
    };
    // Runs again for every piece that arrives, so the receive time-out limits the pause between
    // pieces, not the length of the whole transfer.
    auto startReceiving = [state, arm, receiveMs]() {
        if (state->phase == ReplyState::Phase::Done) {
            return;
        }
        state->phase = ReplyState::Phase::Receiving;
        arm(receiveMs, HttpExceptionKind::ReceiveTimeout);
    };
    auto connected = [state, arm, sendMs, startReceiving]() {
        // Several signals lead here and their order varies; only the first one changes the phase,
        // and the later ones must not bring Receiving back to Sending.
        if (state->phase != ReplyState::Phase::Connecting) {
            return;
        }
        if (state->hasBody) {
            state->phase = ReplyState::Phase::Sending;
            arm(sendMs, HttpExceptionKind::SendTimeout);
        } else {
            startReceiving();
        }
    };

    // The earliest sign of a connection for HTTPS. Plain HTTP has no such signal and relies on the
    // ones below.
    QObject::connect(rawReply, &QNetworkReply::encrypted, rawReply, connected);
    QObject::connect(rawReply, &QNetworkReply::uploadProgress, rawReply,
                     [state, arm, sendMs, connected, startReceiving](qint64 sent, qint64 total) {
                         // A report of no bytes sent proves nothing about the connection, so it
                         // must not end the connect time-out.
                         if (sent <= 0) {
                             return;
                         }
                         connected();
                         if (state->phase != ReplyState::Phase::Sending) {
                             return;
                         }
                         // For a body of 1000 bytes, a report of 400 re-arms the send limit and
                         // one of 1000 starts the wait for the answer. With an unknown total the
                         // phase stays Sending until the answer begins.
                         if (total > 0 && sent >= total) {
                             startReceiving();
                         } else {
                             arm(sendMs, HttpExceptionKind::SendTimeout);
                         }
                     });
    // Announced once the head is out, before the body: only a sign that the connection is up.
    QObject::connect(rawReply, &QNetworkReply::requestSent, rawReply, connected);
    // A server may answer before the upload is complete. connected() covers the case in which this
    // is the first sign of life, and startReceiving() then leaves Sending behind.
    auto received = [state, connected, startReceiving]() {
        connected();
        startReceiving();
    };
    QObject::connect(rawReply, &QNetworkReply::metaDataChanged, rawReply, received);
    QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply, received);
    // A limit of 0 or less means none. With a limit of 1000 bytes the buffer holds 1001, one more
    // than allowed, so an excess can show; large limits are capped at kReadAheadBytes.
    if (maxBytes > 0) {
        // The network reads ahead of this thread by at most this much, so that an answer over
        // the limit stops being read soon after it is refused.
        rawReply->setReadBufferSize(std::min<qint64>(maxBytes + 1, kReadAheadBytes));
        QObject::connect(
            rawReply, &QNetworkReply::metaDataChanged, rawReply,
            [rawReply, maxBytes, refuseTooLarge]() {
                bool known = false;
                const qint64 announced =
                    rawReply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
                // Refuses by the announced length before the body is read. An answer without a
                // readable Content-Length is caught by the count in the next handler.
                if (known && announced > maxBytes) {
                    refuseTooLarge();
                }
            });
    }
    // Connected after the received handler for the same signal, and Qt calls handlers in the order
    // of connection, so the limit is re-armed before the data is taken.
    QObject::connect(rawReply, &QNetworkReply::readyRead, rawReply,
                     [state, rawReply, maxBytes, refuseTooLarge]() {
                         if (state->abortKind) {
                             return;
                         }
                         state->body += rawReply->readAll();
                         if (maxBytes > 0 && state->body.size() > maxBytes) {
                             // Frees what was collected; the error for a too large answer carries
                             // no body.
                             state->body.clear();
                             refuseTooLarge();
                         }
                     });
    QObject::connect(rawReply, &QNetworkReply::sslErrors, rawReply,
                     [state, rawReply, check = context.certificateCheck,
                      host = request.uri.host()](const QList<QSslError>& errors) {
                         QSslCertificate peer = rawReply->sslConfiguration().peerCertificate();
                         // The configuration may not hold the peer's certificate at this point;
                         // the first error that names one then supplies it.
                         if (peer.isNull()) {
                             for (const QSslError& error : errors) {
                                 if (!error.certificate().isNull()) {
                                     peer = error.certificate();
                                     break;
                                 }
                             }
                         }
                         bool accepted = false;
                         if (check) {
                             try {
                                 // The check is foreign code called from a signal handler, and an
                                 // exception must not pass through Qt's event delivery. A check
                                 // that throws therefore counts as a refusal.
                                 accepted = check(peer, host, errors);
                             } catch (...) {
                                 accepted = false;
                             }
                         }
                         if (accepted) {
                             // Accepts exactly the errors the check was shown. Without this call
                             // Qt ends the handshake, and the text kept below turns that into a
                             // BadCertificate error.
                             rawReply->ignoreSslErrors(errors);
                         } else {
                             state->refusedCertificate = describeSslErrors(errors);
                         }
                     });
    if (request.cancelToken) {
        // The reply is the connection's context object, so a token that outlives this request no
        // longer calls the handler once the reply is deleted.
        QObject::connect(request.cancelToken.get(), &CancelToken::cancelled, rawReply,
                         [state, rawReply](const QString& reason) {
                             if (state->phase == ReplyState::Phase::Done || state->abortKind) {
                                 return;
                             }
                             state->abortKind = HttpExceptionKind::Cancelled;
                             state->cancelReason = reason;
                             rawReply->abort();
                         });
    }
    // The connect time-out runs from the start when the request gets a connection at once, and
    // from the start of its connection attempt when it waits behind others to the same peer.
    const QString peerKey = request.uri.scheme().toLower() + QStringLiteral("://") +
                            request.uri.host().toLower() + QLatin1Char(':') +
                            QString::number(request.uri.port(-1));
    const std::shared_ptr<QHash<QString, int>> inFlight = context.requestsInFlight;
    // Read before this request is counted: with six in flight the seventh sees 6 and waits, while
    // the sixth saw 5 and started its clocks at once.
    const bool waitsForItsTurn = inFlight->value(peerKey) >= kConnectionsPerPeer;
    (*inFlight)[peerKey] += 1;
    if (waitsForItsTurn) {
        // The signal can come more than once for one reply, and a second start would grant the
        // connection extra time.
        auto started = std::make_shared<bool>(false);
        QObject::connect(rawReply, &QNetworkReply::socketStartedConnecting, rawReply,
                         [state, started, startClocks]() {
                             if (state->phase == ReplyState::Phase::Connecting && !*started) {
                                 *started = true;
                                 startClocks();
                             }
                         });
    } else {
        startClocks();
    }

    // The coroutine is suspended here while the handlers above do their work; an abort by any of
    // them ends the wait too.
    co_await qCoro(rawReply).waitForFinished();
    timer->stop();
    deadline->stop();
    state->phase = ReplyState::Phase::Done;
    // Done before any of the throws below, so that a failed request frees its place as well.
    // Removing the entry at zero keeps the table from growing with every peer ever contacted.
    if (--(*inFlight)[peerKey] <= 0) {
        inFlight->remove(peerKey);
    }

    const QString address = requestAddressText(request);
    // The order of these tests matters. A refused size has the kind Unknown, which the switch
    // below would report as a late answer, and a passed deadline must quote deadlineMs instead of
    // the last pause limit.
    if (state->tooLarge) {
        throw answerTooLarge(request, address, maxBytes);
    }
    if (state->deadlinePassed) {
        throw HttpException(*state->abortKind, request, std::nullopt,
                            QStringLiteral("The request to ") + address +
                                QStringLiteral(" did not complete within ") +
                                QString::number(deadlineMs) +
                                QStringLiteral(" ms and was aborted."));
    }
    // Comes before the reply's own error, since an aborted reply reports only that the operation
    // was cancelled and not why.
    if (state->abortKind) {
        const HttpExceptionKind kind = *state->abortKind;
        const QString ms = QString::number(state->timerMs);
        switch (kind) {
        case HttpExceptionKind::Cancelled:
            throw HttpException(kind, request, std::nullopt,
                                QStringLiteral("The request to ") + address +
                                    QStringLiteral(" was cancelled."),
                                state->cancelReason);
        case HttpExceptionKind::ConnectionTimeout:
            throw HttpException(kind, request, std::nullopt,
                                QStringLiteral("The connection to ") + address +
                                    QStringLiteral(" took longer than ") + ms +
                                    QStringLiteral(" ms and was aborted."));
        case HttpExceptionKind::SendTimeout:
            throw HttpException(kind, request, std::nullopt,
                                QStringLiteral("Sending the request to ") + address +
                                    QStringLiteral(" stalled for longer than ") + ms +
                                    QStringLiteral(" ms and was aborted."));
        default:
            throw HttpException(kind, request, std::nullopt,
                                QStringLiteral("The answer from ") + address +
                                    QStringLiteral(" did not arrive within ") + ms +
                                    QStringLiteral(" ms and the request was aborted."));
        }
    }

    const QNetworkReply::NetworkError networkError = rawReply->error();
    const QVariant statusAttribute = rawReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Having a status is not enough: when the connection breaks in the middle of the body, the
    // status is known but the error is one of the transport, and the partial answer must not pass
    // for a whole one.
    if (statusAttribute.isValid() && isHttpLevelError(networkError)) {
        HttpResponse response;
        response.statusCode = statusAttribute.toInt();
        response.statusMessage = QString::fromLatin1(
            rawReply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        for (const auto& [name, value] : rawReply->rawHeaderPairs()) {
            response.headers.append({QString::fromLatin1(name), QString::fromUtf8(value)});
        }
        // Moved, not copied: a large answer is not written to fresh memory a second time.
        response.rawBody = std::move(state->body);
        // Takes what arrived after the last readyRead was handled; the limit is tested again
        // because these bytes have not been counted yet.
        response.rawBody += rawReply->readAll();
        if (maxBytes > 0 && response.rawBody.size() > maxBytes) {
            throw answerTooLarge(request, address, maxBytes);
        }
        response.request = request;
        bool decoded = true;
        // Decoded before the status is judged, so that the error for a rejected status carries the
        // server's decoded answer.
        response.data =
            decodeHttpBody(response.rawBody, response.header(QStringLiteral("Content-Type")),
                           request.responseType, &decoded);
        const bool accepted = context.options.validateStatus
                                  ? context.options.validateStatus(response.statusCode)
                                  : (response.statusCode >= 200 && response.statusCode <= 299);
        if (!accepted) {
            QString message = QStringLiteral("The request to ") + address +
                              QStringLiteral(" failed with status ") +
                              QString::number(response.statusCode);
            if (!response.statusMessage.isEmpty()) {
                message += QStringLiteral(" (") + response.statusMessage + QStringLiteral(")");
            }
            message += QLatin1Char('.');
            throw HttpException(HttpExceptionKind::BadResponse, request, response, message);
        }
        // Tested after the status on purpose: a 500 with an HTML page is reported by its status,
        // not as broken JSON. The response goes along with its body as text.
        if (!decoded) {
            throw HttpException(HttpExceptionKind::Unknown, request, response,
                                QStringLiteral("The answer from ") + address +
                                    QStringLiteral(" is not valid JSON."));
        }
        co_return response;
    }

    const QString errorText = rawReply->errorString();
    // Tested before the general mapping, which would turn the failed handshake into a plain
    // connection error.
    if (!state->refusedCertificate.isEmpty()) {
        throw HttpException(HttpExceptionKind::BadCertificate, request, std::nullopt,
                            QStringLiteral("The certificate of ") + request.uri.host() +
                                QStringLiteral(" was refused: ") + state->refusedCertificate,
                            errorText);
    }
    const HttpExceptionKind kind = kindOfNetworkError(networkError);
    if (kind == HttpExceptionKind::ConnectionError) {
        throw HttpException(
            kind, request, std::nullopt,
            QStringLiteral("The connection to ") + address + QStringLiteral(" failed."), errorText);
    }
    throw HttpException(kind, request, std::nullopt,
                        QStringLiteral("The request to ") + address + QStringLiteral(" failed."),
                        errorText);
}

// Rethrows the stored exception to find its type. An HttpException passes unchanged; anything else
// is wrapped as Unknown, with the original kept inside so that a caller can still get at it.
HttpException HttpClient::Private::toHttpException(std::exception_ptr failure,
                                                   const HttpRequestOptions& request)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpException& error) {
        return error;
    } catch (const std::exception& error) {
        return HttpException(HttpExceptionKind::Unknown, request, std::nullopt,
                             QStringLiteral("The request to ") + requestAddressText(request) +
                                 QStringLiteral(" failed."),
                             QString::fromStdString(error.what()), failure);
    } catch (...) {
        return HttpException(HttpExceptionKind::Unknown, request, std::nullopt,
                             QStringLiteral("The request to ") + requestAddressText(request) +
                                 QStringLiteral(" failed."),
                             QString(), failure);
    }
}

void HttpClient::Private::notifyError(const Context& context, const HttpException& error)
{
    for (const auto& interceptor : context.interceptors) {
        // Each interceptor gets its own try block: one that fails is logged, the next ones are
        // still told, and the caller receives the request's error, not the interceptor's.
        try {
            interceptor->onError(error);
        } catch (const std::exception& failure) {
            qWarning("HTTP error interceptor failed: %s", failure.what());
        } catch (...) {
            qWarning("HTTP error interceptor failed");
        }
    }
}

} // namespace orvanta
