/*
 * Checks the in-memory and the keychain implementations of SecureStore, and the process-wide
 * default that selects between them. Operations are asynchronous: waitFor() runs each to its end
 * and lets a failure out as a SecureStoreException. Passing nullptr to setDefaultStore() brings
 * the keychain store back, and cleanup() does so after each test. The keychain's refusal is tested
 * without a session bus, followed by a search of the user's folders for the secret.
 */
#include "platform/storage/secure_store.h"
#include "platform/storage/secure_store_in_memory.h"
#include "platform/storage/secure_store_keychain.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

using namespace orvanta;

namespace {

// Every file below the private home and XDG folders that holds text.
QStringList filesContaining(const QByteArray& text)
{
    QStringList roots;
    // A variable that is unset or empty adds no folder to the search.
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString root = qEnvironmentVariable(variable);
        if (!root.isEmpty()) {
            roots.append(root);
        }
    }
    QStringList found;
    // The XDG folders may lie below HOME, so a file can be found twice. That does no harm, as the
    // caller asks only whether the list is empty.
    for (const QString& root : roots) {
        // Hidden brings in the dot files and dot folders, where settings and caches usually sit.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text)) {
                found.append(file.fileName());
            }
        }
    }
    return found;
}

} // namespace

class TestSecureStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SecureStore::setDefaultStore(nullptr); }

    void inMemoryRoundTrip()
    {
        InMemorySecureStore store;
        // An absent key gives an empty optional, not an exception.
        QCOMPARE(orvanta::waitFor(store.read(QStringLiteral("firebase_token"))), std::nullopt);
        orvanta::waitFor(store.write(QStringLiteral("firebase_token"), QStringLiteral("one")));
        // A second write to the same key replaces the first value.
        orvanta::waitFor(store.write(QStringLiteral("firebase_token"), QStringLiteral("two")));
        QCOMPARE(orvanta::waitFor(store.read(QStringLiteral("firebase_token"))),
                 std::optional<QString>(QStringLiteral("two")));
        orvanta::waitFor(store.remove(QStringLiteral("firebase_token")));
        // Removing a key that is already gone is not an error.
        orvanta::waitFor(store.remove(QStringLiteral("firebase_token")));
        QCOMPARE(orvanta::waitFor(store.read(QStringLiteral("firebase_token"))), std::nullopt);

        store.setFailure(QStringLiteral("locked"));
        QVERIFY_THROWS_EXCEPTION(
            SecureStoreException,
            orvanta::waitFor(store.write(QStringLiteral("k"), QStringLiteral("v"))));
        // The earlier entry was removed above, so an empty list shows that the failed write stored
        // nothing.
        QVERIFY(store.entries().isEmpty());
    }

    void defaultStoreCanBeReplaced()
    {
        // The default comes as a pointer to the base class. The dynamic_cast gives null for
        // another implementation, and having passed it makes the static_cast below valid.
        QVERIFY(dynamic_cast<KeychainSecureStore*>(SecureStore::defaultStore().get()));
        QCOMPARE(
            static_cast<KeychainSecureStore*>(SecureStore::defaultStore().get())->serviceName(),
            QStringLiteral("com.orvanta.app"));
        auto memory = std::make_shared<InMemorySecureStore>();
        SecureStore::setDefaultStore(memory);
        // QCOMPARE needs both sides to have the same type, hence the cast to the base pointer.
        QCOMPARE(SecureStore::defaultStore(), std::static_pointer_cast<SecureStore>(memory));
        SecureStore::setDefaultStore(nullptr);
        QVERIFY(dynamic_cast<KeychainSecureStore*>(SecureStore::defaultStore().get()));
    }

    void withoutSecretServiceWritesFailAndNothingIsStored()
    {
        // Clients find the Secret Service over the session bus, so its address goes before the
        // store is created.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The value is unusual enough that a file containing it must have got it from this test.
        const QByteArray secret = "secret-value-7f3a9c";
        KeychainSecureStore store;
        // Stays empty when nothing is thrown, and the check of its beginning then fails.
        QString failure;
        try {
            orvanta::waitFor(
                store.write(QStringLiteral("firebase_token"), QString::fromLatin1(secret)));
        } catch (const SecureStoreException& error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY2(failure.startsWith(QLatin1String("Secure credential store: write of "
                                                  "\"firebase_token\" failed")),
                 qPrintable(failure));
        // The error names the key, but the value must not end up in a message that may be logged.
        QVERIFY(!failure.contains(QString::fromLatin1(secret)));

        // Nothing readable afterwards, and no file anywhere holds the value.
        std::optional<QString> read;
        // Both outcomes are accepted: an exception leaves the optional empty, and a normal return
        // has to be empty too.
        try {
            read = orvanta::waitFor(store.read(QStringLiteral("firebase_token")));
        } catch (const SecureStoreException&) {
        }
        QCOMPARE(read, std::nullopt);
        const QStringList files = filesContaining(secret);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char(' '))));
    }
};

QTEST_GUILESS_MAIN(TestSecureStore)
#include "tst_secure_store.moc"
