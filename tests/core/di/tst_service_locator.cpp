/*
 * Checks the rules of the service locator on small local instances, apart from the application's
 * own registrations. Each test registers a counting type in one way, looks it up, and compares
 * object addresses and the number of constructions. The count is static, so init() has to reset it
 * before each test.
 */
#include "src/core/di/service_locator.h"

#include <QTest>

using namespace orvanta;

namespace {
// Counts its constructions, so a test can tell when and how often the locator builds.
struct Counter {
    static inline int built = 0;
    Counter() { ++built; }
};
// Is not registered in any test, so it stands for the missing entry.
struct Other {};
} // namespace

class TestServiceLocator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Counter::built = 0; }

    void lazyBuildsOnceAtFirstLookup()
    {
        ServiceLocator locator;
        locator.registerLazySingleton<Counter>([]() { return std::make_shared<Counter>(); });
        // Registering alone must not run the builder.
        QCOMPARE(Counter::built, 0);
        auto first = locator.get<Counter>();
        auto second = locator.get<Counter>();
        QCOMPARE(first.get(), second.get());
        QCOMPARE(Counter::built, 1);
    }

    void factoryBuildsEveryTime()
    {
        ServiceLocator locator;
        locator.registerFactory<Counter>([]() { return std::make_shared<Counter>(); });
        // Both temporaries live until the end of the expression, so different addresses really
        // mean two objects.
        QVERIFY(locator.get<Counter>().get() != locator.get<Counter>().get());
        QCOMPARE(Counter::built, 2);
    }

    void createdHandsOutTheGivenObject()
    {
        ServiceLocator locator;
        auto instance = std::make_shared<Counter>();
        locator.registerSingleton<Counter>(instance);
        QCOMPARE(locator.get<Counter>().get(), instance.get());
        // The one construction is the test's own make_shared.
        QCOMPARE(Counter::built, 1);
    }

    void instanceNamesAreSeparateEntries()
    {
        ServiceLocator locator;
        auto plain = std::make_shared<Counter>();
        auto named = std::make_shared<Counter>();
        locator.registerSingleton<Counter>(plain);
        locator.registerSingleton<Counter>(named, QStringLiteral("gatewayLog"));
        QCOMPARE(locator.get<Counter>().get(), plain.get());
        QCOMPARE(locator.get<Counter>(QStringLiteral("gatewayLog")).get(), named.get());
        // An unknown name throws although an unnamed entry of the type exists: there is no
        // fallback.
        QVERIFY_THROWS_EXCEPTION(ServiceNotFoundException,
                                 locator.get<Counter>(QStringLiteral("other")));
    }

    void unregisterDropsAndAllowsRegisteringAgain()
    {
        ServiceLocator locator;
        locator.registerLazySingleton<Counter>([]() { return std::make_shared<Counter>(); });
        // Held on purpose, so the object built after registering again cannot reuse this address.
        auto before = locator.get<Counter>();
        locator.unregister<Counter>();
        QVERIFY(!locator.isRegistered<Counter>());
        QVERIFY_THROWS_EXCEPTION(ServiceNotFoundException, locator.get<Counter>());
        locator.registerLazySingleton<Counter>([]() { return std::make_shared<Counter>(); });
        QVERIFY(locator.get<Counter>().get() != before.get());
        // Removing an entry that was not registered throws too.
        QVERIFY_THROWS_EXCEPTION(ServiceNotFoundException, locator.unregister<Other>());
    }

    void missingEntryThrows()
    {
        ServiceLocator locator;
        QVERIFY_THROWS_EXCEPTION(ServiceNotFoundException, locator.get<Other>());
    }
};

QTEST_GUILESS_MAIN(TestServiceLocator)
#include "tst_service_locator.moc"
