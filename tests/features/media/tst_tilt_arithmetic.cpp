/*
 * Checks the arithmetic behind the tilt ruler, the horizon line and the tilt animation, with plain
 * numbers and no widgets. Most tests are driven by a table: the slot ending in _data fills the
 * rows, and the slot of the same name without the ending runs once per row, fetching the columns
 * by name, so names and types must agree in both. Ruler and line angles are in degrees, while the
 * tilt itself is in radians. The tests share no state and can run in any order.
 */
#include "src/features/media/presentation/widgets/tilt_arithmetic.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace orvanta;

namespace {
// 45 degrees in radians, the largest tilt expected in either direction.
constexpr double kQuarterPi = std::numbers::pi / 4.0;
} // namespace

class TestTiltArithmetic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rulerMapping_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("degrees");
        QTest::newRow("left end") << 0.0 << 400.0 << -45.0;
        // The ruler spans 90 degrees with 0 in the middle, so degrees = (x / width - 0.5) * 90.
        // Here 100 / 400 - 0.5 = -0.25, which gives -22.5.
        QTest::newRow("quarter") << 100.0 << 400.0 << -22.5;
        QTest::newRow("middle") << 200.0 << 400.0 << 0.0;
        QTest::newRow("three quarters") << 300.0 << 400.0 << 22.5;
        QTest::newRow("right end") << 400.0 << 400.0 << 45.0;
        QTest::newRow("past the left end") << -80.0 << 400.0 << -45.0;
        QTest::newRow("past the right end") << 1000.0 << 400.0 << 45.0;
        // 201 / 900 * 90 - 45 = -24.9; rounding to whole degrees would give -25 and fail.
        QTest::newRow("continuous, no snapping") << 201.0 << 900.0 << -24.9;
        // A ruler without width must give 0 instead of dividing by zero.
        QTest::newRow("no width") << 10.0 << 0.0 << 0.0;
    }
    void rulerMapping()
    {
        QFETCH(double, x);
        QFETCH(double, width);
        QFETCH(double, degrees);
        QVERIFY2(std::abs(rulerDegreesForX(x, width) - degrees) < 1e-9,
                 qPrintable(QString::number(rulerDegreesForX(x, width))));
        // The way back is tested only for positions on the ruler. Clamping loses the original x:
        // -80 gives -45 degrees, which maps back to 0.
        if (x >= 0 && x <= width && width > 0) {
            QVERIFY(std::abs(rulerXForDegrees(degrees, width) - x) < 1e-9);
        }
    }

    void rulerLabel_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("label");
        QTest::newRow("zero") << 0.0 << "0";
        // Rounding -0.4 gives negative zero, which would print as "-0" unless the sign is dropped.
        QTest::newRow("small negative is never -0") << -0.4 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // Halves round away from zero, so -22.5 becomes -23 and not -22.
        QTest::newRow("quarter of the ruler") << -22.5 << "-23";
        QTest::newRow("negative") << -12.3 << "-12";
        QTest::newRow("positive") << 12.6 << "13";
        QTest::newRow("upper end") << 45.0 << "45";
        QTest::newRow("lower end") << -45.0 << "-45";
    }
    void rulerLabel()
    {
        QFETCH(double, degrees);
        QFETCH(QString, label);
        // Qualified because this slot has the same name and would hide the free function.
        QCOMPARE(orvanta::rulerLabel(degrees), label);
    }

    void clampToRuler()
    {
        QCOMPARE(clampRulerDegrees(60.0), 45.0);
        QCOMPARE(clampRulerDegrees(-90.0), -45.0);
        QCOMPARE(clampRulerDegrees(10.0), 10.0);
        // NaN compares false with both limits, so a plain comparison would let it through; the
        // expected result is 0.
        QCOMPARE(clampRulerDegrees(std::nan("")), 0.0);
    }

    void lineFold_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<double>("degrees");
        QTest::newRow("horizontal") << QPointF(10, 50) << QPointF(200, 50) << 0.0;
        QTest::newRow("horizontal, right to left") << QPointF(200, 50) << QPointF(10, 50) << 0.0;
        // y grows downwards on screen, so a line falling to the right has a positive angle.
        QTest::newRow("falling to the right") << QPointF(0, 0) << QPointF(100, 100) << 45.0;
        // The drawing direction must not matter: the reversed line points to -135 degrees, and
        // adding 180 gives the same 45.
        QTest::newRow("same line, right to left") << QPointF(100, 100) << QPointF(0, 0) << 45.0;
        QTest::newRow("rising to the right") << QPointF(0, 100) << QPointF(100, 0) << -45.0;
        QTest::newRow("rising, right to left") << QPointF(100, 0) << QPointF(0, 100) << -45.0;
        QTest::newRow("vertical, downwards") << QPointF(50, 0) << QPointF(50, 80) << 90.0;
        QTest::newRow("vertical, upwards") << QPointF(50, 80) << QPointF(50, 0) << 90.0;
        QTest::newRow("slight tilt")
            << QPointF(0, 0) << QPointF(100, 100 * std::tan(10 * std::numbers::pi / 180)) << 10.0;
        QTest::newRow("slight tilt, reversed")
            << QPointF(100, 100 * std::tan(10 * std::numbers::pi / 180)) << QPointF(0, 0) << 10.0;
    }
    void lineFold()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(double, degrees);
        const double angle = horizonLineAngleDegrees(start, end);
        QVERIFY2(std::abs(angle - degrees) < 1e-9, qPrintable(QString::number(angle)));
        // Only the upper end belongs to the range, so a vertical line has the single value 90,
        // whichever way it is drawn.
        QVERIFY(angle > -90.0 && angle <= 90.0);
    }

    void halfTurnFold_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("folded");
        QTest::newRow("inside") << 30.0 << 30.0;
        QTest::newRow("90 stays") << 90.0 << 90.0;
        QTest::newRow("-90 becomes 90") << -90.0 << 90.0;
        QTest::newRow("180 becomes 0") << 180.0 << 0.0;
        QTest::newRow("-180 becomes 0") << -180.0 << 0.0;
        // Folding shifts by half a turn, which leaves a line's direction unchanged: 135 - 180 =
        // -45.
        QTest::newRow("135 becomes -45") << 135.0 << -45.0;
        QTest::newRow("-135 becomes 45") << -135.0 << 45.0;
        QTest::newRow("91 becomes -89") << 91.0 << -89.0;
    }
    void halfTurnFold()
    {
        QFETCH(double, degrees);
        QFETCH(double, folded);
        QVERIFY(std::abs(foldHalfTurnDegrees(degrees) - folded) < 1e-9);
    }

    void horizonTarget_data()
    {
        QTest::addColumn<double>("currentRad");
        QTest::addColumn<double>("lineDegrees");
        QTest::addColumn<bool>("tooSteep");
        QTest::addColumn<double>("targetRad");
        QTest::newRow("level line keeps the tilt") << 0.1 << 0.0 << false << 0.1;
        // The target is the current tilt minus the line's angle, kept within 45 degrees either
        // way.
        QTest::newRow("10 degrees down levels by -10")
            << 0.0 << 10.0 << false << -10 * std::numbers::pi / 180;
        QTest::newRow("exactly 45 accepted") << 0.0 << 45.0 << false << -kQuarterPi;
        QTest::newRow("exactly -45 accepted") << 0.0 << -45.0 << false << kQuarterPi;
        // In refused rows the target is only a filler, as the test compares it just for accepted
        // lines.
        QTest::newRow("45.1 refused") << 0.0 << 45.1 << true << 0.0;
        QTest::newRow("-45.1 refused") << 0.0 << -45.1 << true << 0.0;
        QTest::newRow("accumulates within the limit")
            << -10 * std::numbers::pi / 180 << 20.0 << false << -30 * std::numbers::pi / 180;
        // -30 - 40 = -70 degrees, which is cut to -45. The steepness check looks at the line
        // alone, so a line of 40 is still accepted.
        QTest::newRow("accumulates, clamped at -45")
            << -30 * std::numbers::pi / 180 << 40.0 << false << -kQuarterPi;
        // 0.5 rad is about 28.6 degrees; adding 45 passes the limit, so the expected value is a
        // quarter of pi.
        QTest::newRow("accumulates, clamped at +45") << 0.5 << -45.0 << false << 0.7853981633974483;
    }
    void horizonTarget()
    {
        QFETCH(double, currentRad);
        QFETCH(double, lineDegrees);
        QFETCH(bool, tooSteep);
        QFETCH(double, targetRad);
        QCOMPARE(horizonAngleTooSteep(lineDegrees), tooSteep);
        if (!tooSteep) {
            QVERIFY(std::abs(horizonTiltTargetRad(currentRad, lineDegrees) - targetRad) < 1e-12);
        }
    }

    void easing_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("progress");
        // Values of the cubic Bezier (0.42, 0) (0.58, 1), solved independently.
        QTest::newRow("start") << 0.0 << 0.0;
        QTest::newRow("first of 28 steps") << 1.0 / 28 << 0.0024489439792059523;
        QTest::newRow("tenth") << 0.1 << 0.019722453548311196;
        QTest::newRow("quarter") << 0.25 << 0.1291619310473198;
        QTest::newRow("half") << 0.5 << 0.5;
        // The curve is symmetric about its middle, so this value and the one for 0.25 add up to 1.
        QTest::newRow("three quarters") << 0.75 << 0.8708380689526802;
        QTest::newRow("end") << 1.0 << 1.0;
        QTest::newRow("before the start") << -1.0 << 0.0;
        QTest::newRow("after the end") << 2.0 << 1.0;
    }
    void easing()
    {
        QFETCH(double, t);
        QFETCH(double, progress);
        // 17 significant digits identify a double exactly, so a failure shows even the smallest
        // deviation.
        QVERIFY2(std::abs(easeInOut(t) - progress) < 1e-9,
                 qPrintable(QString::number(easeInOut(t), 'g', 17)));
    }

    // A fine sweep catches small backward jumps between the table's points, which would make an
    // animation jerk. Equal neighbours are allowed.
    void easingIsMonotonic()
    {
        double previous = 0.0;
        for (int step = 1; step <= 1000; ++step) {
            const double value = easeInOut(step / 1000.0);
            QVERIFY(value >= previous);
            previous = value;
        }
    }

    void animationSteps()
    {
        const double start = 0.2;
        const double target = -0.3;
        // Halfway through, the eased progress is exactly one half, so the tilt is the mean: (0.2 -
        // 0.3) / 2 = -0.05.
        QVERIFY(std::abs(tiltAnimationStep(start, target, 14, 28) - (start + target) / 2) < 1e-12);
        QCOMPARE(tiltAnimationStep(start, target, 28, 28), target);
        QVERIFY(tiltAnimationStep(start, target, 1, 28) < start);
        // The first step moves by about 0.5 * 0.00245 = 0.0012. Linear motion would already move
        // 0.5 / 28 = 0.018 and fail here.
        QVERIFY(tiltAnimationStep(start, target, 1, 28) > start - 0.01);
    }
};

// Needs no GUI application, so these tests also run without a display.
QTEST_GUILESS_MAIN(TestTiltArithmetic)
#include "tst_tilt_arithmetic.moc"
