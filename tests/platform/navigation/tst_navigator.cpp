#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QCoroTask>
#include <QPointer>
#include <QTest>

#include <memory>
#include <optional>

using namespace orvanta;

namespace {

// What a page's coroutine saw when its push() answered.
struct Outcome {
    bool answered = false;
    QVariant result;
    bool pageAlive = false;
};

QCoro::Task<> awaitRoute(QCoro::Task<QVariant> route, QPointer<QWidget> page,
                         std::shared_ptr<Outcome> outcome)
{
    outcome->result = co_await std::move(route);
    outcome->answered = true;
    outcome->pageAlive = !page.isNull();
}

} // namespace

class TestNavigator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPoppedPageAnswersItsResultThroughTheEventLoop()
    {
        Navigator navigator;
        (void)navigator.push(new QWidget);
        auto* page = new QWidget;
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> waiting = awaitRoute(navigator.push(page), page, outcome);
        QVERIFY(navigator.pop(QStringLiteral("fait")));
        // Not inside pop(): the waiter may push and pop in turn.
        QVERIFY(!outcome->answered);
        QTRY_VERIFY(outcome->answered);
        QCOMPARE(outcome->result, QVariant(QStringLiteral("fait")));
    }

    // At the end of the program no event loop runs after the window goes: the waits for its
    // routes end inside the navigator's destruction, after their pages, or their coroutines
    // would stay suspended for ever.
    void aDestroyedNavigatorWakesItsWaitersAtOnceAfterItsPages()
    {
        auto navigator = std::make_unique<Navigator>();
        std::vector<std::shared_ptr<Outcome>> outcomes;
        std::vector<QCoro::Task<>> waits;
        for (int index = 0; index < 2; ++index) {
            auto* page = new QWidget;
            outcomes.push_back(std::make_shared<Outcome>());
            waits.push_back(awaitRoute(navigator->push(page), page, outcomes.back()));
        }
        navigator.reset();
        for (const auto& outcome : outcomes) {
            QVERIFY(outcome->answered);
            QVERIFY(!outcome->result.isValid());
            QVERIFY(!outcome->pageAlive);
        }
    }

    // A page popped just before the end: its waiter would resume at the next turn, which never
    // comes; it resumes inside the navigator's destruction instead, with the page's result.
    void aRouteFinishedJustBeforeTheEndStillAnswers()
    {
        auto navigator = std::make_unique<Navigator>();
        (void)navigator->push(new QWidget);
        auto* page = new QWidget;
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> waiting = awaitRoute(navigator->push(page), page, outcome);
        QVERIFY(navigator->pop(QStringLiteral("fait")));
        QVERIFY(!outcome->answered);
        navigator.reset();
        QVERIFY(outcome->answered);
        QCOMPARE(outcome->result, QVariant(QStringLiteral("fait")));
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
