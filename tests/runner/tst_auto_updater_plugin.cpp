/*
 * Exercises AutoUpdaterPlugin end to end: a scripted local HTTP server supplies the feed, a check
 * runs directly or through the method channel, and the result is read from the returned outcome,
 * the visible windows and the addresses handed to the browser. A typical test sets the server's
 * answer, calls setFeedUrl() with server.url(), waits for the check and then looks up top-level
 * widgets by object name. The tests share process-wide state, namely the application version, the
 * channel handler, the URL handlers and the open windows, so init() and cleanup() reset it around
 * each test. The start-up test additionally writes the user configuration and registers a
 * preference store before it builds the service.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "linux/runner/auto_updater/auto_updater_plugin.h"
#include "linux/runner/auto_updater/update_windows.h"
#include "platform/async/wait_for.h"
#include "platform/storage/app_config.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"

#include <QApplication>
#include <QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace orvanta;

namespace {
const QString kChannel = QStringLiteral("orvanta/auto_updater");
// Name and build number joined by "+". A feed with build 37 and name 1.4.2 therefore means no
// update, while build 45 with 1.5.0 is newer.
const QString kCurrentVersion = QStringLiteral("1.4.2+37");

// A small HTTP/1.1 responder on 127.0.0.1: one scripted answer for every request, each request
// recorded as received.
class FeedServer : public QObject {
public:
    int status = 200;
    QByteArray body;
    // Pasted between the Connection line and the blank line that ends the headers, so a non-empty
    // value must end in "\r\n".
    QByteArray extraHeaders;
    // Even 0 goes through a timer, so the answer leaves on a later turn of the event loop and not
    // from inside read().
    int delayMs = 0;
    bool silent = false; // read the request, never answer
    // Each entry holds the request line and headers without the closing blank line, so tests can
    // match the request line with startsWith().
    QList<QByteArray> requests;

    FeedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            // Drains the queue, so connections that arrived together are all picked up.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Moves ownership from the QTcpServer to this object. No socket is deleted before
                // the FeedServer goes, so a pointer used as a key in m_buffers does not come back
                // for another connection.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read(socket); });
            }
        });
        // No port is passed, so the system picks a free one and url() reads it back.
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
    }

    QString url(const QString& path = QStringLiteral("/linux/stable/appcast.xml")) const
    {
        // The port is filled in before the path, so percent escapes inside the path are not taken
        // for placeholders. An empty path gives the bare host address, which the start-up test
        // uses as feedHost.
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void read(QTcpSocket* socket)
    {
        // A request may arrive in several pieces. The bytes gather per socket, and the first
        // access creates the empty entry.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) {
            return;
        }
        requests.append(buffer.left(buffer.indexOf("\r\n\r\n")));
        // Resets the socket's buffer for a further request. Anything after the blank line is
        // dropped, which suits GET requests because they carry no body.
        buffer.clear();
        if (silent) {
            return;
        }
        // Built now and captured by value, so a test that changes body or status during the delay
        // does not alter an answer already under way. Content-Length counts bytes, not characters,
        // because body is a QByteArray.
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n" +
                            "Content-Type: application/rss+xml; charset=utf-8\r\n" +
                            "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
                            "Connection: close\r\n" + extraHeaders + "\r\n" + body;
        // Becomes null if the socket is destroyed before the timer fires; the timer itself is
        // bound to this object and dies with it.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(delayMs, this, [target, answer]() {
            if (target) {
                target->write(answer);
                // Closes once the pending bytes are written, so the answer is not cut short, and
                // matches the announced "Connection: close".
                target->disconnectFromHost();
            }
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// Builds a feed of two items. The first is build 30, older than the running build 37, so a reader
// that stopped at the first item would miss the update in the second. The build number comes first
// in the arguments: appcastWith("45", "1.5.0") describes 1.5.0+45. The three-argument arg()
// substitutes in one pass, so percent signs in the address stay as they are, and escaping keeps
// characters such as "&" from breaking the XML.
QByteArray appcastWith(const QString& version, const QString& shortVersion,
                       const QString& url = QStringLiteral("https://downloads.example.test/"
                                                           "Orvanta-1.5.0.tar.gz"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<rss version=\"2.0\" "
               "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n"
               "<channel><title>Orvanta</title>\n"
               "<item><title>Version 1.4.1</title><sparkle:version>30</sparkle:version>"
               "<sparkle:shortVersionString>1.4.1</sparkle:shortVersionString>"
               "<enclosure url=\"https://downloads.example.test/old.tar.gz\" "
               "length=\"1\"/></item>\n"
               "<item><title>Version %2</title><sparkle:version>%1</sparkle:version>"
               "<sparkle:shortVersionString>%2</sparkle:shortVersionString>"
               "<description><![CDATA[<ul><li>Import plus rapide</li></ul>]]></description>"
               "<enclosure url=\"%3\" length=\"73400320\" type=\"application/gzip\"/></item>\n"
               "</channel></rss>\n")
        .arg(version, shortVersion, url.toHtmlEscaped())
        .toUtf8();
}

// Name, type and visibility must all match, otherwise the result is null. A window that was closed
// but not yet deleted is hidden and so no longer counts, which lets callers wait for a window to
// go.
template <typename T> T* openWindow(const QString& objectName)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == objectName) {
            if (auto* window = qobject_cast<T*>(widget)) {
                return window;
            }
        }
    }
    return nullptr;
}

// Counts visible top-level widgets of every kind, so a result of 0 also rules out windows the test
// did not think to name.
int visibleWindows()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            ++count;
        }
    }
    return count;
}
} // namespace

// Takes the browser's place: QDesktopServices hands http(s) addresses here.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Found by its name through the string given to setUrlHandler(), so it must stay a slot called
    // openUrl that takes one QUrl.
    void openUrl(const QUrl& url) { opened.append(url); }
};

class TestAutoUpdaterPlugin : public QObject {
    Q_OBJECT

private:
    // Belongs to the test object, so it outlives each single test, and cleanupTestCase()
    // unregisters it before it is destroyed.
    BrowserStandIn m_browser;
    QTemporaryDir m_dir;

    static AutoUpdaterPlugin::Options fastOptions()
    {
        // Shrinks real waiting times. A server that never answers costs 300 ms per check, and a
        // schedule of 3600 seconds becomes 3600 ms.
        AutoUpdaterPlugin::Options options;
        options.requestTimeoutMs = 300;
        options.scheduleMsPerSecond = 1;
        options.systemVersion = QStringLiteral("6.1.0");
        return options;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Handlers are kept per scheme, so both are needed: the feed's downloads use https, and
        // without a handler a click would reach the desktop's real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "openUrl");
    }

    void init()
    {
        // Repeated before every test because registering the plugin through
        // registerWithRegistrar() overwrites the application version, and the comparison with the
        // feed depends on it.
        QCoreApplication::setApplicationVersion(kCurrentVersion);
        m_browser.opened.clear();
    }

    void cleanup()
    {
        // Replaces the handler a test may have installed, so the next test does not talk to the
        // previous test's plugin.
        BinaryMessenger::instance().setMethodCallHandler(kChannel, {});
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            widget->close();
        }
        // Runs the event loop until the windows are gone, so that the next test's counts start
        // from zero.
        QTRY_COMPARE(visibleWindows(), 0);
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    void foregroundCheckShowsTheUpdateAndOpensItsDownload()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        // Declared after the server and therefore destroyed before it, so the feed stays available
        // for the plugin's whole life. The other tests keep the same order.
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());

        const UpdateCheckResult result =
            orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        // Cast to int so that a mismatch prints both values.
        QCOMPARE(int(result.outcome), int(UpdateCheckResult::Outcome::UpdateAvailable));
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(server.requests.at(0).startsWith("GET /linux/stable/appcast.xml HTTP/1.1\r\n"));
        // The version comes from the application version set in init().
        QVERIFY(server.requests.at(0).contains("User-Agent: Orvanta/1.4.2+37"));

        auto* dialog = openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Mise à jour disponible"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("headingLabel"))->text(),
                 QStringLiteral("Une nouvelle version d'Orvanta est disponible !"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("versionLabel"))->text(),
                 QStringLiteral("Orvanta 1.5.0+45 est disponible. Vous utilisez la version "
                                "1.4.2+37."));
        // The feed carries an HTML list; reading it as plain text shows that the markup was
        // rendered and not displayed literally.
        QCOMPARE(dialog->findChild<QTextBrowser*>(QStringLiteral("releaseNotes"))->toPlainText(),
                 QStringLiteral("Import plus rapide"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("downloadHint"))->text(),
                 QStringLiteral("Le téléchargement s'ouvrira dans votre navigateur."));
        QVERIFY(dialog->isModal());

        auto* download = dialog->findChild<QPushButton*>(QStringLiteral("downloadButton"));
        QVERIFY(download);
        QCOMPARE(download->text(), QStringLiteral("Télécharger"));
        QCOMPARE(dialog->findChild<QPushButton*>(QStringLiteral("laterButton"))->text(),
                 QStringLiteral("Plus tard"));
        download->click();
        // Compared right after the click with no event loop in between, so the address must be
        // handed over within the click itself.
        QCOMPARE(m_browser.opened, QList<QUrl>{QUrl(QStringLiteral(
                                       "https://downloads.example.test/Orvanta-1.5.0.tar.gz"))});
        // Polled because the window may close on a later turn of the event loop.
        QTRY_VERIFY(!openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));
    }

    void laterClosesWithoutOpeningAnything()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());
        orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        auto* dialog = openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("laterButton"))->click();
        QTRY_VERIFY(!openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));
        // Checked after the window has gone, so an address opened while closing would be noticed
        // too.
        QVERIFY(m_browser.opened.isEmpty());
    }

    // A newer version whose enclosure is a file address is still announced, but the result carries
    // no download address, the button is absent and the hint says why.
    void anUpdateWithoutAWebAddressOffersNoDownload()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"),
                                  QStringLiteral("file:///usr/bin/sh"));
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());
        const UpdateCheckResult result =
            orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        QVERIFY(result.downloadUrl.isEmpty());
        auto* dialog = openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog"));
        QVERIFY(dialog);
        QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("downloadButton")));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("downloadHint"))->text(),
                 QStringLiteral("Aucune adresse de téléchargement n'est disponible pour cette "
                                "version."));
    }

    void foregroundCheckWithoutUpdateSaysSo()
    {
        FeedServer server;
        // Same build and name as the running version: equal does not count as newer.
        server.body = appcastWith(QStringLiteral("37"), QStringLiteral("1.4.2"));
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());
        const UpdateCheckResult result =
            orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        QCOMPARE(int(result.outcome), int(UpdateCheckResult::Outcome::NoUpdate));

        auto* box = openWindow<QMessageBox>(QStringLiteral("noUpdateDialog"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Vous êtes à jour."));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Vous utilisez la dernière version (1.4.2+37)."));
        QVERIFY(!openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("okButton"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        ok->click();
        QTRY_COMPARE(visibleWindows(), 0);
    }

    void failures_data()
    {
        // "kind" selects the scenario in failures(), "reason" is the exact text expected in the
        // result and in the dialog, and "requestsSent" is the number of requests one check brings
        // to the scripted server. It is 0 where the address is refused beforehand or points to
        // another port.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("requestsSent");
        QTest::newRow("not configured")
            << "empty"
            << "L'adresse du flux des mises à jour n'est pas configurée." << 0;
        QTest::newRow("ftp refused") << "ftp"
                                     << "L'adresse du flux des mises à jour n'est pas valide." << 0;
        QTest::newRow("file refused")
            << "file"
            << "L'adresse du flux des mises à jour n'est pas valide." << 0;
        QTest::newRow("not found")
            << "404"
            << "Le serveur des mises à jour a répondu avec le code 404." << 1;
        QTest::newRow("server error")
            << "500"
            << "Le serveur des mises à jour a répondu avec le code 500." << 1;
        QTest::newRow("redirect not followed")
            << "302"
            << "Le serveur des mises à jour a répondu avec le code 302." << 1;
        QTest::newRow("unreadable feed") << "garbage"
                                         << "Le flux des mises à jour est illisible." << 1;
        QTest::newRow("no answer in time")
            << "silent"
            << "Le serveur des mises à jour n'a pas répondu à temps." << 1;
        QTest::newRow("nobody listening") << "closed"
                                          << "Le serveur des mises à jour est injoignable." << 0;
    }
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(int, requestsSent);
        FeedServer server;
        // A valid feed with a newer version stays in place for the status code rows, so the
        // failure there comes from the code alone and not from a bad body.
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        QString feed = server.url();
        if (kind == QLatin1String("empty")) {
            feed.clear();
        } else if (kind == QLatin1String("ftp")) {
            feed = QStringLiteral("ftp://127.0.0.1:%1/appcast.xml").arg(server.port());
        } else if (kind == QLatin1String("file")) {
            feed = QStringLiteral("file:///etc/hosts");
        } else if (kind == QLatin1String("garbage")) {
            // Sent with status 200, but the elements are never closed, so the XML cannot be parsed
            // to its end.
            server.body = "<rss><channel><item>";
        } else if (kind == QLatin1String("silent")) {
            server.silent = true;
        } else if (kind == QLatin1String("closed")) {
            // Takes a free port and gives it up when this block ends, which leaves an address
            // where nothing listens by the time the check runs.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            feed = QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(closed.serverPort());
        } else if (kind == QLatin1String("302")) {
            server.status = 302;
            // Points back to this same server, so a followed redirect would be recorded as a
            // request for /elsewhere and be caught at the end.
            server.extraHeaders =
                "Location: " + server.url(QStringLiteral("/elsewhere")).toUtf8() + "\r\n";
        } else {
            // The remaining kinds are the status codes themselves, for example "404" becomes 404.
            // A new row with a textual kind needs its own branch above.
            server.status = kind.toInt();
        }

        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(feed);

        // In the background a failure stays silent.
        UpdateCheckResult result =
            orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Background));
        QCOMPARE(int(result.outcome), int(UpdateCheckResult::Outcome::Failed));
        QCOMPARE(result.reason, reason);
        QCOMPARE(visibleWindows(), 0);

        // In the foreground it shows in the framework's window.
        result = orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        QCOMPARE(result.reason, reason);
        auto* box = openWindow<QMessageBox>(QStringLiteral("updateErrorDialog"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Impossible de vérifier les mises à jour."));
        QCOMPARE(box->informativeText(), reason);
        // The background and the foreground check each count: 2 requests in total for the 404 row,
        // 0 for the ftp row. A silent retry or a cached failure would change the number.
        QCOMPARE(server.requests.size(), 2 * requestsSent);
        for (const QByteArray& request : server.requests) {
            QVERIFY(!request.contains("/elsewhere"));
        }
    }

    void backgroundCheckShowsOnlyAFoundUpdateAndOnlyOnce()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("37"), QStringLiteral("1.4.2"));
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());
        orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Background));
        QCOMPARE(visibleWindows(), 0);

        // The same plugin now sees a newer version twice. Both checks fetch the feed, giving 3
        // requests with the first one, yet the second finding must not open another window.
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Background));
        orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Background));
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(visibleWindows(), 1);
        QVERIFY(openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));

        // A newer release replaces the window of the older one.
        server.body = appcastWith(QStringLiteral("50"), QStringLiteral("1.6.0"));
        orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Background));
        // Polled because the older window may still be visible for a moment after the check ends.
        QTRY_COMPARE(visibleWindows(), 1);
        QCOMPARE(
            openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog"))->version(),
            QStringLiteral("1.6.0+50"));
    }

    void aForegroundAskJoinsTheRunningCheck()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("37"), QStringLiteral("1.4.2"));
        // Keeps the first check running when the second ask arrives, while staying well under the
        // 300 ms request timeout.
        server.delayMs = 100;
        AutoUpdaterPlugin plugin(fastOptions());
        plugin.setFeedUrl(server.url());
        plugin.startCheck(AutoUpdaterPlugin::CheckMode::Background);
        QVERIFY(plugin.isChecking());
        const UpdateCheckResult result =
            orvanta::waitFor(plugin.check(AutoUpdaterPlugin::CheckMode::Foreground));
        QCOMPARE(int(result.outcome), int(UpdateCheckResult::Outcome::NoUpdate));
        // Both asks share one request and count as one completed check.
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(plugin.completedChecks(), 1);
        // The check began in the background, where this result stays silent; the foreground ask
        // that joined it makes the answer visible.
        QVERIFY(openWindow<QMessageBox>(QStringLiteral("noUpdateDialog")));
    }

    void theChannelDrivesTheFramework()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        PluginRegistry registry;
        AutoUpdaterPlugin::registerWithRegistrar(
            registry.registrarForPlugin(QStringLiteral("AutoUpdaterPlugin")).get());
        // Registration sets the application version from the build's own macros. The fixed version
        // must be put back after it and before the check, or the comparison would depend on the
        // build number of the day.
        QCOMPARE(QCoreApplication::applicationVersion(),
                 QStringLiteral(ORVANTA_VERSION_NAME "+" ORVANTA_BUILD_NUMBER));
        QCoreApplication::setApplicationVersion(kCurrentVersion);

        MethodChannel channel(kChannel);
        QVariantMap feed;
        feed.insert(QStringLiteral("feedURL"), server.url());
        orvanta::waitFor(channel.invokeMethod(QStringLiteral("setFeedURL"), feed));
        QVariantMap interval;
        // Sent as a 64-bit integer because the handler refuses other types;
        // channelRefusesBadArguments() covers text and double.
        interval.insert(QStringLiteral("interval"), qint64(3600));
        orvanta::waitFor(
            channel.invokeMethod(QStringLiteral("setScheduledCheckInterval"), interval));

        // The ask answers at once; the window follows the check.
        orvanta::waitFor(channel.invokeMethod(QStringLiteral("checkForUpdates")));
        QTRY_VERIFY(openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));
        QCOMPARE(server.requests.size(), 1);

        // A method the plugin does not handle surfaces as MissingPluginException, distinct from
        // the PlatformException given for bad arguments.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 orvanta::waitFor(channel.invokeMethod(QStringLiteral("install"))));
    }

    void channelRefusesBadArguments_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        // Wraps one key and value as the argument map of a call; the feed-missing row passes an
        // invalid QVariant to stand for no arguments at all.
        const auto map = [](const char* key, const QVariant& value) {
            QVariantMap arguments;
            arguments.insert(QString::fromLatin1(key), value);
            return QVariant(arguments);
        };
        QTest::newRow("feed not text") << "setFeedURL" << map("feedURL", qint64(1));
        QTest::newRow("feed missing") << "setFeedURL" << QVariant();
        QTest::newRow("interval zero") << "setScheduledCheckInterval" << map("interval", qint64(0));
        QTest::newRow("interval negative")
            << "setScheduledCheckInterval" << map("interval", qint64(-3600));
        // 1 << 40 is 1099511627776, positive but beyond a 32-bit integer, so it must be refused
        // and not truncated.
        QTest::newRow("interval too long")
            << "setScheduledCheckInterval" << map("interval", qint64(1) << 40);
        QTest::newRow("interval as text")
            << "setScheduledCheckInterval" << map("interval", QStringLiteral("3600"));
        // Refused for its type, although the value is a whole number that the integer form would
        // allow.
        QTest::newRow("interval as double")
            << "setScheduledCheckInterval" << map("interval", 3600.0);
    }
    void channelRefusesBadArguments()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        PluginRegistry registry;
        AutoUpdaterPlugin::registerWithRegistrar(
            registry.registrarForPlugin(QStringLiteral("AutoUpdaterPlugin")).get());
        MethodChannel channel(kChannel);
        // Only a PlatformException is caught here; another exception type escapes and fails the
        // test as well.
        try {
            orvanta::waitFor(channel.invokeMethod(method, arguments));
            QFAIL("the call was accepted");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("bad_args"));
        }
    }

    // At the end of the program the plugin goes with its checks in flight and no event loop
    // runs again: they end at once, as interrupted, instead of waiting for ever.
    void aCheckInFlightEndsWithItsPlugin()
    {
        FeedServer server;
        server.silent = true;
        // Held by pointer so that the test can destroy the plugin while its checks are still
        // running.
        auto plugin = std::make_unique<AutoUpdaterPlugin>(fastOptions());
        plugin->setFeedUrl(server.url());
        QCoro::Task<UpdateCheckResult> first =
            plugin->check(AutoUpdaterPlugin::CheckMode::Background);
        QCoro::Task<UpdateCheckResult> joined =
            plugin->check(AutoUpdaterPlugin::CheckMode::Background);
        // Waits until the request has reached the server, so the check is truly in flight. The
        // second check joined the first, hence one request for two tasks.
        QTRY_COMPARE(server.requests.size(), 1);
        QVERIFY(!first.isReady() && !joined.isReady());
        plugin.reset();
        // Nothing runs the event loop between reset() and these lines, so the tasks must have been
        // completed by the plugin's destructor itself.
        QVERIFY(first.isReady());
        QVERIFY(joined.isReady());
        for (QCoro::Task<UpdateCheckResult>* check : {&first, &joined}) {
            // A task can be moved but not copied, so the loop goes through pointers. Both are
            // already finished, and the wait returns their results.
            const UpdateCheckResult result = orvanta::waitFor(std::move(*check));
            QCOMPARE(int(result.outcome), int(UpdateCheckResult::Outcome::Failed));
            QCOMPARE(result.reason, QStringLiteral("La vérification a été interrompue."));
        }
        QCOMPARE(visibleWindows(), 0);
    }

    void theScheduleChecksByItself()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("37"), QStringLiteral("1.4.2"));
        AutoUpdaterPlugin plugin(fastOptions()); // one schedule second lasts 1 ms here
        plugin.setFeedUrl(server.url());
        // 20 schedule seconds last 20 ms with these options, so three checks fit easily into the
        // polling time.
        QVERIFY(plugin.setScheduledCheckInterval(20));
        QCOMPARE(plugin.scheduledCheckIntervalSeconds(), 20);
        // A lower bound, because further checks may complete between two polls.
        QTRY_VERIFY(plugin.completedChecks() >= 3);
        QVERIFY(server.requests.size() >= 3);
        QCOMPARE(visibleWindows(), 0);
        // A refused interval returns false and leaves the running schedule of 20 in place.
        QVERIFY(!plugin.setScheduledCheckInterval(0));
        QCOMPARE(plugin.scheduledCheckIntervalSeconds(), 20);
    }

    void startUpThroughTheServiceChecksTheStableFeed()
    {
        FeedServer server;
        server.body = appcastWith(QStringLiteral("45"), QStringLiteral("1.5.0"));
        QVERIFY(m_dir.isValid());
        QJsonObject updates;
        updates.insert(QStringLiteral("feedHost"), server.url(QString()));
        updates.insert(QStringLiteral("bucket"), QStringLiteral("orvanta-test.appspot.com"));
        QJsonObject root;
        root.insert(QStringLiteral("updates"), updates);
        // The configuration folder may not exist yet, and open() does not create it.
        QDir().mkpath(QFileInfo(AppConfig::userFilePath()).absolutePath());
        QFile config(AppConfig::userFilePath());
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QJsonDocument(root).toJson());
        // Flushes the JSON to disk; reload() must come after it and before the service is set up,
        // or the service would work with the earlier settings.
        config.close();
        AppConfig::reload();
        sl().registerSingleton<PreferenceStore>(
            PreferenceStore::open(m_dir.filePath(QStringLiteral("prefs.ini"))));

        // Registered by hand and not through registerWithRegistrar(), so that the test can pass
        // the fast options and keep a shared pointer to inspect the plugin that the service drives
        // over the channel.
        auto plugin = std::make_shared<AutoUpdaterPlugin>(fastOptions());
        PluginRegistry registry;
        registry.registrarForPlugin(QStringLiteral("AutoUpdaterPlugin"))
            ->addMethodCallDelegate(plugin, MethodChannel(kChannel));

        AutoUpdaterService service;
        orvanta::waitFor(service.setup());
        QCOMPARE(plugin->scheduledCheckIntervalSeconds(), 3600);
        QTRY_VERIFY(openWindow<UpdateAvailableDialog>(QStringLiteral("updateAvailableDialog")));
        // The next scheduled check is 3600 ms away with the fast options, so the one request here
        // comes from start-up.
        QCOMPARE(server.requests.size(), 1);
        // The object path client/linux/stable/latest/appcast.xml travels as a single path segment,
        // so its slashes must arrive as %2F.
        QVERIFY(server.requests.at(0).startsWith(
            "GET /v0/b/orvanta-test.appspot.com/o/"
            "client%2Flinux%2Fstable%2Flatest%2Fappcast.xml?alt=media HTTP/1.1\r\n"));

        // Changing the channel: store, then point the framework at the new feed.
        orvanta::waitFor(service.setChannel(QStringLiteral("beta")));
        orvanta::waitFor(service.updateFeedUrl());
        QVERIFY(plugin->feedUrl().contains(QStringLiteral("client%2Flinux%2Fbeta%2Flatest")));
        orvanta::waitFor(service.checkForUpdates());
        // Polled because the channel call returns before the check has finished. The count of 2
        // also shows that changing the feed address alone sent no request.
        QTRY_COMPARE(server.requests.size(), 2);
        QVERIFY(server.requests.at(1).contains("client%2Flinux%2Fbeta%2Flatest%2Fappcast.xml"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The generated moc file is included
// below because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestAutoUpdaterPlugin)
#include "tst_auto_updater_plugin.moc"
