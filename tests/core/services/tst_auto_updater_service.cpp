/*
 * Checks how the updater service picks its feed address, stores the chosen channel and talks to
 * the native framework. A handler on the messenger plays the framework: it records each call and
 * answers with success or with an error code chosen by the test. The feed depends on two stored
 * inputs, the host and bucket in the user config file and the channel in the preference store, and
 * init() sets both up afresh for each test and data row. Tests then await a service method and
 * compare the recorded calls, the store or the exception.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"
#include "platform/storage/app_config.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/core/services/auto_updater_service.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace orvanta;

namespace {
const QString kChannel = QStringLiteral("orvanta/auto_updater");
const QString kHost = QStringLiteral("http://127.0.0.1:9");
const QString kBucket = QStringLiteral("orvanta-test.appspot.com");

// Builds the expected address independently of the service. The object path
// client/linux/<channel>/latest/appcast.xml is one URL component, so its slashes appear as %2F.
QString feedOf(const QString& channel)
{
    return kHost + QStringLiteral("/v0/b/orvanta-test.appspot.com/o/client%2Flinux%2F") + channel +
           QStringLiteral("%2Flatest%2Fappcast.xml?alt=media");
}

// Replaces the user config file and reloads it. The reload must come after the file is closed, or
// the service would go on with the earlier values. It returns void because QVERIFY leaves the
// function with a plain return.
void writeConfig(const QString& host, const QString& bucket)
{
    QJsonObject updates;
    updates.insert(QStringLiteral("feedHost"), host);
    updates.insert(QStringLiteral("bucket"), bucket);
    QJsonObject root;
    root.insert(QStringLiteral("updates"), updates);
    const QString path = AppConfig::userFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(root).toJson());
    file.close();
    AppConfig::reload();
}
} // namespace

class TestAutoUpdaterService : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_preferencesPath;
    // Holds the calls in order of arrival, including those answered with an error.
    QList<MethodCall> m_calls;
    // Answer of the fake framework: empty means success.
    QString m_errorCode;

    // The handler reads m_errorCode when a call comes in, so a test may set the code after init()
    // has installed it. The call is recorded before it is answered, which lets tests count refused
    // calls.
    void serveChannel()
    {
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [this](const MethodCall& call, const MethodResult& result) {
                m_calls.append(call);
                if (m_errorCode.isEmpty()) {
                    result.success();
                } else {
                    result.error(m_errorCode, QStringLiteral("framework failed"));
                }
            });
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // The name contains the test and the data row, so rows do not share stored values: the row
        // "empty" of channelRefusals uses "prefs-channelRefusals.iniempty".
        m_preferencesPath =
            m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction()) +
                           QString::fromLatin1(QTest::currentDataTag()));
        // Starts without a stored channel; several tests depend on the key being absent.
        QFile::remove(m_preferencesPath);
        sl().registerSingleton<PreferenceStore>(PreferenceStore::open(m_preferencesPath));
        // Puts back a valid host and bucket, since some tests overwrite the config file, which is
        // shared by the whole run.
        writeConfig(kHost, kBucket);
        m_calls.clear();
        m_errorCode.clear();
        serveChannel();
    }

    // The handler captures this object, while the messenger lives on after it.
    void cleanup() { BinaryMessenger::instance().setMethodCallHandler(kChannel, {}); }

    void feedAddresses_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stable") << "stable" << kHost << kBucket << feedOf(QStringLiteral("stable"));
        QTest::newRow("beta") << "beta" << kHost << kBucket << feedOf(QStringLiteral("beta"));
        QTest::newRow("host without scheme is https")
            << "stable"
            << "storage.example.test"
            << "b1"
            << "https://storage.example.test/v0/b/b1/o/"
               "client%2Flinux%2Fstable%2Flatest%2Fappcast.xml?alt=media";
        // The slash at the end of the host must not lead to a double slash before "v0".
        QTest::newRow("trailing slash")
            << "beta"
            << "http://127.0.0.1:9/" << kBucket << feedOf(QStringLiteral("beta"));
        // The channel is percent-encoded as a whole: "../x?y" becomes "..%2Fx%3Fy", so it can
        // neither climb out of the path nor start the query early.
        QTest::newRow("stored junk stays inside the one component")
            << "../x?y" << kHost << kBucket
            << kHost + "/v0/b/orvanta-test.appspot.com/o/"
                       "client%2Flinux%2F..%2Fx%3Fy%2Flatest%2Fappcast.xml?alt=media";
        // A missing host or bucket gives an empty address, not a partly built one.
        QTest::newRow("no host") << "stable"
                                 << "" << kBucket << "";
        QTest::newRow("no bucket") << "stable" << kHost << ""
                                   << "";
    }
    // Runs each row through both overloads: first with host and bucket passed in, then with the
    // same values read from the config file. Both must agree.
    void feedAddresses()
    {
        QFETCH(QString, channel);
        QFETCH(QString, host);
        QFETCH(QString, bucket);
        QFETCH(QString, expected);
        QCOMPARE(AutoUpdaterService::feedUrl(channel, host, bucket), expected);
        writeConfig(host, bucket);
        QCOMPARE(AutoUpdaterService::feedUrl(channel), expected);
    }

    // The order counts: the feed is set before the schedule and the first check, so neither can
    // run against an unset address.
    void setupPointsAtTheStableFeedSchedulesAndChecks()
    {
        AutoUpdaterService service;
        orvanta::waitFor(service.setup());
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls.at(0).method, QStringLiteral("setFeedURL"));
        QCOMPARE(m_calls.at(0).arguments.toMap().value(QStringLiteral("feedURL")).toString(),
                 feedOf(QStringLiteral("stable")));
        QCOMPARE(m_calls.at(1).method, QStringLiteral("setScheduledCheckInterval"));
        const QVariant interval = m_calls.at(1).arguments.toMap().value(QStringLiteral("interval"));
        // The type is checked apart from the value because the interval has to cross the channel
        // as a 64-bit integer; a plain int of the same value would pass the next comparison.
        QCOMPARE(interval.typeId(), int(QMetaType::LongLong));
        QCOMPARE(interval.toLongLong(), 3600);
        QCOMPARE(m_calls.at(2).method, QStringLiteral("checkForUpdatesInBackground"));
    }

    // With no host and bucket the service sends an empty feed address and still makes the two
    // later calls; setup() does not treat this as an error.
    void unconfiguredFeedStillSetsUp()
    {
        writeConfig(QString(), QString());
        AutoUpdaterService service;
        orvanta::waitFor(service.setup());
        QCOMPARE(m_calls.size(), 3);
        QCOMPARE(m_calls.at(0).arguments.toMap().value(QStringLiteral("feedURL")).toString(),
                 QString());
    }

    // Removing the handler leaves the channel without a receiver. The resulting exception must
    // come out of setup() and not be swallowed.
    void setupFailsWithoutTheFramework()
    {
        BinaryMessenger::instance().setMethodCallHandler(kChannel, {});
        AutoUpdaterService service;
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, orvanta::waitFor(service.setup()));
    }

    void setupFailsWhenTheFrameworkRefuses()
    {
        m_errorCode = QStringLiteral("bad_args");
        AutoUpdaterService service;
        QVERIFY_THROWS_EXCEPTION(PlatformException, orvanta::waitFor(service.setup()));
        // Only setFeedURL was sent: the first refusal ends setup() before it schedules or checks
        // anything.
        QCOMPARE(m_calls.size(), 1);
    }

    // Reading does not validate. "nightly" is written straight to the store, past setChannel(),
    // which would refuse it, and getChannel() returns it unchanged.
    void channelDefaultsToStableAndIsAnsweredAsStored()
    {
        AutoUpdaterService service;
        QCOMPARE(orvanta::waitFor(service.getChannel()), QStringLiteral("stable"));
        auto store = sl().get<PreferenceStore>();
        orvanta::waitFor(
            store->setString(QStringLiteral("update_channel"), QStringLiteral("nightly")));
        QCOMPARE(orvanta::waitFor(service.getChannel()), QStringLiteral("nightly"));
    }

    // Storing a channel and telling the framework are separate steps: setChannel() sends nothing,
    // and updateFeedUrl() then sends the address for the stored channel.
    void betaIsStoredAndReachesTheFeed()
    {
        AutoUpdaterService service;
        orvanta::waitFor(service.setChannel(QStringLiteral("beta")));
        QVERIFY(m_calls.isEmpty()); // storing alone leaves the framework's feed as it is
        orvanta::waitFor(service.updateFeedUrl());
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).method, QStringLiteral("setFeedURL"));
        QCOMPARE(m_calls.at(0).arguments.toMap().value(QStringLiteral("feedURL")).toString(),
                 feedOf(QStringLiteral("beta")));

        // Across a restart: a new store on the same file, a new service.
        sl().registerSingleton<PreferenceStore>(PreferenceStore::open(m_preferencesPath));
        // Reads from a store newly opened on the same file, so "beta" must have been written out
        // by the time setChannel() finished.
        AutoUpdaterService again;
        QCOMPARE(orvanta::waitFor(again.getChannel()), QStringLiteral("beta"));
        orvanta::waitFor(again.setChannel(QStringLiteral("stable")));
        QCOMPARE(orvanta::waitFor(again.getChannel()), QStringLiteral("stable"));
    }

    // The match is exact: case is significant, blanks are not trimmed, and an empty text does not
    // fall back to the default.
    void channelRefusals_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("capital B") << "Beta";
        QTest::newRow("upper case") << "STABLE";
        QTest::newRow("trailing blank") << "beta ";
        QTest::newRow("empty") << "";
        QTest::newRow("other channel") << "nightly";
    }
    void channelRefusals()
    {
        QFETCH(QString, channel);
        AutoUpdaterService service;
        // A valid value is stored first so that the check at the end can show that a refused one
        // does not replace it.
        orvanta::waitFor(service.setChannel(QStringLiteral("beta")));
        // Needed because the catch block is skipped when nothing is thrown; without the flag an
        // accepted channel would go unnoticed here.
        bool refused = false;
        try {
            orvanta::waitFor(service.setChannel(channel));
        } catch (const std::invalid_argument& error) {
            refused = true;
            QCOMPARE(QString::fromUtf8(error.what()),
                     QStringLiteral("Channel must be \"stable\" or \"beta\""));
        }
        QVERIFY(refused);
        QCOMPARE(sl().get<PreferenceStore>()->getString(QStringLiteral("update_channel")),
                 std::optional<QString>(QStringLiteral("beta")));
        QVERIFY(m_calls.isEmpty());
    }

    void refusalStoresNothingWhenNothingWasStored()
    {
        AutoUpdaterService service;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 orvanta::waitFor(service.setChannel(QStringLiteral("Beta"))));
        QVERIFY(!sl().get<PreferenceStore>()->containsKey(QStringLiteral("update_channel")));
        // Reopening the file shows that the key is missing on disk too, not just in the store held
        // in memory.
        sl().registerSingleton<PreferenceStore>(PreferenceStore::open(m_preferencesPath));
        QVERIFY(!sl().get<PreferenceStore>()->containsKey(QStringLiteral("update_channel")));
    }

    void manualCheckAsksForAForegroundCheck()
    {
        AutoUpdaterService service;
        orvanta::waitFor(service.checkForUpdates());
        QCOMPARE(m_calls.size(), 1);
        QCOMPARE(m_calls.at(0).method, QStringLiteral("checkForUpdates"));
    }
};

// Nothing here uses widgets, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestAutoUpdaterService)
#include "tst_auto_updater_service.moc"
