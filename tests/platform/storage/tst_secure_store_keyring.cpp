/*
 * Runs the keychain store, and then a cloud sign-in that relies on it, against a working Secret
 * Service. Both tests go through the same keyring, so each removes its entry before it ends, and
 * roundTrip() needs one that has no entry for its key at the start.
 */
#include "platform/cloud/cloud_app.h"
#include "platform/cloud/cloud_auth.h"
#include "platform/storage/app_config.h"
#include "platform/storage/secure_store_keychain.h"
#include "testing/cloud/cloud_test_config.h"
#include "testing/cloud/fake_cloud.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

// Runs with a private, unlocked Secret Service.
class TestSecureStoreKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip()
    {
        KeychainSecureStore store;
        const QString key = QStringLiteral("firebase_token");
        QCOMPARE(orvanta::waitFor(store.read(key)), std::nullopt);
        orvanta::waitFor(store.write(key, QStringLiteral("first")));
        QCOMPARE(orvanta::waitFor(store.read(key)),
                 std::optional<QString>(QStringLiteral("first")));
        // Accents, a dash and a check mark show that the text keeps its encoding on the way
        // through the service.
        const QString second = QStringLiteral("sécond – ünicode ✓");
        orvanta::waitFor(store.write(key, second));
        QCOMPARE(orvanta::waitFor(store.read(key)), std::optional<QString>(second));

        // Another service does not see the entry.
        KeychainSecureStore other(QStringLiteral("com.orvanta.other"));
        // The first store's entry still exists at this point, so the empty answer shows that the
        // service name is part of the lookup.
        QCOMPARE(orvanta::waitFor(other.read(key)), std::nullopt);

        orvanta::waitFor(store.remove(key));
        QCOMPARE(orvanta::waitFor(store.read(key)), std::nullopt);
        // The entry is already gone, and removing it again must not throw.
        orvanta::waitFor(store.remove(key));
    }

    void cloudSessionSurvivesARestartInTheKeychain()
    {
        FakeCloud cloud;
        QVERIFY(cloud.start());
        cloud.addAccount({QStringLiteral("alice@example.com"), QStringLiteral("pw-123456"),
                          QStringLiteral("uid-alice"), false});
        writeCloudConfig(cloud);
        // The keychain becomes the default store before the app is initialized, so the session is
        // written there.
        SecureStore::setDefaultStore(nullptr);
        // Drops an app that may already be set up, so that initializeApp() starts afresh with the
        // configuration just written.
        CloudApp::resetForTesting();
        orvanta::waitFor(CloudApp::initializeApp(CloudOptions::fromConfig(AppConfig::current())));
        (void)orvanta::waitFor(CloudAuth::instance()->signInWithEmailAndPassword(
            QStringLiteral("alice@example.com"), QStringLiteral("pw-123456")));

        // Resetting and initializing again stands for a restart. No sign-in follows, so the user
        // can come only from the saved session.
        CloudApp::resetForTesting();
        orvanta::waitFor(CloudApp::initializeApp(CloudOptions::fromConfig(AppConfig::current())));
        QCOMPARE(CloudAuth::instance()->currentUser(),
                 std::optional<CloudUser>(
                     CloudUser{QStringLiteral("uid-alice"), QStringLiteral("alice@example.com")}));

        orvanta::waitFor(CloudAuth::instance()->signOut());
        // A separate store with the default service name looks into the keyring directly, past
        // anything CloudAuth holds in memory.
        KeychainSecureStore store;
        QCOMPARE(orvanta::waitFor(store.read(QString::fromLatin1(CloudAuth::sessionKey))),
                 std::nullopt);
        // The app is dropped while the fake cloud it was set up with still exists.
        CloudApp::resetForTesting();
    }
};

QTEST_GUILESS_MAIN(TestSecureStoreKeyring)
#include "tst_secure_store_keyring.moc"
