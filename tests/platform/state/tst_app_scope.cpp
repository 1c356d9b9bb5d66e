/*
 * Checks how a scope builds, shares and drops the state holders described by providers. Each
 * provider below is a function-local static with a lifetime and a factory, and some add a reset
 * callback; the tests pass them to a fresh AppScope, which does the building. Reading creates a
 * holder on demand, peeking only looks. Sign-out is the main case: holders tied to the signed-in
 * user go away, while process-wide ones keep their identity and are reset if they have a callback.
 * Initial and reset values differ, so the state alone tells a reset from a rebuild.
 */
#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"

#include <QTest>

#include <stdexcept>

using namespace orvanta;

namespace {
using Counter = StateNotifier<int>;

// Counts the runs of the userCounter factory across every scope; being global, it has to be zeroed
// before each test.
int builds = 0;

const Provider<Counter>& userCounter()
{
    static const Provider<Counter> provider(QStringLiteral("userCounter"),
                                            ScopeLifetime::SignedInUser, [](AppScope&) {
                                                ++builds;
                                                return std::make_shared<Counter>(1);
                                            });
    return provider;
}

const Provider<Counter>& resettable()
{
    // Starts at 0 and resets to -1, a value the factory never gives, so finding -1 proves that the
    // callback ran on the existing holder.
    static const Provider<Counter> provider(
        QStringLiteral("resettable"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<Counter>(0); },
        [](Counter& counter) { counter.setState(-1); });
    return provider;
}

const Provider<Counter>& kept()
{
    // Without a reset callback, a process-wide holder goes through sign-out with its state
    // unchanged.
    static const Provider<Counter> provider(QStringLiteral("kept"), ScopeLifetime::Process,
                                            [](AppScope&) { return std::make_shared<Counter>(0); });
    return provider;
}

const Provider<Counter>& failingReset()
{
    // Builds normally and throws only on reset, so the failure shows up in the middle of a
    // sign-out.
    static const Provider<Counter> provider(
        QStringLiteral("failingReset"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<Counter>(0); },
        [](Counter&) { throw std::runtime_error("reset failed"); });
    return provider;
}

const Provider<Counter>& throwing()
{
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void, which does not fit the factory.
    static const Provider<Counter> provider(
        QStringLiteral("throwing"), ScopeLifetime::Process,
        [](AppScope&) -> std::shared_ptr<Counter> { throw std::runtime_error("no user"); });
    return provider;
}

const FamilyProvider<Counter, QString>& perId()
{
    // The initial state is the length of the key, which shows that the key reaches the factory:
    // "bb" gives 2.
    static const FamilyProvider<Counter, QString> provider(
        QStringLiteral("perId"), ScopeLifetime::SignedInUser,
        [](AppScope&, const QString& id) { return std::make_shared<Counter>(id.size()); });
    return provider;
}

const FamilyProvider<Counter, QString>& resettableFamily()
{
    static const FamilyProvider<Counter, QString> provider(
        QStringLiteral("resettableFamily"), ScopeLifetime::Process,
        [](AppScope&, const QString&) { return std::make_shared<Counter>(5); },
        [](Counter& counter) { counter.setState(0); });
    return provider;
}
} // namespace

class TestAppScope : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { builds = 0; }

    void aHolderIsBuiltOnceAtItsFirstRead()
    {
        AppScope scope;
        // Peeking before any read finds nothing and must not build; the count of 1 below would
        // catch it.
        QVERIFY(!scope.peek(userCounter()));
        const auto first = scope.read(userCounter());
        QCOMPARE(scope.read(userCounter()), first);
        QCOMPARE(scope.peek(userCounter()), first);
        QCOMPARE(builds, 1);
        AppScope other;
        // The first holder is still owned here, so its address cannot be reused and the comparison
        // is meaningful.
        QVERIFY(other.read(userCounter()) != first);
    }

    void familiesKeepOneHolderPerKey()
    {
        AppScope scope;
        const auto a = scope.read(perId(), QStringLiteral("a"));
        const auto bb = scope.read(perId(), QStringLiteral("bb"));
        QVERIFY(a != bb);
        QCOMPARE(scope.read(perId(), QStringLiteral("a")), a);
        QCOMPARE(bb->state(), 2);
        QCOMPARE(scope.members(perId()).size(), 2);
        QVERIFY(!scope.peek(perId(), QStringLiteral("c")));
        // Called without a key, this drops the whole family. The next read of "a" has to build a
        // new holder, although the test still owns the old one.
        scope.invalidate(perId());
        QVERIFY(!scope.peek(perId(), QStringLiteral("a")));
        QVERIFY(scope.read(perId(), QStringLiteral("a")) != a);
    }

    void aFailingConstructorLeavesNothingBehind()
    {
        AppScope scope;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, scope.read(throwing()));
        // The scope is asked by the provider's address, which stays the same between calls because
        // the accessor returns a static. A failed build must leave no entry under it.
        QVERIFY(!scope.contains(&throwing()));
    }

    void signOutDiscardsTheUsersHoldersAndResetsTheOthers()
    {
        AppScope scope;
        const auto user = scope.read(userCounter());
        const auto family = scope.read(perId(), QStringLiteral("a"));
        const auto reset = scope.read(resettable());
        const auto keep = scope.read(kept());
        const auto familyReset = scope.read(resettableFamily(), QStringLiteral("x"));
        // Moves both counters away from their initial 0, so that a reset, a rebuild and an
        // untouched state each give a different value: -1, 0 and 7.
        reset->setState(7);
        keep->setState(7);
        int told = 0;
        StateSubscription subscription(reset, [&told](int) { ++told; });

        scope.discardSignedInUserState();

        QVERIFY(!scope.peek(userCounter()));
        QVERIFY(!scope.peek(perId(), QStringLiteral("a")));
        QCOMPARE(scope.read(resettable()), reset);
        QCOMPARE(reset->state(), -1);
        // Subscribers survive the sign-out and hear of the reset once, as an ordinary state change
        // from 7 to -1.
        QCOMPARE(told, 1);
        QCOMPARE(keep->state(), 7);
        QCOMPARE(familyReset->state(), 0);
        QVERIFY(scope.read(userCounter()) != user);
        // One build for the first read and one for the read after sign-out; the peek in between
        // adds none.
        QCOMPARE(builds, 2);
    }

    void aFailingResetDoesNotStopTheOthers()
    {
        AppScope scope;
        // The result is dropped on purpose: the read is there to make the scope hold this counter,
        // so that sign-out has a reset to run.
        scope.read(failingReset());
        const auto reset = scope.read(resettable());
        reset->setState(3);
        scope.read(userCounter());
        // The exception still reaches the caller, but only after the other work is done: the
        // second counter is reset and the user's holder is gone.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, scope.discardSignedInUserState());
        QCOMPARE(reset->state(), -1);
        QVERIFY(!scope.peek(userCounter()));
    }
};

// Runs with a core application only, as nothing here needs a window or a display.
QTEST_GUILESS_MAIN(TestAppScope)
#include "tst_app_scope.moc"
