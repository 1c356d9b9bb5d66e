/*
 * Exercises the picture editor's model without opening an editor window: orientation, tilt, undo
 * history, output size, JPEG writing, crop covering, decoding and text layout. The geometry tests
 * build an EditorState or EditorGeometry by hand, pass it to the transform, crop or render
 * functions, and check numbers or sampled pixels. Table tests come in pairs, where a slot ending
 * in _data fills rows and the slot of the same name runs once per row. The tests share no fields,
 * so they can run in any order.
 */
#include "platform/widgets/image_editor/covered_crop.h"
#include "platform/widgets/image_editor/editor_history.h"
#include "platform/widgets/image_editor/editor_output.h"
#include "platform/widgets/image_editor/editor_renderer.h"
#include "platform/widgets/image_editor/editor_state.h"
#include "testing/widgets/test_pictures.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <turbojpeg.h>

#include <cmath>
#include <numbers>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Compares red, green and blue separately and ignores alpha. The wide default of 40 only has to
// tell the strong quadrant colours apart after resampling; tests that care about exact colour pass
// a smaller tolerance.
bool near(QColor actual, QColor expected, int tolerance = 40)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

class TestEditorModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix how an orientation is stored: a mirror applied first, then 0 to 3
    // counter-clockwise quarter turns. Mirroring an already turned picture therefore negates the
    // turns modulo 4: "rf" goes from 1 turn to -1, which is 3, while "fr" mirrors first and simply
    // ends at 1.
    void orientationSequences_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<bool>("flipped");
        // r: a quarter turn counter-clockwise; f: a horizontal mirror; v: the vertical mirror.
        QTest::newRow("nothing") << "" << 0 << false;
        QTest::newRow("four turns") << "rrrr" << 0 << false;
        QTest::newRow("one turn") << "r" << 1 << false;
        QTest::newRow("mirror twice") << "ff" << 0 << false;
        QTest::newRow("vertical mirror twice") << "vv" << 0 << false;
        // There is no separate vertical flag: a vertical mirror is a horizontal mirror followed by
        // a half turn, hence 2 and true.
        QTest::newRow("vertical mirror") << "v" << 2 << true;
        QTest::newRow("turn then mirror") << "rf" << 3 << true;
        QTest::newRow("mirror then turn") << "fr" << 1 << true;
        // The turns go 1, then 3 at the mirror, then 4, which wraps to 0; only the mirror is left.
        QTest::newRow("turn, mirror, turn") << "rfr" << 0 << true;
    }
    void orientationSequences()
    {
        QFETCH(QString, steps);
        QFETCH(int, quarterTurns);
        QFETCH(bool, flipped);
        EditorOrientation orientation;
        // Applies the steps from left to right. Any letter other than r and f is taken as the
        // vertical mirror, so a new kind of step needs its own branch here.
        for (const QChar step : steps) {
            if (step == QLatin1Char('r')) {
                orientation = orientation.turnedCounterClockwise();
            } else if (step == QLatin1Char('f')) {
                orientation = orientation.mirroredHorizontally();
            } else {
                orientation = orientation.mirroredHorizontally()
                                  .turnedCounterClockwise()
                                  .turnedCounterClockwise();
            }
        }
        QCOMPARE(orientation.quarterTurns, quarterTurns);
        QCOMPARE(orientation.flipped, flipped);
    }

    // Checks the same operations on real pixels, so that the stored numbers and the renderer agree
    // on direction. The sample points lie well inside their quadrants, where smoothing at the
    // colour borders cannot reach them.
    void orientationMovesPixels()
    {
        const QImage picture = quadrantPicture(QSize(200, 100));
        EditorState state = initialEditorState(picture.size());
        // A quarter turn to the left: the top right (green) goes to the top left.
        state.geometry.orientation = state.geometry.orientation.turnedCounterClockwise();
        // A quarter turn swaps the sides, so the 200 x 100 picture is drawn into a 100 x 200
        // target.
        QImage turned = renderEditedPicture(picture, picture.size(), state, QSize(100, 200));
        QVERIFY(near(turned.pixelColor(20, 20), Qt::green));
        // The same turn carries the bottom left (blue) to the bottom right.
        QVERIFY(near(turned.pixelColor(80, 180), Qt::blue));
        // The vertical mirror: the bottom left (blue) goes to the top left.
        state = initialEditorState(picture.size());
        state.geometry.orientation = state.geometry.orientation.mirroredHorizontally()
                                         .turnedCounterClockwise()
                                         .turnedCounterClockwise();
        turned = renderEditedPicture(picture, picture.size(), state, QSize(200, 100));
        QVERIFY(near(turned.pixelColor(20, 20), Qt::blue));
        // The bottom right (yellow) goes to the top right; a plain half turn would have put blue
        // here.
        QVERIFY(near(turned.pixelColor(180, 20), Qt::yellow));
    }

    void positiveTiltTurnsClockwiseOnScreen_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("plain") << false;
        QTest::newRow("mirrored") << true;
    }
    // Measures the angle on the transform itself instead of on pixels. The crop is the whole
    // picture and the target has the same size, so no stretching can distort the angle.
    void positiveTiltTurnsClockwiseOnScreen()
    {
        QFETCH(bool, mirrored);
        EditorGeometry geometry;
        geometry.crop = QRectF(0, 0, 200, 100);
        geometry.orientation.flipped = mirrored;
        geometry.tiltRad = 0.3;
        const QTransform toScreen =
            pictureToTargetTransform(geometry, QSizeF(200, 100), QSize(200, 100));
        // A point right of the centre moves down: a clockwise turn with y growing downwards.
        const QPointF centre = toScreen.map(QPointF(100, 50));
        // With the mirror, picture x = 50 lands right of the centre on screen, where x = 150 lands
        // without it. Choosing the point this way lets both rows expect the same angle of +0.3.
        const QPointF right = toScreen.map(QPointF(mirrored ? 50 : 150, 50));
        // Subtracting the mapped centre removes any shift, which leaves only the rotation.
        const double angle = std::atan2(right.y() - centre.y(), right.x() - centre.x());
        QVERIFY2(std::abs(angle - 0.3) < 1e-9, qPrintable(QString::number(angle)));
    }

    // The length counts states, including the initial one, and the position is the index of the
    // current state. Undo and redo return false at either end and leave the current state as it
    // was.
    void historyUndoRedo()
    {
        EditorHistory<int> history(0, 1000);
        QCOMPARE(history.position(), 0);
        QCOMPARE(history.length(), 1);
        QVERIFY(!history.canUndo());
        QVERIFY(!history.canRedo());
        history.push(1);
        history.push(2);
        QVERIFY(history.undo());
        QCOMPARE(history.current(), 1);
        QVERIFY(history.canRedo());
        history.push(5); // drops the undone 2
        QVERIFY(!history.canRedo());
        // The states are now 0, 1 and 5: pushing after an undo cut off the 2 before adding the 5.
        QCOMPARE(history.length(), 3);
        QVERIFY(history.undo());
        QVERIFY(history.undo());
        QVERIFY(!history.undo());
        QCOMPARE(history.current(), 0);
        QVERIFY(history.redo());
        QVERIFY(history.redo());
        QVERIFY(!history.redo());
        QCOMPARE(history.current(), 5);
    }

    // The limit counts steps, not states: 1000 steps plus the starting state make 1001 entries
    // before anything is dropped.
    void historyDropsTheOldestBeyondItsLimit()
    {
        EditorHistory<int> history(0, 1000);
        for (int step = 1; step <= 1000; ++step) {
            history.push(step);
        }
        QCOMPARE(history.length(), 1001);
        QCOMPARE(history.droppedCount(), 0);
        history.push(1001);
        QCOMPARE(history.length(), 1001);
        QCOMPARE(history.droppedCount(), 1);
        // Dropping the oldest state shifts the others down by one, so the position stays at 1000
        // although a push took place.
        QCOMPARE(history.position(), 1000);
        int undone = 0;
        while (history.undo()) {
            ++undone;
        }
        QCOMPARE(undone, 1000);
        // The first step is the oldest now: the state before it is gone.
        QCOMPARE(history.current(), 1);
    }

    // The expected sizes scale both sides by one factor, never enlarge, and round to whole pixels.
    // For 6000 x 4000 the factor is 2000 / 6000, so the height is 1333.3 and becomes 1333.
    void outputSize_data()
    {
        QTest::addColumn<QSizeF>("edited");
        QTest::addColumn<QSize>("output");
        QTest::newRow("small stays") << QSizeF(640, 480) << QSize(640, 480);
        QTest::newRow("exactly the limit") << QSizeF(2000, 2000) << QSize(2000, 2000);
        QTest::newRow("landscape camera") << QSizeF(6000, 4000) << QSize(2000, 1333);
        QTest::newRow("portrait camera") << QSizeF(4000, 6000) << QSize(1333, 2000);
        QTest::newRow("very wide") << QSizeF(10000, 10) << QSize(2000, 2);
        // The height would be 1 * 2000 / 9000, about 0.22, which rounds to 0; a side is kept at 1
        // pixel at least so that the picture is not empty.
        QTest::newRow("thin line keeps a pixel") << QSizeF(9000, 1) << QSize(2000, 1);
        QTest::newRow("fractional crop") << QSizeF(1234.6, 777.4) << QSize(1235, 777);
        QTest::newRow("square above") << QSizeF(3000, 3000) << QSize(2000, 2000);
    }
    void outputSize()
    {
        QFETCH(QSizeF, edited);
        QFETCH(QSize, output);
        QCOMPARE(fittedOutputSize(edited, QSize(2000, 2000)), output);
    }

    // Reads the subsampling from the JPEG header, because a decoded QImage no longer tells how the
    // colour was stored. 4:4:4 keeps a colour sample for each pixel, while 4:2:0 halves the colour
    // resolution in both directions.
    void jpegIsFullColourResolution()
    {
        const QImage picture = quadrantPicture(QSize(300, 200));
        const QByteArray bytes = encodeJpeg444(picture, 100);
        const JpegHeader header = readJpegHeader(bytes);
        QCOMPARE(header.width, 300);
        QCOMPARE(header.height, 200);
        QCOMPARE(header.subsampling, int(TJSAMP_444));
        // Qt's own writer would have halved the colour resolution.
        QCOMPARE(readJpegHeader(qtJpeg(picture)).subsampling, int(TJSAMP_420));
        QImage decoded;
        QVERIFY(decoded.loadFromData(bytes, "JPEG"));
        // The corners lie in flat colour, so at quality 100 a tolerance of 8 is enough.
        QVERIFY(near(decoded.pixelColor(10, 10), Qt::red, 8));
        QVERIFY(near(decoded.pixelColor(290, 190), Qt::yellow, 8));
    }

    // JPEG has no alpha channel, and a transparent fill stores black underneath. Just dropping the
    // alpha would turn the surroundings black, so the picture has to be laid over white before it
    // is encoded.
    void transparentAreasBecomeWhite()
    {
        QImage picture(100, 100, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.fillRect(25, 25, 50, 50, Qt::blue);
        // Painting must be finished before the picture is handed to the encoder.
        painter.end();
        QImage decoded;
        QVERIFY(decoded.loadFromData(encodeJpeg444(picture, 100), "JPEG"));
        QVERIFY(near(decoded.pixelColor(3, 3), Qt::white, 6));
        QVERIFY(near(decoded.pixelColor(50, 50), Qt::blue, 6));
    }

    void coveredCropTable_data()
    {
        QTest::addColumn<double>("tiltDegrees");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<QRectF>("crop");
        // The expected size, or an empty one for "no larger than the crop".
        QTest::addColumn<QSizeF>("expected");
        const QRectF whole(0, 0, 400, 300);
        // Takes degrees for readability and converts them to radians. The size does not depend on
        // the direction of the tilt, which is why the -45 row can use largest(45).
        const auto largest = [](double degrees) {
            return largestUprightSize(QSizeF(400, 300), degrees * std::numbers::pi / 180);
        };
        QTest::newRow("upright whole") << 0.0 << false << whole << QSizeF(400, 300);
        QTest::newRow("upright crop") << 0.0 << false << QRectF(50, 40, 100, 80) << QSizeF(100, 80);
        // A 4:3 rectangle scaled by s fits a 400 x 300 picture tilted by 10 degrees while s * (400
        // sin 10 + 300 cos 10) stays within 300. That sum is about 364.9, so s is about 0.822 and
        // the crop shrinks to roughly 329 x 247.
        QTest::newRow("whole at 10") << 10.0 << false << whole << largest(10);
        QTest::newRow("whole at -45 mirrored") << -45.0 << true << whole << largest(45);
        QTest::newRow("whole at 3") << 3.0 << false << whole << largest(3);
        // A small crop in a corner that the tilt uncovers keeps its size, moved inside.
        QTest::newRow("corner crop at 30")
            << 30.0 << false << QRectF(0, 0, 80, 60) << QSizeF(80, 60);
        // At 10 degrees a 200 x 300 crop would need 200 sin 10 + 300 cos 10, about 330 px, of a
        // 300 px side. It has to shrink, and the row leaves open by how much.
        QTest::newRow("left half at -10") << -10.0 << false << QRectF(0, 0, 200, 300) << QSizeF();
        QTest::newRow("covered crop at 20")
            << 20.0 << true << QRectF(150, 110, 100, 80) << QSizeF(100, 80);
    }

    // A tilted picture covers the crop that is drawn: none of its corners shows the frame.
    void coveredCropTable()
    {
        QFETCH(double, tiltDegrees);
        QFETCH(bool, mirrored);
        QFETCH(QRectF, crop);
        QFETCH(QSizeF, expected);
        const QSizeF pictureSize(400, 300);
        EditorGeometry geometry;
        geometry.crop = crop;
        geometry.orientation.flipped = mirrored;
        geometry.tiltRad = tiltDegrees * std::numbers::pi / 180;
        const QRectF covered = coveredCrop(geometry, pictureSize);
        QVERIFY(isCoveredCrop(covered, geometry, pictureSize));
        // Shrinking must keep the proportions of the requested crop, whatever the tilt.
        QVERIFY2(std::abs(covered.width() / covered.height() - crop.width() / crop.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1 x %2").arg(covered.width()).arg(covered.height())));
        // A default QSizeF is -1 x -1 and counts as empty, which selects the looser check. The
        // 1e-9 only absorbs rounding.
        if (expected.isEmpty()) {
            QVERIFY(covered.width() <= crop.width() + 1e-9);
        } else {
            QVERIFY2(std::abs(covered.width() - expected.width()) < 1e-3 &&
                         std::abs(covered.height() - expected.height()) < 1e-3,
                     qPrintable(QStringLiteral("%1 x %2, not %3 x %4")
                                    .arg(covered.width())
                                    .arg(covered.height())
                                    .arg(expected.width())
                                    .arg(expected.height())));
        }
        // A crop that the tilted picture already covers comes back unchanged, neither moved nor
        // resized. The corner crop at 30 degrees does not get here, since it has to move.
        if (isCoveredCrop(crop, geometry, pictureSize)) {
            QCOMPARE(covered, crop);
        }

        // The handed-back picture of a picture without white shows none along its edges.
        QImage picture(pictureSize.toSize(), QImage::Format_RGB32);
        // One flat colour far from white: a light pixel at the edge can then only come from the
        // frame, and the colour checks hold wherever the crop ends up.
        picture.fill(QColor(90, 140, 200));
        EditorState state = initialEditorState(picture.size());
        // The state carries the requested crop, not the covered one, so the output only passes if
        // renderOutputPicture applies the covering itself.
        state.geometry = geometry;
        const QImage output = renderOutputPicture(picture, state, QSize(2000, 2000));
        // The 2000 px limit is larger than the picture, so the size is that of the covered crop,
        // rounded to whole pixels.
        QCOMPARE(output.size(), covered.size().toSize());
        QCOMPARE(nearWhiteEdgePixels(output), 0);
        QVERIFY(near(output.pixelColor(0, 0), QColor(90, 140, 200), 12));
        QVERIFY(near(output.pixelColor(output.width() - 1, output.height() - 1),
                     QColor(90, 140, 200), 12));
    }

    // Empty, foreign and cut-off data must each give an error text and no crash. The second
    // argument is the limit in megabytes, set high here so that size is not the cause.
    void decodeRefusesBadInput()
    {
        QVERIFY(!decodeEditorPicture(QByteArray(), 512).error.isEmpty());
        const DecodedPicture garbage = decodeEditorPicture(QByteArray("not a picture at all"), 512);
        QVERIFY(garbage.image.isNull());
        QVERIFY(garbage.error.contains(QStringLiteral("n'a pas pu être lue")));
        // 40 bytes keep the start of a JPEG but none of its picture data, so the format can be
        // recognised while decoding still fails.
        QByteArray truncated = qtJpeg(quadrantPicture(QSize(200, 200))).left(40);
        QVERIFY(decodeEditorPicture(truncated, 512).image.isNull());
        QVERIFY(!decodeEditorPicture(truncated, 512).error.isEmpty());
    }

    void decodeRefusesPicturesAboveTheLimit()
    {
        // 1200 x 1000 pixels need about 4.6 MB decoded: above a 2 MB limit, below 16 MB.
        const QByteArray bytes = qtJpeg(quadrantPicture(QSize(1200, 1000)));
        const DecodedPicture refused = decodeEditorPicture(bytes, 2);
        QVERIFY(refused.image.isNull());
        // The whole message is compared, including the size, so a change of wording has to be made
        // here too.
        QCOMPARE(
            refused.error,
            QStringLiteral("L'image est trop grande pour être modifiée (1200 x 1000 pixels)."));
        const DecodedPicture accepted = decodeEditorPicture(bytes, 16);
        QCOMPARE(accepted.image.size(), QSize(1200, 1000));
        QVERIFY(accepted.error.isEmpty());
    }

    // Both layouts use the same text, size and centre, so any difference between them comes from
    // the alignment.
    void textLayoutFollowsAlignment()
    {
        TextLayer layer;
        layer.text = QStringLiteral("Une ligne longue\ncourte");
        layer.fontPx = 40;
        layer.center = QPointF(300, 200);
        layer.alignment = Qt::AlignLeft;
        const TextLayerLayout left = layoutTextLayer(layer);
        layer.alignment = Qt::AlignRight;
        const TextLayerLayout right = layoutTextLayer(layer);
        // Alignment moves lines inside the box; the box itself must not change, or the text would
        // jump when the user switches sides.
        QCOMPARE(left.box, right.box);
        // The long line spans the box under either alignment, so the two left edges may nearly
        // coincide; the extra pixel allows for that.
        QVERIFY(left.glyphs.boundingRect().left() < right.glyphs.boundingRect().left() + 1);
        // The text box is centred on the anchor.
        QVERIFY(std::abs(left.placement.map(left.box.center()).x() - 300) < 1e-6);
        QVERIFY(std::abs(left.placement.map(left.box.center()).y() - 200) < 1e-6);
    }
};

// Supplies main() and runs the slots. The .moc include has to follow because a class with Q_OBJECT
// is declared in a .cpp file.
QTEST_MAIN(TestEditorModel)
#include "tst_editor_model.moc"
