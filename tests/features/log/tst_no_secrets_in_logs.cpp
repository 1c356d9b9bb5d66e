// Signs in, makes requests fail and logs errors through the application's own registrations,
// then reads every log file and every cloud log document: no password and no token may appear.
#include "platform/async/wait_for.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/http/http_client.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/login_use_case.h"
#include "src/features/log/data/repositories/log_repository_impl.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "testing/cloud/cloud_test_environment.h"
#include "testing/http/fake_http_server.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// The failed sign-in sends this value with an "x" added, so a log line holding either password
// contains this text and one search finds both.
const QString kPassword = QStringLiteral("Tr3s-S3cret!pass");

// Joins the content of the files lying directly in the log folder; without its Subdirectories flag
// QDirIterator does not go into subfolders. The order of the files does not matter, since the
// checks look for substrings.
QByteArray allLogText()
{
    const QString folder = orvanta::waitFor(LogRepositoryImpl::getLogDirectoryPath());
    QByteArray text;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            text += file.readAll();
        }
    }
    return text;
}
} // namespace

class TestNoSecretsInLogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void neitherPasswordNorTokensReachTheLogs()
    {
        CloudTestEnvironment environment;
        environment.cloud().addAccount(
            {QStringLiteral("anne@cabinet.test"), kPassword, QStringLiteral("uid-anne"), false});
        orvanta::waitFor(init());

        // A failed sign-in, then the real one.
        try {
            orvanta::waitFor(sl().get<LoginUseCase>()->execute(QStringLiteral("anne@cabinet.test"),
                                                               kPassword + QStringLiteral("x")));
        } catch (...) {
        }
        orvanta::waitFor(
            sl().get<LoginUseCase>()->execute(QStringLiteral("anne@cabinet.test"), kPassword));
        const std::optional<QString> idToken =
            orvanta::waitFor(CloudAuth::instance()->getIdToken(false));
        // A failed QVERIFY returns from the test, which keeps the later dereference of idToken
        // valid. The token must not be empty either, or the Authorization header would carry
        // nothing that could leak.
        QVERIFY(idToken.has_value() && !idToken->isEmpty());

        // A request carrying the token fails on a server and is logged by the interceptor,
        // then by the caller as an error (which also goes to the cloud log).
        FakeHttpServer server;
        QVERIFY(server.listen());
        server.setDefaultAnswer(FakeHttpAnswer::json(
            500, QVariantMap{{QStringLiteral("error"), QStringLiteral("boom")}}));
        auto client = sl().get<HttpClient>();
        HttpRequestOptions request;
        request.path = server.baseUrl() + QStringLiteral("/api/status");
        request.headers.append(
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *idToken});
        request.data = QVariantMap{{QStringLiteral("firstName"), QStringLiteral("Marie")}};
        request.method = QStringLiteral("POST");
        try {
            orvanta::waitFor(client->request(request));
            QFAIL("the request succeeded");
        } catch (...) {
            // std::current_exception() gives the request's failure only while the handler runs, so
            // the error is logged inside the catch block.
            sl().get<ILogRepository>()->logError(QStringLiteral("Request failed"),
                                                 std::current_exception());
        }
        // Waits, with the event loop running, until the logged error has become a document.
        // Without this the document loop below could run over an empty list and pass without
        // having compared anything.
        QTRY_VERIFY(!environment.cloud().documents(QStringLiteral("logs")).isEmpty());

        const QByteArray logs = allLogText();
        // Shows that the failed request did reach the files, so that finding no secret in them is
        // not merely the result of an empty log.
        QVERIFY(logs.contains("--- HTTP ERROR ---"));
        if (qEnvironmentVariableIsSet("SHOW_LOGS")) {
            qInfo().noquote() << QString::fromUtf8(logs);
        }
        const QStringList refreshTokens = environment.cloud().issuedRefreshTokens();
        // Collected after the sign-ins and the request, so that tokens issued along the way are
        // searched for as well.
        QStringList secrets = environment.cloud().issuedIdTokens() + refreshTokens;
        secrets.append(kPassword);
        for (const QString& secret : secrets) {
            // The failure message shows at most the first 12 characters of the secret.
            QVERIFY2(!logs.contains(secret.toUtf8()),
                     qPrintable(QStringLiteral("in a log file: ") + secret.left(12)));
            for (const FakeCloudDocument& document : environment.cloud().documents()) {
                // The whole field map is turned into JSON so that nested values are searched too.
                // The password has no quote, backslash or control character, so JSON would hold it
                // unchanged.
                const QByteArray json = QJsonDocument::fromVariant(document.fields).toJson();
                QVERIFY2(!json.contains(secret.toUtf8()), "in a cloud log document");
            }
        }
    }
};

QTEST_MAIN(TestNoSecretsInLogs)
#include "tst_no_secrets_in_logs.moc"
