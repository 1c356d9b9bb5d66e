#include "platform/async/wait_for.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QTest>

using namespace orvanta;

class TestInjectionContainer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { orvanta::waitFor(init()); }

    void resolvesEveryRegisteredEntry()
    {
        const auto registrations = sl().registrations();
        QVERIFY(registrations.size() > 10);
        for (const auto& registration : registrations) {
            try {
                registration.resolve();
            } catch (const std::exception& e) {
                QFAIL(qPrintable(QStringLiteral("%1 (%2): %3")
                                     .arg(QString::fromStdString(registration.typeName),
                                          registration.instanceName, QString::fromUtf8(e.what()))));
            }
        }
    }

    void theTwoLoggersAreDistinct()
    {
        auto main = sl().get<ILogRepository>();
        auto gateway = sl().get<ILogRepository>(QStringLiteral("gatewayLog"));
        QVERIFY(main.get() != gateway.get());
    }
};

QTEST_MAIN(TestInjectionContainer)
#include "tst_injection_container.moc"
