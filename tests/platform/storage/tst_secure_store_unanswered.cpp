#include "platform/storage/secure_store_keychain.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QTest>

using namespace orvanta;

namespace {

// A Secret Service that takes every call and never answers, like a keychain that waits for an
// unlock prompt nobody can see.
class SilentSecretService : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        Q_UNUSED(connection);
        calls.append(message.member());
        return true;
    }
    QString introspect(const QString& path) const override
    {
        Q_UNUSED(path);
        return {};
    }
    QStringList calls;
};

} // namespace

class TestSecureStoreUnanswered : public QObject {
    Q_OBJECT

private:
    QProcess m_bus;
    SilentSecretService m_service;

private Q_SLOTS:
    void initTestCase()
    {
        // A session bus of the test's own, where the silent service holds the Secret Service's
        // name.
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        QVERIFY2(m_bus.waitForStarted(), qPrintable(m_bus.errorString()));
        QTRY_VERIFY(m_bus.canReadLine());
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
        QVERIFY(
            bus.registerVirtualObject(QStringLiteral("/"), &m_service, QDBusConnection::SubPath));
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void everyOperationGivesUpWithAFrenchError_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("read") << "read";
        QTest::newRow("write") << "write";
        QTest::newRow("remove") << "remove";
    }

    void everyOperationGivesUpWithAFrenchError()
    {
        QFETCH(QString, operation);
        m_service.calls.clear();
        KeychainSecureStore store(QString::fromLatin1(KeychainSecureStore::defaultServiceName),
                                  400);
        const QString key = QStringLiteral("firebase_token");
        QString failure;
        try {
            if (operation == QLatin1String("read")) {
                (void)orvanta::waitFor(store.read(key));
            } else if (operation == QLatin1String("write")) {
                orvanta::waitFor(store.write(key, QStringLiteral("secret-token")));
            } else {
                orvanta::waitFor(store.remove(key));
            }
        } catch (const SecureStoreException& error) {
            failure = QString::fromUtf8(error.what());
        }
        QVERIFY2(failure.startsWith(
                     QStringLiteral("Le trousseau de clés du système n'a pas répondu en 0.4 s.")),
                 qPrintable(failure));
        QVERIFY(!failure.contains(QLatin1String("secret-token")));
        // The keychain was asked: the wait was for its answer. On a loaded machine the call may
        // reach the service only after the store gave up.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service.calls.isEmpty(), 30000);
    }
};

QTEST_GUILESS_MAIN(TestSecureStoreUnanswered)
#include "tst_secure_store_unanswered.moc"
