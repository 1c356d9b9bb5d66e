/*
 * Checks the French wording for elapsed time and the guard that accepts only JSON objects. The
 * phrase tests hand over both the past moment and the present one in milliseconds, so the result
 * does not depend on the clock.
 */
#include "src/core/utils/relative_time.h"
#include "src/core/utils/require_json_map.h"

#include <QTest>

using namespace orvanta;

class TestRelativeTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void phrases_data()
    {
        QTest::addColumn<double>("secondsAgo");
        QTest::addColumn<QString>("expected");
        const double minute = 60;
        const double hour = 3600;
        const double day = 86400;
        // A moment in the future reads like one that has just passed.
        QTest::newRow("future") << -30.0 << "il y a moins d'une minute";
        QTest::newRow("44 s") << 44.0 << "il y a moins d'une minute";
        QTest::newRow("45 s") << 45.0 << "il y a environ une minute";
        QTest::newRow("89 s") << 89.0 << "il y a environ une minute";
        // Minutes are rounded, with halves going up: 2.5 gives 3. Hours round as well, so 23.4
        // gives 23.
        QTest::newRow("2.5 min rounds half up") << 2.5 * minute << "il y a environ 3 minutes";
        QTest::newRow("44 min") << 44.0 * minute << "il y a environ 44 minutes";
        QTest::newRow("89 min") << 89.0 * minute << "il y a environ une heure";
        QTest::newRow("23.4 h") << 23.4 * hour << "il y a 23 heures";
        QTest::newRow("30 h") << 30.0 * hour << "il y a environ un jour";
        QTest::newRow("10 days") << 10.0 * day << "il y a environ 10 jours";
        QTest::newRow("45 days") << 45.0 * day << "il y a environ un mois";
        // 200 / 30 is 6.67, which rounds to 7 months. Years drop the part begun: 800 / 365 is 2.19
        // and gives 2.
        QTest::newRow("200 days") << 200.0 * day << "il y a environ 7 mois";
        QTest::newRow("400 days") << 400.0 * day << "il y a un an";
        QTest::newRow("800 days") << 800.0 * day << "il y a 2 ans";
    }
    void phrases()
    {
        QFETCH(double, secondsAgo);
        QFETCH(QString, expected);
        const qint64 nowMs = 1'800'000'000'000;
        // Seconds become milliseconds before the cast, so fractions of a second would not be lost.
        QCOMPARE(frenchRelativeTime(nowMs - qint64(secondsAgo * 1000), nowMs), expected);
    }

    // A list and an invalid QVariant must both raise FormatException. For the list only the start
    // of the message is compared, which leaves the naming of the actual type open.
    void requireJsonMapAcceptsOnlyObjects()
    {
        QCOMPARE(requireJsonMap(QVariantMap{{QStringLiteral("a"), 1}}).size(), 1);
        try {
            requireJsonMap(QVariantList{1, 2});
            QFAIL("a list was accepted");
        } catch (const FormatException& e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("Expected JSON object but got ")));
        }
        QVERIFY_THROWS_EXCEPTION(FormatException, requireJsonMap(QVariant()));
    }
};

QTEST_GUILESS_MAIN(TestRelativeTime)
#include "tst_relative_time.moc"
