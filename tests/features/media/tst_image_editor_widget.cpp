/*
 * Tests the image editor from its ruler and horizon overlay on their own up to whole edits whose
 * saved JPEG is decoded and measured. Each test function gets a new window, and most of them open
 * an editor in it whose save callback collects the edited bytes and whose close callback counts.
 * Buttons are pressed by object name or label and drags go to the canvas, the ruler or the
 * overlay. The results are then read from the editor's state, tilt and history position and
 * length. A drawn horizon turns the picture in timed steps, so several tests act between two of
 * them and depend on when the event loop runs.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/async/wait_for.h"
#include "platform/widgets/image_editor/editor_canvas.h"
#include "platform/widgets/image_editor/editor_close_dialog.h"
#include "platform/widgets/image_editor/editor_panels.h"
#include "platform/widgets/image_editor/editor_renderer.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/widgets/horizon_straightener_overlay.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "src/features/media/presentation/widgets/tilt_ruler_slider.h"
#include "testing/screenshots.h"
#include "testing/widgets/pointer_gestures.h"
#include "testing/widgets/test_pictures.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <turbojpeg.h>

#include <cmath>
#include <numbers>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Well away from white, so a corner uncovered by a tilt differs clearly from the picture.
const QColor kPictureColor(90, 140, 200);

// One colour all over, so that a pixel of another colour in the output comes from an edit or from
// outside the picture.
QByteArray plainJpeg(QSize size, QColor color = kPictureColor)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return qtJpeg(image);
}

// The quarters are red and green above, blue and yellow below. A single pixel in each is enough to
// tell how the picture was turned or mirrored.
QByteArray quadrantJpeg(QSize size)
{
    return qtJpeg(quadrantPicture(size));
}

// The red channels, 210 and 40, lie equally far from the 125 at which horizonRow divides sky from
// ground.
const QColor kSkyColor(210, 70, 60);
const QColor kGroundColor(40, 60, 200);

// A landscape whose horizon runs through the middle, falling to the right by slopeDegrees.
QByteArray horizonJpeg(QSize size, double slopeDegrees)
{
    QImage image(size, QImage::Format_RGB32);
    const double slope = std::tan(slopeDegrees * std::numbers::pi / 180.0);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Rows count downwards, so a positive slope falls to the right. For 600 x 400 at 10
            // degrees the horizon runs from row 147 at the left edge, which is 200 - 300 * 0.176,
            // to about row 253 at the right.
            const double horizonY = size.height() / 2.0 + (x - size.width() / 2.0) * slope;
            image.setPixelColor(x, y, y < horizonY ? kSkyColor : kGroundColor);
        }
    }
    return qtJpeg(image);
}

// The first row of the column below the sky, or -1.
int horizonRow(const QImage& picture, int x)
{
    // Scans from the top, so a column that begins with ground gives 0 and one that is all sky
    // gives -1. A caller that needs a real horizon has to refuse both.
    for (int y = 0; y < picture.height(); ++y) {
        if (picture.pixelColor(x, y).red() < 125) {
            return y;
        }
    }
    return -1;
}

// Each channel must be within the tolerance on its own. JPEG encoding and scaling shift colours a
// little, so exact equality would fail on decoded pictures.
bool near(QColor actual, QColor expected, int tolerance = 45)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// State and setTiltRad use radians, while the ruler, the overlay and the test rows use degrees.
double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Whether the crop's four corners, taken back through the tilt, lie on the picture.
bool insideTurnedPicture(const EditorGeometry& geometry, QSizeF pictureSize)
{
    // The crop is kept in the frame of the turned picture, so the inverse transform takes its
    // corners back to the upright one. Four corners are enough: if they lie in a rectangle, so
    // does everything between them.
    const QTransform back = tiltTransform(geometry, pictureSize).inverted();
    // A thousandth of a pixel of slack absorbs rounding, since the largest crop touches the
    // picture's edges.
    const QRectF picture = QRectF(QPointF(0, 0), pictureSize).adjusted(-1e-3, -1e-3, 1e-3, 1e-3);
    const QRectF crop = geometry.crop;
    for (const QPointF corner :
         {crop.topLeft(), crop.topRight(), crop.bottomLeft(), crop.bottomRight()}) {
        if (!picture.contains(back.map(corner))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test calls a slot with the suffix _data before the test of the same name and runs that test
// once per row, with init and cleanup around each run.
class TestImageEditorWidget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Done once, before any widget exists. Without animations a toast has no moving phase that
        // a check could catch.
        AppThemeData::apply(qApp);
        ToastWidget::setAnimationsEnabled(false);
    }

    void init()
    {
        // No editor is made here: the ruler and overlay tests put their widget straight into the
        // window, and the others choose their own picture through openScreen.
        m_window = new QWidget();
        m_window->resize(1100, 760);
        m_closed = 0;
        m_received.clear();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void cleanup()
    {
        // Takes the editor with it as a child. m_screen is a QPointer and is already null after
        // this.
        delete m_window;
        m_window = nullptr;
        m_screen = nullptr;
    }

    // The ruler on its own.
    void rulerTapAndDrag()
    {
        // The first callback gets each value as it changes, the second only the value at which a
        // drag ended.
        QList<double> changes;
        QList<double> ends;
        auto* ruler = new TiltRulerSlider(
            0.0, [&](double value) { changes.append(value); },
            [&](double value) { ends.append(value); }, m_window);
        // The room at both sides is added to the width so that the scale itself is exactly 400
        // pixels long. Its 90 degrees, from -45 to 45, then give 0.225 degrees per pixel.
        ruler->setGeometry(0, 0, 400 + 2 * TiltRulerSlider::kSideRoomPx, 48);
        ruler->show();
        const double side = TiltRulerSlider::kSideRoomPx;
        const double width = ruler->rulerWidth();
        QCOMPARE(width, 400.0);

        pointerPress(ruler, QPointF(side + width / 2, 24));
        pointerRelease(ruler, QPointF(side + width / 2, 24));
        // The press reports the value under it even though it equals the one shown, and the
        // release adds no second report.
        QCOMPARE(changes, QList<double>({0.0}));
        QVERIFY(ends.isEmpty()); // a tap alone does not end a change
        QCOMPARE(ruler->label(), QStringLiteral("0"));

        pointerPress(ruler, QPointF(side + width / 4, 24));
        pointerRelease(ruler, QPointF(side + width / 4, 24));
        // A quarter of the way along gives -45 + 90 * 0.25 = -22.5. The label shows whole degrees
        // and rounds the half away from zero, while the reported value keeps its fraction.
        QCOMPARE(changes.last(), -22.5);
        QCOMPARE(ruler->label(), QStringLiteral("-23"));
        QVERIFY(ends.isEmpty());

        // Dragging past the right end holds the value at 45 and ends the change there.
        pointerDrag(ruler, QPointF(side + width / 2, 24), QPointF(side + width + 90, 24));
        QCOMPARE(changes.last(), 45.0);
        QCOMPARE(ends, QList<double>({45.0}));
        // The other end holds in the same way: a pointer far left of the widget still gives -45.
        pointerDrag(ruler, QPointF(side + 10, 24), QPointF(-200, 24));
        QCOMPARE(ends.last(), -45.0);

        // A new value from the owner moves the marker; the same value keeps the one shown.
        ruler->setValue(12.0);
        QCOMPARE(ruler->shownValue(), 12.0);
        ruler->setValue(70.0);
        // Values from the owner are clamped to the same range as those from a drag.
        QCOMPARE(ruler->shownValue(), 45.0);
    }

    // The horizon layer on its own.
    void horizonLineAndPlainClick()
    {
        QList<double> angles;
        auto* overlay =
            new HorizonStraightenerOverlay([&](double angle) { angles.append(angle); }, m_window);
        overlay->setGeometry(0, 0, 600, 400);
        overlay->show();
        QCOMPARE(overlay->hint()->text(), QStringLiteral("Tracez une ligne sur l'horizon"));

        // Press and release at one point give a line without a direction, so there is no angle to
        // report. The stored ends are dropped all the same, or the next line would start with old
        // ones.
        pointerPress(overlay, QPointF(200, 200));
        pointerRelease(overlay, QPointF(200, 200));
        QVERIFY(angles.isEmpty()); // a plain click reports no angle
        QVERIFY(!overlay->start() && !overlay->end());

        // Drawn from right to left and falling to the left, which is the same line as one rising
        // to the right, hence -10. The direction of the drawing must not matter: taken as it is
        // drawn, the vector would point at 170 degrees.
        pointerDrag(overlay, QPointF(500, 150), QPointF(100, 150 + 400 * std::tan(radians(10))));
        QCOMPARE(angles.size(), 1);
        QVERIFY2(std::abs(angles.first() + 10.0) < 1e-6,
                 qPrintable(QString::number(angles.first())));
        // The drawn line is gone after the release.
        QVERIFY(!overlay->start() && !overlay->end());

        pointerPress(overlay, QPointF(100, 100));
        pointerMove(overlay, QPointF(100, 300));
        QVERIFY(overlay->start() && overlay->end());
        pointerRelease(overlay, QPointF(100, 300));
        // A vertical line is the limit of the range and is reported as 90. The overlay passes on
        // steep angles, and refusing them is left to the editor widget.
        QCOMPARE(angles.last(), 90.0);
    }

    void flipVTwiceGivesTheOriginal()
    {
        openScreen(quadrantJpeg(QSize(400, 300)));
        click("CropToolButton");
        QCOMPARE(editor()->currentTool(), ImageEditorTool::CropRotate);
        const QImage before = editor()->renderOutput();
        click("FlipVButton");
        // A vertical mirror is kept as a horizontal mirror with two quarter turns, so there is no
        // separate flag for it.
        QCOMPARE(editor()->state().geometry.orientation, (EditorOrientation{2, true}));
        QCOMPARE(editor()->historyPosition(), 1); // one press, one undo step
        const QImage flipped = editor()->renderOutput();
        // The top left now shows what was at the bottom left, and the top right what was at the
        // bottom right.
        QVERIFY(near(flipped.pixelColor(20, 20), Qt::blue));
        QVERIFY(near(flipped.pixelColor(380, 20), Qt::yellow));
        click("FlipVButton");
        QCOMPARE(editor()->state().geometry.orientation, EditorOrientation());
        QCOMPARE(editor()->historyPosition(), 2);
        const QImage after = editor()->renderOutput();
        QCOMPARE(after.size(), before.size());
        // One point in each quarter, 20 pixels from the edges, where the colour is even. Both
        // renderings have the same geometry, so the pixels are compared exactly.
        for (const QPoint point :
             {QPoint(20, 20), QPoint(380, 20), QPoint(20, 280), QPoint(380, 280)}) {
            QCOMPARE(after.pixelColor(point), before.pixelColor(point));
        }
    }

    void horizonAnimationEndsOnTheClampedTarget()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        // With true as its second argument the call records a history step, as the end of a drag
        // does.
        editor()->setTiltRad(radians(-20), true);
        const int position = editor()->historyPosition();
        const int length = editor()->historyLength();
        // Horizon mode takes the place of the ruler and of the editor's own tilt mode, so that
        // only one of them can change the tilt.
        click("RegleButton");
        QVERIFY(m_screen->horizonMode());
        QVERIFY(!m_screen->rulerShown());
        QVERIFY(m_screen->horizonOverlay());
        QVERIFY(!editor()->ownTiltModeEnabled());

        // Collects the tilt at each state change, so the path of the straightening can be checked
        // as well as its end.
        QList<double> tilts;
        connect(editor(), &ImageEditorView::stateChanged, this,
                [&]() { tilts.append(editor()->tiltRad()); });
        QElapsedTimer clock;
        clock.start();
        // Drawn at 30 degrees: -20 - 30 is held at -45.
        m_screen->applyHorizonAngle(30.0);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->horizonMode(), 5000);
        const qint64 elapsedMs = clock.elapsed();
        // Minus pi / 4, the limit of -45 degrees in radians. The steps before it change the tilt
        // but leave the history alone, so it grows by one in all.
        QCOMPARE(editor()->tiltRad(), -0.7853981633974483);
        QCOMPARE(editor()->historyPosition(), position + 1);
        QCOMPARE(editor()->historyLength(), length + 1);
        // The first of the 28 steps comes at once, which leaves 27 waits between them as the
        // shortest possible run.
        QVERIFY2(elapsedMs >= 27 * ImageEditorWidget::kHorizonStepMs,
                 qPrintable(QString::number(elapsedMs)));
        // 28 eased steps, each further on, then the final one.
        QVERIFY(tilts.size() >= 29);
        // The tilt goes from -20 to -45, so it may only fall. The tiny slack is for rounding
        // between two nearly equal values.
        for (qsizetype index = 1; index < tilts.size(); ++index) {
            QVERIFY(tilts.at(index) <= tilts.at(index - 1) + 1e-12);
        }
        QVERIFY(!m_screen->horizonOverlay());
        // One straightening is one undo step.
        editor()->undo();
        QVERIFY(std::abs(editor()->tiltRad() - radians(-20)) < 1e-12);
    }

    void leavingTheStraighteningMidwayCancelsIt_data()
    {
        // The column holds the object name of the button that leaves the straightening.
        QTest::addColumn<QString>("leave");
        QTest::newRow("back") << QStringLiteral("CropBackButton");
        QTest::newRow("reset") << QStringLiteral("ResetButton");
    }

    // Back or "Reset" while a drawn horizon still turns the picture: no later step of it
    // applies, and the saved picture is the one saved without it.
    void leavingTheStraighteningMidwayCancelsIt()
    {
        QFETCH(QString, leave);
        const QByteArray original = quadrantJpeg(QSize(600, 400));
        // The same edit and save for both runs, so their bytes can be compared.
        const auto quarterTurnAndSave = [this]() {
            // Back closes the crop tool, so it is opened again only when it is not the current
            // one.
            if (editor()->currentTool() != ImageEditorTool::CropRotate) {
                click("CropToolButton");
            }
            click("RotateButton");
            click("ApplyButton");
            click("SaveButton");
            QTRY_VERIFY_WITH_TIMEOUT(!m_received.isEmpty(), 20000);
        };
        openScreen(original);
        quarterTurnAndSave();
        // Taking the entry out empties the list. The second save would otherwise be found at once
        // through the first one's bytes.
        const QByteArray withoutTilt = m_received.takeFirst();

        openScreen(original);
        click("CropToolButton");
        click("RegleButton");
        const int historyLength = editor()->historyLength();
        // The first step is applied within this call, so the tilt has already changed when the
        // next line reads it.
        m_screen->applyHorizonAngle(10.0);
        QVERIFY(editor()->tiltRad() != 0.0);
        click(leave);
        QCOMPARE(editor()->tiltRad(), 0.0);
        // The straightening would have gone on for 28 steps: none of them comes.
        QVERIFY(!QTest::qWaitFor([this]() { return editor()->tiltRad() != 0.0; },
                                 4 * ImageEditorWidget::kHorizonSteps *
                                     ImageEditorWidget::kHorizonStepMs));
        // Leaving may add a step of its own, but the interrupted straightening must not add one
        // beside it.
        QVERIFY(editor()->historyLength() <= historyLength + 1);
        quarterTurnAndSave();
        QCOMPARE(m_received.size(), 1);
        // The same picture with the same geometry encodes to the same bytes, so even a small tilt
        // left over would show as a difference.
        QVERIFY(m_received.first() == withoutTilt);
    }

    void anEditDuringTheStraighteningEndsIt_data()
    {
        QTest::addColumn<QString>("edit");
        // How far the history position and length must move from their values before the
        // straightening. The numbers count the edit alone.
        QTest::addColumn<int>("positionMove");
        QTest::addColumn<int>("lengthMove");
        QTest::newRow("ruler drag") << QStringLiteral("ruler") << 1 << 1;
    }

    // An edit while a drawn horizon still turns the picture wins: the tilt stays where the edit
    // left it and the history holds the edit's own step only.
    void anEditDuringTheStraighteningEndsIt()
    {
        QFETCH(QString, edit);
        QFETCH(int, positionMove);
        QFETCH(int, lengthMove);
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        editor()->setTiltRad(radians(-20), true);
        // Taken after the first tilt was recorded, so that step is part of the starting point and
        // must survive.
        const int position = editor()->historyPosition();
        const int length = editor()->historyLength();
        TiltRulerSlider* ruler = nullptr;
        if (edit == QLatin1String("ruler")) {
            // The ruler laid out beforehand, so that the drag comes within the straightening.
            click("TiltButton");
            QVERIFY((ruler = m_screen->ruler()));
            QTRY_VERIFY(ruler->width() > 200);
        } else {
            click("RegleButton");
        }

        // Drawn at 30 degrees: -20 - 30 is held at -45. Its first step comes at once; the edit
        // follows before the next one, without a turn of the event loop.
        m_screen->applyHorizonAngle(30.0);
        // The first step has already gone below -20 degrees, which proves that the edit really
        // comes in the middle.
        QVERIFY(m_screen->isStraightening());
        QVERIFY(editor()->tiltRad() < radians(-20));
        if (ruler) {
            const double y = ruler->height() / 2.0;
            // The press sets the value under the pointer, so the drag may start at 0 although the
            // picture stands near -20.
            pointerDrag(ruler, QPointF(ruler->xForValue(0), y), QPointF(ruler->xForValue(10), y));
            QVERIFY(std::abs(editor()->tiltRad() - radians(10)) < 1e-9);
        } else {
            button(edit)->click();
        }
        // Kept for the comparison after the wait: a late step of the straightening would move the
        // tilt away from it.
        const double tiltAfterEdit = editor()->tiltRad();
        QCOMPARE(editor()->historyPosition(), position + positionMove);
        QCOMPARE(editor()->historyLength(), length + lengthMove);

        // The event loop runs here, so a timer still pending gets its chance to do harm before the
        // final checks.
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isStraightening(), 5000);
        QCOMPARE(editor()->tiltRad(), tiltAfterEdit);
        QCOMPARE(editor()->historyPosition(), position + positionMove);
        QCOMPARE(editor()->historyLength(), length + lengthMove);
    }

    void applyingDuringTheStraighteningAppliesItsTarget_data()
    {
        QTest::addColumn<QString>("path");
        // The three ways in are a press of the button, the Space key on it, and a direct call of
        // save without applying first.
        QTest::newRow("Appliquer") << QStringLiteral("click");
        QTest::newRow("Appliquer, Space key") << QStringLiteral("key");
        QTest::newRow("Sauvegarder") << QStringLiteral("save");
    }

    // Applying or saving while a drawn horizon still turns the picture applies the
    // straightening as it would end by itself: the tilt at its target as one history step,
    // horizon mode left, and the saved picture with its horizon level.
    void applyingDuringTheStraighteningAppliesItsTarget()
    {
        QFETCH(QString, path);
        const QByteArray original = horizonJpeg(QSize(600, 400), 10.0);

        // The straightening left to end by itself.
        openScreen(original);
        click("CropToolButton");
        // The baseline for both runs. The second editor opens on the same bytes and so starts from
        // the same history.
        const int position = editor()->historyPosition();
        const int length = editor()->historyLength();
        QVERIFY(drawAlongTheHorizon(10.0));
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->isStraightening(), 5000);
        QVERIFY(!m_screen->horizonMode());
        // The state reached without interference. The second run has to match it exactly.
        const EditorState ended = editor()->state();
        // A horizon falling 10 degrees to the right needs a tilt of -10, hence the sum. The 0.3
        // degrees allow for the line being drawn through widget coordinates.
        QVERIFY2(std::abs(ended.geometry.tiltRad + radians(10)) < radians(0.3),
                 qPrintable(QString::number(ended.geometry.tiltRad)));
        QCOMPARE(editor()->historyPosition(), position + 1);
        QCOMPARE(editor()->historyLength(), length + 1);
        click("ApplyButton");
        click("SaveButton");
        QTRY_VERIFY_WITH_TIMEOUT(!m_received.isEmpty(), 20000);
        const QByteArray endedBytes = m_received.takeFirst();
        QImage level;
        QVERIFY(level.loadFromData(endedBytes, "JPEG"));
        // Compares the horizon near both sides of the saved picture. In the original, columns 60
        // and 540 lie about 480 * 0.176 = 85 rows apart, so a difference of at most 3 shows a
        // level horizon.
        const int leftRow = horizonRow(level, level.width() / 10);
        const int rightRow = horizonRow(level, level.width() * 9 / 10);
        QVERIFY2(leftRow > 0 && std::abs(leftRow - rightRow) <= 3,
                 qPrintable(QStringLiteral("%1, %2").arg(leftRow).arg(rightRow)));

        // The same horizon, applied or saved at once, while it still turns the picture.
        openScreen(original);
        click("CropToolButton");
        QVERIFY(drawAlongTheHorizon(10.0));
        QVERIFY(m_screen->isStraightening());
        // More than 5 degrees are still missing, so about -5 or higher with a target of -10. A
        // straightening that had nearly ended would prove nothing here.
        QVERIFY(editor()->tiltRad() > ended.geometry.tiltRad + radians(5));
        if (path == QLatin1String("click")) {
            // Pressed directly and not through click, which handles events afterwards. The checks
            // below must see what the press itself did, with no timed step in between.
            button("ApplyButton")->click();
        } else if (path == QLatin1String("key")) {
            QAbstractButton* apply = button("ApplyButton");
            // A key press works only on the button that has the focus, so that is set first.
            apply->setFocus();
            QTest::keyClick(apply, Qt::Key_Space);
        } else {
            // Starts the coroutine without waiting for it. The checks follow at once, so the tilt
            // must have reached its target before save first suspends.
            fireAndForget(m_screen->save());
        }
        QCOMPARE(editor()->tiltRad(), ended.geometry.tiltRad);
        QCOMPARE(editor()->state(), ended);
        QCOMPARE(editor()->historyPosition(), position + 1);
        QCOMPARE(editor()->historyLength(), length + 1);
        QVERIFY(!m_screen->isStraightening());
        QVERIFY(!m_screen->horizonMode());
        // Applying returns to the main view, from which the picture still has to be saved. The
        // save row has already started its own save.
        if (path != QLatin1String("save")) {
            QCOMPARE(editor()->currentTool(), ImageEditorTool::Main);
            click("SaveButton");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_received.isEmpty(), 20000);
        QCOMPARE(m_received.size(), 1);
        // Cutting the straightening short must not change the result, so the bytes have to equal
        // those of the run that ended by itself.
        QVERIFY(m_received.first() == endedBytes);
        QImage saved;
        QVERIFY(saved.loadFromData(m_received.first(), "JPEG"));
        // The row's tag goes into the name, so the three rows do not overwrite one another's
        // picture.
        QVERIFY(saveScreenshot(saved, QStringLiteral("applied during straightening, %1.png")
                                          .arg(QString::fromLatin1(QTest::currentDataTag()))));
    }

    void anUndoDuringTheStraighteningUndoesItOnly_data()
    {
        // Either a button's object name or the word crop, which stands for a drag on the canvas.
        QTest::addColumn<QString>("before");
        QTest::newRow("Flip") << QStringLiteral("FlipButton");
        QTest::newRow("crop") << QStringLiteral("crop");
        QTest::newRow("Rotate") << QStringLiteral("RotateButton");
    }

    // "Annuler" while a drawn horizon still turns the picture takes back that straightening
    // alone: the tilt and every edit before it stay, horizon mode ends and the crop can be
    // dragged at once.
    void anUndoDuringTheStraighteningUndoesItOnly()
    {
        QFETCH(QString, before);
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        EditorCanvas* canvas = editor()->canvas();
        editor()->setTiltRad(radians(-5), true);
        if (before == QLatin1String("crop")) {
            const QRectF crop = canvas->cropRectOnWidget();
            pointerDrag(canvas, crop.topLeft(), crop.topLeft() + QPointF(60, 40));
        } else {
            click(before);
        }
        // Taken before the horizon is drawn. The undo has to lead back to exactly this state.
        const EditorState edited = editor()->state();
        const int position = editor()->historyPosition();
        const int length = editor()->historyLength();
        // The tilt and the edit after it are one step each. With both recorded, an undo that went
        // one step too far would show.
        QVERIFY(position >= 2);

        QVERIFY(startStraightening());
        // The straightening is not in the history until it ends, so taking it back leaves position
        // and length as they were.
        click("UndoButton");

        QVERIFY(!m_screen->isStraightening());
        QVERIFY(!m_screen->horizonMode());
        QCOMPARE(editor()->state(), edited);
        QCOMPARE(editor()->historyPosition(), position);
        QCOMPARE(editor()->historyLength(), length);
        // Gives a delayed return of the overlay a short time to happen before the crop is dragged.
        QVERIFY(!horizonOverlayComesBack());

        dragCropCornerInwards();
        // A failed check inside a helper returns only from the helper, so the test has to ask
        // before it goes on.
        if (QTest::currentTestFailed()) {
            return;
        }
        // The crop drag is the only new step. The interrupted straightening leaves none behind.
        QCOMPARE(editor()->historyLength(), length + 1);
        QVERIFY(std::abs(editor()->tiltRad() - radians(-5)) < 1e-12);
        QCOMPARE(editor()->state().geometry.orientation, edited.geometry.orientation);
    }

    void everyEditDuringTheStraighteningEndsHorizonMode_data()
    {
        QTest::addColumn<QString>("edit");
        // The two columns mirrored and quarterTurns describe the orientation the edit must add to
        // the earlier one, and positionMove how far it moves the history.
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<int>("positionMove");
        QTest::newRow("Flip") << QStringLiteral("FlipButton") << true << 0 << 1;
        QTest::newRow("Rotate") << QStringLiteral("RotateButton") << false << 1 << 1;
        // Flip V counts as a mirror with two quarter turns, as in the editor's own orientation.
        QTest::newRow("Flip V") << QStringLiteral("FlipVButton") << true << 2 << 1;
        // Redo brings back the one quarter turn that was undone during the preparation.
        QTest::newRow("Refaire") << QStringLiteral("RedoButton") << false << 1 << 1;
        // Undo is used up by the straightening itself, so neither the orientation nor the position
        // changes.
        QTest::newRow("Annuler") << QStringLiteral("UndoButton") << false << 0 << 0;
    }

    // An edit pressed while a drawn horizon still turns the picture takes back that
    // straightening, which is no step of the history yet, and ends horizon mode: every earlier
    // edit stays, the edit applies, and the next drag crops instead of drawing a horizon.
    void everyEditDuringTheStraighteningEndsHorizonMode()
    {
        QFETCH(QString, edit);
        QFETCH(bool, mirrored);
        QFETCH(int, quarterTurns);
        QFETCH(int, positionMove);
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        EditorCanvas* canvas = editor()->canvas();
        // Earlier edits: a tilt and a crop; then a quarter turn undone, for "Refaire" to redo.
        editor()->setTiltRad(radians(-5), true);
        const QRectF crop = canvas->cropRectOnWidget();
        pointerDrag(canvas, crop.topLeft(), crop.topLeft() + QPointF(60, 40));
        // The turn is made and taken back so that the history holds one state ahead of the current
        // position.
        click("RotateButton");
        click("UndoButton");
        const EditorState earlier = editor()->state();
        const int position = editor()->historyPosition();
        const int length = editor()->historyLength();
        QCOMPARE(position, 2);
        // The length counts states and the position is an index from 0. The start, the tilt, the
        // crop and the undone turn make four states, with the crop at position 2.
        QCOMPARE(length, 4);

        QVERIFY(startStraightening());
        click(edit);

        QVERIFY(!m_screen->horizonMode());
        QVERIFY(!m_screen->isStraightening());
        EditorState expected = earlier;
        EditorOrientation& orientation = expected.geometry.orientation;
        if (mirrored) {
            // Built from the earlier orientation, the mirror first and the turns after it. For a
            // mirror and a single quarter turn the order would change the result.
            orientation = orientation.mirroredHorizontally();
        }
        for (int turn = 0; turn < quarterTurns; ++turn) {
            orientation = orientation.turnedCounterClockwise();
        }
        QCOMPARE(editor()->state(), expected);
        QCOMPARE(editor()->historyPosition(), position + positionMove);
        // The length stays at 4 in each row. Flip, Rotate and Flip V drop the undone turn and add
        // their own state, redo only moves forward, and undo keeps the history as it is.
        QCOMPARE(editor()->historyLength(), length);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("edit during straightening, %1.png")
                                             .arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY(!horizonOverlayComesBack());

        dragCropCornerInwards();
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(editor()->historyPosition(), position + positionMove + 1);
        // A new step drops whatever lay ahead, so the length is the new position plus one. After
        // Flip that is position 4 and length 5, after undo position 3 and length 4.
        QCOMPARE(editor()->historyLength(), position + positionMove + 2);
        QCOMPARE(editor()->state().geometry.orientation, expected.geometry.orientation);
        QCOMPARE(editor()->tiltRad(), expected.geometry.tiltRad);
        // No straightening comes back to turn the picture after the edit.
        QVERIFY(!QTest::qWaitFor([this]() { return m_screen->isStraightening(); },
                                 4 * ImageEditorWidget::kHorizonStepMs));
        QCOMPARE(editor()->tiltRad(), expected.geometry.tiltRad);
    }

    void tiltedOutputKeepsNoWhiteCorner_data()
    {
        QTest::addColumn<double>("tiltDegrees");
        // How the tilt is made: set calls the editor directly, ruler drags the ruler, and horizon
        // draws a line on the overlay.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<int>("quarterTurns");
        QTest::addColumn<bool>("manualCrop");
        QTest::newRow("upright") << 0.0 << "set" << false << 0 << false;
        QTest::newRow("3") << 3.0 << "set" << false << 0 << false;
        QTest::newRow("-3") << -3.0 << "set" << false << 0 << false;
        QTest::newRow("10 by the ruler") << 10.0 << "ruler" << false << 0 << false;
        QTest::newRow("-10 by the horizon") << -10.0 << "horizon" << false << 0 << false;
        QTest::newRow("45") << 45.0 << "set" << false << 0 << false;
        QTest::newRow("-45") << -45.0 << "set" << false << 0 << false;
        QTest::newRow("10 mirrored") << 10.0 << "set" << true << 0 << false;
        QTest::newRow("-10 quarter turn") << -10.0 << "set" << false << 1 << false;
        // 45 degrees is the end of the tilt range, where the upright rectangle inside the picture
        // is smallest. It is joined here with a mirror and a quarter turn.
        QTest::newRow("45 mirrored, turned") << 45.0 << "set" << true << 1 << false;
        QTest::newRow("-3 half turn") << -3.0 << "set" << false << 2 << false;
        QTest::newRow("10 then a crop") << 10.0 << "set" << false << 0 << true;
        QTest::newRow("-45 turned, then a crop") << -45.0 << "set" << false << 1 << true;
    }

    // The saved picture of a straightened photo is the largest upright rectangle of the crop's
    // shape inside the turned picture: none of its pixels lies outside the photo.
    void tiltedOutputKeepsNoWhiteCorner()
    {
        QFETCH(double, tiltDegrees);
        QFETCH(QString, tool);
        QFETCH(bool, flip);
        QFETCH(int, quarterTurns);
        QFETCH(bool, manualCrop);
        const QSizeF pictureSize(600, 400);
        openScreen(plainJpeg(pictureSize.toSize()));
        click("CropToolButton");
        EditorCanvas* canvas = editor()->canvas();
        // The orientation is changed before the tilt, so that the tilt is applied to a picture
        // already mirrored or turned.
        if (flip) {
            click("FlipButton");
        }
        for (int turn = 0; turn < quarterTurns; ++turn) {
            click("RotateButton");
        }
        if (tool == QLatin1String("ruler")) {
            click("TiltButton");
            TiltRulerSlider* ruler = nullptr;
            // The width is part of the condition because the drag's positions are worked out from
            // it.
            QTRY_VERIFY((ruler = m_screen->ruler()) && ruler->width() > 200);
            const double y = ruler->height() / 2.0;
            pointerDrag(ruler, QPointF(ruler->xForValue(0), y),
                        QPointF(ruler->xForValue(tiltDegrees), y));
        } else if (tool == QLatin1String("horizon")) {
            click("RegleButton");
            QVERIFY(m_screen->horizonOverlay());
            const double run = 300;
            // For -10 degrees the line ends 300 * 0.176 = 53 pixels lower than it began, a horizon
            // falling to the right, which gives a tilt of -10.
            pointerDrag(m_screen->horizonOverlay(), QPointF(100, 200),
                        QPointF(100 + run, 200 - run * std::tan(radians(tiltDegrees))));
            // The tilt is only at its target when the last step has been made, and the last step
            // also ends horizon mode.
            QTRY_VERIFY_WITH_TIMEOUT(!m_screen->horizonMode(), 5000);
        } else {
            editor()->setTiltRad(radians(tiltDegrees), true);
        }
        // Each of the three tools must reach the same tilt, and a mirror or turn must not change
        // its sign.
        QVERIFY2(std::abs(editor()->tiltRad() - radians(tiltDegrees)) < 1e-9,
                 qPrintable(QString::number(editor()->tiltRad())));
        if (manualCrop) {
            // One corner drawn in, the opposite one pulled far out past the picture.
            const QRectF crop = canvas->cropRectOnWidget();
            pointerDrag(canvas, crop.topLeft(), crop.topLeft() + QPointF(70, 40));
            const QRectF inner = canvas->cropRectOnWidget();
            // The far pull tries to take the crop past the picture. It has to stop where a corner
            // would leave the turned photo, which the check after it confirms.
            pointerDrag(canvas, inner.bottomRight(), inner.bottomRight() + QPointF(300, 300));
            QVERIFY(insideTurnedPicture(editor()->state().geometry, pictureSize));
        }
        // Read before applying and saving, for the size the decoded picture must have.
        const EditorState saved = editor()->state();
        click("ApplyButton");
        click("SaveButton");
        QTRY_VERIFY_WITH_TIMEOUT(!m_received.isEmpty(), 20000);
        QImage decoded;
        QVERIFY(decoded.loadFromData(m_received.first(), "JPEG"));

        QSizeF expected = manualCrop ? saved.geometry.crop.size()
                                     : largestUprightSize(pictureSize, radians(tiltDegrees));
        // The crop's size does not include quarter turns. After an odd number of them the output
        // has its sides swapped, so a crop of 500 x 300 is saved as 300 x 500.
        if (quarterTurns % 2 == 1) {
            expected.transpose();
        }
        // Two pixels either way allow for rounding to whole pixels.
        QVERIFY2(std::abs(decoded.width() - expected.width()) <= 2 &&
                     std::abs(decoded.height() - expected.height()) <= 2,
                 qPrintable(QStringLiteral("%1 x %2, not %3 x %4")
                                .arg(decoded.width())
                                .arg(decoded.height())
                                .arg(expected.width())
                                .arg(expected.height())));
        QCOMPARE(nearWhiteEdgePixels(decoded), 0);
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(decoded.width() - 1, 0), QPoint(0, decoded.height() - 1),
              QPoint(decoded.width() - 1, decoded.height() - 1)}) {
            // A narrower tolerance than near's default, because a corner blended with white would
            // be the first sign of a crop that is slightly too large.
            QVERIFY2(near(decoded.pixelColor(corner), kPictureColor, 16),
                     qPrintable(decoded.pixelColor(corner).name()));
        }
    }

    void tooSteepALineIsRefused()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        // The refusal is told through a toast, so this test needs a host in the window. The host
        // is added to a window already on screen and has to be shown explicitly.
        auto* host = new ToastHost(m_window);
        host->show();
        click("CropToolButton");
        click("RegleButton");
        QVERIFY(m_screen->horizonMode());
        const int length = editor()->historyLength();
        // Steep lines drawn on the overlay itself.
        HorizonStraightenerOverlay* overlay = m_screen->horizonOverlay();
        // 100 pixels across and about 119 down make 50 degrees, past the limit of 45. The overlay
        // reports the angle and the editor widget turns it down.
        pointerDrag(overlay, QPointF(100, 50), QPointF(200, 50 + 100 * std::tan(radians(50))));
        // Refusing happens during the release itself: horizon mode is left and no straightening
        // starts, so tilt and history stay as they were.
        QVERIFY(!m_screen->horizonMode());
        QCOMPARE(editor()->tiltRad(), 0.0);
        QCOMPARE(editor()->historyLength(), length);
        QTRY_COMPARE(host->toasts().size(), 1);
        QCOMPARE(host->toasts().first()->options().description,
                 QStringLiteral("L'angle est trop grand (> 45°)."));
    }

    void plainClickInHorizonModeChangesNothing()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        click("RegleButton");
        HorizonStraightenerOverlay* overlay = m_screen->horizonOverlay();
        QVERIFY(overlay);
        const QRectF cropBefore = editor()->state().geometry.crop;
        pointerPress(overlay, QPointF(300, 200));
        pointerRelease(overlay, QPointF(300, 200));
        QCoreApplication::processEvents();
        // The mode stays on, so another line can be drawn after an accidental click. Only a real
        // line or another tool ends it.
        QVERIFY(m_screen->horizonMode());
        QCOMPARE(editor()->tiltRad(), 0.0);
        QCOMPARE(editor()->state().geometry.crop, cropBefore);
        QCOMPARE(editor()->historyPosition(), 0);
    }

    void rulerDrivesTheTilt()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        click("TiltButton");
        QVERIFY(m_screen->rulerShown());
        TiltRulerSlider* ruler = m_screen->ruler();
        QVERIFY(ruler);
        // Positions on the ruler mean something only once it has been laid out.
        QTRY_VERIFY(ruler->width() > 200);
        // A drag moves the tilt live and records one step at its end.
        const double y = ruler->height() / 2.0;
        pointerPress(ruler, QPointF(ruler->xForValue(0), y));
        pointerMove(ruler, QPointF(ruler->xForValue(5), y));
        pointerMove(ruler, QPointF(ruler->xForValue(10), y));
        QVERIFY(std::abs(editor()->tiltRad() - radians(10)) < 1e-9);
        // Moves change the picture but not the history, or a single drag would need many presses
        // of undo.
        QCOMPARE(editor()->historyPosition(), 0);
        pointerRelease(ruler, QPointF(ruler->xForValue(10), y));
        QCOMPARE(editor()->historyPosition(), 1);
        // Undo moves the ruler back.
        click("UndoButton");
        QCOMPARE(editor()->tiltRad(), 0.0);
        // The ruler is asked for again after the undo, and has to show the tilt the history went
        // back to.
        QCOMPARE(m_screen->ruler()->shownValue(), 0.0);
        // "Règle" hides the ruler; "Tilt" hides the horizon tool.
        click("RegleButton");
        QVERIFY(m_screen->horizonMode());
        QVERIFY(!m_screen->rulerShown());
        click("TiltButton");
        QVERIFY(!m_screen->horizonMode());
        QVERIFY(m_screen->rulerShown());
        click("ResetButton");
        QVERIFY(!m_screen->horizonMode());
        QVERIFY(!m_screen->rulerShown());
    }

    void undoAndRedoAcrossTools()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        click("CropToolButton");
        // The property only changes how the button looks. It can still be pressed, which the end
        // of this test function relies on.
        QVERIFY(button("UndoButton")->property("dimmed").toBool());
        QVERIFY(button("RedoButton")->property("dimmed").toBool());
        click("RotateButton");
        QCOMPARE(editor()->state().geometry.orientation.quarterTurns, 1);
        QVERIFY(!button("UndoButton")->property("dimmed").toBool());
        click("ApplyButton");
        // Applying closes the tool without adding a step, so the turn stays the only one.
        QCOMPARE(editor()->currentTool(), ImageEditorTool::Main);

        click("PaintToolButton");
        QCOMPARE(editor()->paintMode(), PaintMode::FreeStyle);
        EditorCanvas* canvas = editor()->canvas();
        const QPointF centre = QRectF(canvas->rect()).center();
        pointerDrag(canvas, centre - QPointF(60, 0), centre + QPointF(60, 30));
        QCOMPARE(editor()->state().layers.size(), 1);
        // One step for the turn and one for the stroke. All tools share a single history, so the
        // steps line up across them.
        QCOMPARE(editor()->historyPosition(), 2);

        // The paint tool's undo walks back over the stroke and then over the turn.
        click("UndoButton");
        QCOMPARE(editor()->state().layers.size(), 0);
        QCOMPARE(editor()->state().geometry.orientation.quarterTurns, 1);
        click("UndoButton");
        QCOMPARE(editor()->state().geometry.orientation.quarterTurns, 0);
        QVERIFY(button("UndoButton")->property("dimmed").toBool());
        QVERIFY(!button("RedoButton")->property("dimmed").toBool());
        // At the end of the history the buttons still press, and change nothing.
        click("UndoButton");
        QCOMPARE(editor()->historyPosition(), 0);
        click("RedoButton");
        click("RedoButton");
        QCOMPARE(editor()->state().layers.size(), 1);
        QCOMPARE(editor()->state().geometry.orientation.quarterTurns, 1);
        QVERIFY(button("RedoButton")->property("dimmed").toBool());
        // A press past the end is ignored, and the position stays at 2.
        click("RedoButton");
        QCOMPARE(editor()->historyPosition(), 2);
        click("ApplyButton");

        // Leaving a tool without applying takes back what was done in it.
        click("CropToolButton");
        click("FlipButton");
        QVERIFY(editor()->state().geometry.orientation.flipped);
        click("CropBackButton");
        QVERIFY(!editor()->state().geometry.orientation.flipped);
        // The start, the turn and the stroke are left. Going back removes the flip from the
        // history as well, so redo cannot bring it back.
        QCOMPARE(editor()->historyLength(), 3);
    }

    void eraserAndObscuringStrokes()
    {
        openScreen(quadrantJpeg(QSize(600, 400)));
        click("PaintToolButton");
        EditorCanvas* canvas = editor()->canvas();
        // Lets the strokes be given in picture pixels, whatever scale the canvas shows the picture
        // at.
        const QTransform toWidget = canvas->pictureToWidget();
        // A free stroke, then the eraser across it: the stroke goes, as one step.
        const QPointF a = toWidget.map(QPointF(100, 300));
        const QPointF b = toWidget.map(QPointF(500, 300));
        pointerDrag(canvas, a, b);
        QCOMPARE(editor()->state().layers.size(), 1);
        clickPaintMode(QStringLiteral("Gomme"));
        const int position = editor()->historyPosition();
        // Runs down column 300 from row 200 to 380 and so crosses the stroke at row 300. The
        // eraser removes the whole layer it touches, not only the crossed part.
        pointerDrag(canvas, toWidget.map(QPointF(300, 200)), toWidget.map(QPointF(300, 380)));
        QCOMPARE(editor()->state().layers.size(), 0);
        QCOMPARE(editor()->historyPosition(), position + 1);

        // Pixelation and blur mix the colours under them (here across the red and green
        // quarters) and leave the rest alone.
        for (const QString& mode : {QStringLiteral("Pixeliser"), QStringLiteral("Flou")}) {
            clickPaintMode(mode);
            editor()->setLineWidthPx(40);
            // The stroke follows the border between the red and the green quarter, within the
            // upper half.
            pointerDrag(canvas, toWidget.map(QPointF(300, 20)), toWidget.map(QPointF(300, 180)));
            const QImage output = editor()->renderOutput();
            // Three pixels left of the border the picture is pure red, so a green part above 60
            // can only have come from the other side.
            const QColor mixed = output.pixelColor(297, 100);
            QVERIFY2(mixed.red() > 60 && mixed.green() > 60, qPrintable(mode + mixed.name()));
            QVERIFY(near(output.pixelColor(150, 100), Qt::red, 20));
            // Takes the stroke back, so that the second mode also works on the unchanged picture.
            editor()->undo();
        }
    }

    void textLayersMoveTurnAndGo()
    {
        openScreen(plainJpeg(QSize(600, 400)));
        click("TextToolButton");
        editor()->setText(QStringLiteral("Note"));
        click("ApplyButton");
        EditorCanvas* canvas = editor()->canvas();
        const QPointF centre = QRectF(canvas->rect()).center();
        // A click on the text chooses it; a drag moves it by as much, as one step.
        const int position = editor()->historyPosition();
        // The press selects the text and the same drag moves it, with no separate click needed
        // before.
        pointerDrag(canvas, centre, centre + QPointF(80, 40));
        QVERIFY(canvas->selectedLayer());
        // A copy, so the layer as it was after the move can still be compared when the editor's
        // own has changed.
        const auto moved = std::get<TextLayer>(*editor()->state().layers.first());
        // The centre is in the layer's own coordinates. With QTransform the left factor applies
        // first: layer to picture, then picture to widget, where the drag was measured.
        const QPointF movedCentre = (moved.toPicture * canvas->pictureToWidget()).map(moved.center);
        QVERIFY2(std::abs(movedCentre.x() - centre.x() - 80) < 1 &&
                     std::abs(movedCentre.y() - centre.y() - 40) < 1,
                 qPrintable(QString("%1 %2").arg(movedCentre.x()).arg(movedCentre.y())));
        QCOMPARE(editor()->historyPosition(), position + 1);
        // The turning handle turns and resizes it.
        const QPointF handle = canvas->rotateHandle();
        const QPointF from = handle - movedCentre;
        // Rows count downwards, so (-y, x) is a quarter turn clockwise. A handle 50 pixels above
        // the centre, (0, -50), goes to (100, 0), which is to the right at twice the distance.
        const QPointF turned(-from.y() * 2, from.x() * 2); // a quarter turn, twice as far
        pointerDrag(canvas, handle, movedCentre + turned);
        const auto after = std::get<TextLayer>(*editor()->state().layers.first());
        // The angle follows the handle's direction and the font size its distance from the centre,
        // so one drag sets both.
        QVERIFY(std::abs(after.angleRad - std::numbers::pi / 2) < 0.02);
        QVERIFY(std::abs(after.fontPx / moved.fontPx - 2.0) < 0.02);
        // "Modifier" opens the text tool on it; "Supprimer" removes it.
        pointerPress(canvas, canvas->editHandle());
        pointerRelease(canvas, canvas->editHandle());
        QCOMPARE(editor()->currentTool(), ImageEditorTool::Text);
        QCOMPARE(editor()->text(), QStringLiteral("Note"));
        editor()->setText(QStringLiteral("Note 2"));
        click("ApplyButton");
        // Editing replaces the layer in its place. A second layer would mean that the old text was
        // still there.
        QCOMPARE(editor()->state().layers.size(), 1);
        QCOMPARE(std::get<TextLayer>(*editor()->state().layers.first()).text,
                 QStringLiteral("Note 2"));
        // The text is pressed once more because the handles exist only for a selected layer.
        pointerPress(canvas, movedCentre);
        pointerRelease(canvas, movedCentre);
        QVERIFY(canvas->selectedLayer());
        pointerPress(canvas, canvas->removeHandle());
        pointerRelease(canvas, canvas->removeHandle());
        QCOMPARE(editor()->state().layers.size(), 0);
    }

    void theHistoryKeepsAThousandSteps()
    {
        openScreen(plainJpeg(QSize(300, 200)));
        QCOMPARE(editor()->config().historyLimitSteps, 1000);
        click("CropToolButton");
        for (int step = 1; step <= 1001; ++step) {
            // Odd steps use a new angle each time, 1.01 for step 1 and 1.03 for step 3, and even
            // ones use -1. Each call therefore differs from the one before it and records a step,
            // and the remaining angles show which step is which.
            editor()->setTiltRad(radians(step % 2 == 1 ? 1 + step / 100.0 : -1), true);
        }
        // A thousand steps need 1001 states. The 1001st step made 1002, so the oldest state was
        // dropped.
        QCOMPARE(editor()->historyLength(), 1001);
        int undone = 0;
        while (editor()->canUndo()) {
            editor()->undo();
            ++undone;
        }
        QCOMPARE(undone, 1000);
        // The state before the first step was dropped: the oldest left is the first step's.
        QCOMPARE(editor()->tiltRad(), radians(1.01));
        // Nothing is left to undo, yet the picture is not the original. Whether there are changes
        // must therefore not be judged by the history position alone.
        QVERIFY(editor()->hasChanges());
    }

    // The keyboard in "Modifications non sauvegardées": "Annuler" (stay) is the default and has
    // the focus at opening, so Enter and Space right after the question keep the edits; Tab
    // goes round the two buttons, and the focused one is ringed. "Quitter" keeps its filled
    // look either way.
    void unsavedChangesDialogByKeyboard_data()
    {
        // tabs is how often Tab is pressed before the key, and leaves says whether the editor must
        // close.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("enter") << 0 << int(Qt::Key_Return) << false;
        QTest::newRow("keypad enter") << 0 << int(Qt::Key_Enter) << false;
        QTest::newRow("space") << 0 << int(Qt::Key_Space) << false;
        QTest::newRow("tab, enter") << 1 << int(Qt::Key_Return) << true;
        QTest::newRow("tab, space") << 1 << int(Qt::Key_Space) << true;
        QTest::newRow("tab twice, enter") << 2 << int(Qt::Key_Return) << false;
    }

    void unsavedChangesDialogByKeyboard()
    {
        QFETCH(int, tabs);
        QFETCH(int, key);
        QFETCH(bool, leaves);
        // Keyboard focus is given only within the active window, so the test has to wait for that
        // before it sends keys.
        QApplication::setActiveWindow(m_window);
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        openScreen(plainJpeg(QSize(300, 200)));
        click("CropToolButton");
        click("RotateButton");
        click("ApplyButton");
        // The applied turn is an unsaved change, which makes Back ask first instead of closing.
        click("BackButton");
        EditorCloseDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<EditorCloseDialog*>()) && dialog->isVisible());
        // Set up before any key is pressed. It keeps the result even after the dialog has been
        // deleted.
        QSignalSpy finished(dialog, &QDialog::finished);
        QPushButton* confirm = dialog->confirmButton();
        QPushButton* cancel = dialog->cancelButton();
        QVERIFY(cancel->isDefault());
        QVERIFY(!confirm->isDefault());
        QTRY_VERIFY(cancel->hasFocus());
        // Both pictures are taken while "Annuler" has the focus, as the reference for the ring
        // that moves with Tab.
        const QImage confirmUnfocused = confirm->grab().toImage();
        const QImage cancelFocused = cancel->grab().toImage();
        // "Quitter" stays filled: above its label it is not the card's colour.
        const QColor cardColour =
            dialog->card()->grab().toImage().pixelColor(30, dialog->card()->height() / 2);
        // The point lies six pixels below the button's upper edge, over its fill and clear of the
        // label.
        QVERIFY(confirmUnfocused.pixelColor(confirm->width() / 2, 6) != cardColour);
        if (tabs == 0) {
            QVERIFY(saveScreenshot(m_window, QStringLiteral("unsaved changes, keyboard.png")));
        }
        for (int tab = 0; tab < tabs; ++tab) {
            // Asks for the focused widget at each round, since every Tab moves the focus on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // With two buttons in the ring an even number of tabs ends where it began, on "Annuler".
        QPushButton* focused = tabs % 2 == 0 ? cancel : confirm;
        QTRY_VERIFY(focused->hasFocus());
        if (tabs == 1) {
            QVERIFY(saveScreenshot(m_window, QStringLiteral("unsaved changes, tab.png")));
            // The ring follows the keyboard.
            QVERIFY(confirm->grab().toImage() != confirmUnfocused);
            // Both buttons change their look: one gains the ring and the other loses it.
            QVERIFY(cancel->grab().toImage() != cancelFocused);
        }
        QTest::keyClick(focused, Qt::Key(key));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(),
                 leaves ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // The dialog is not gone at the moment it finishes, so the event loop is given time to
        // delete it.
        QTRY_VERIFY(!m_window->findChild<EditorCloseDialog*>());
        QCOMPARE(m_closed, leaves ? 1 : 0);
    }

    void unsavedChangesDialogOnlyWithChanges()
    {
        openScreen(plainJpeg(QSize(300, 200)));
        click("BackButton");
        // The close callback only counts and leaves the editor in place, so the same one can be
        // used for the rest of the test.
        QTRY_COMPARE(m_closed, 1);
        QVERIFY(!m_window->findChild<EditorCloseDialog*>());

        click("CropToolButton");
        click("RotateButton");
        click("ApplyButton");
        click("BackButton");
        EditorCloseDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<EditorCloseDialog*>()) && dialog->isVisible());
        QVERIFY(findLabel(dialog, QStringLiteral("Modifications non sauvegardées")));
        QVERIFY(findLabel(
            dialog, QStringLiteral("Vous avez des modifications non sauvegardées. Voulez-vous "
                                   "vraiment quitter sans sauvegarder ?")));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Annuler"));
        QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Quitter"));
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_window->findChild<EditorCloseDialog*>());
        // Staying must not call the close callback, so the count remains that of the first press.
        QCOMPARE(m_closed, 1);

        click("BackButton");
        // Each question is a new dialog. The pointer to the last one is no longer valid and has to
        // be looked up again.
        QTRY_VERIFY((dialog = m_window->findChild<EditorCloseDialog*>()) && dialog->isVisible());
        QTest::keyClick(dialog, Qt::Key_Escape); // dismissed: stays
        QTRY_VERIFY(!m_window->findChild<EditorCloseDialog*>());
        QCOMPARE(m_closed, 1);

        click("BackButton");
        QTRY_VERIFY((dialog = m_window->findChild<EditorCloseDialog*>()) && dialog->isVisible());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(m_closed, 2);

        // Undoing every change leaves nothing to lose.
        openScreen(plainJpeg(QSize(300, 200)));
        click("CropToolButton");
        click("RotateButton");
        click("UndoButton");
        click("ApplyButton");
        click("BackButton");
        // The turn was undone, so the state equals the opened one and Back closes without asking.
        QTRY_COMPARE(m_closed, 3);
    }

    void undecodableBytesShowAnError()
    {
        // The editor never becomes ready with these bytes, so openScreen must not wait for it.
        openScreen(QByteArray("this is not a picture"), false);
        QTRY_VERIFY(!editor()->loadError().isEmpty());
        QVERIFY(!editor()->isReady());
        QCOMPARE(editor()->canvas()->message(), editor()->loadError());
        // Without a picture the tools do not open and saving delivers nothing. Back still has to
        // work, or the user would be stuck on the error.
        click("CropToolButton");
        QCOMPARE(editor()->currentTool(), ImageEditorTool::Main);
        click("SaveButton");
        QCoreApplication::processEvents();
        QVERIFY(m_received.isEmpty());
        click("BackButton");
        QTRY_COMPARE(m_closed, 1);
    }

    void roundTrip()
    {
        openScreen(plainJpeg(QSize(1200, 800)));
        EditorCanvas* canvas = editor()->canvas();

        // Crop and rotate: tilt by 10 degrees, then drag the top left corner inwards.
        click("CropToolButton");
        editor()->setTiltRad(radians(10), true);
        const QRectF crop = canvas->cropRectOnWidget();
        // The tilt has already drawn the crop in from the picture's edges, and the drag moves the
        // top left corner further.
        pointerDrag(canvas, crop.topLeft(), crop.topLeft() + QPointF(90, 60));
        const QRectF cropped = editor()->state().geometry.crop;
        // The crop is in picture pixels, not widget ones, so these limits do not depend on the
        // scale of the view.
        QVERIFY2(cropped.left() > 100 && cropped.top() > 60,
                 qPrintable(QString("%1 %2").arg(cropped.left()).arg(cropped.top())));
        // The corner opposite keeps its place inside the turned picture.
        QVERIFY(insideTurnedPicture(editor()->state().geometry, QSizeF(1200, 800)));
        QVERIFY(cropped.right() < 1200 && cropped.bottom() < 800);
        click("ApplyButton");

        // Paint an arrow, thick and red.
        click("PaintToolButton");
        clickPaintMode(QStringLiteral("Flèche"));
        QCOMPARE(editor()->paintMode(), PaintMode::Arrow);
        // Thick enough for the pixel at the middle of the shaft to be plain red after the output
        // is scaled and encoded.
        editor()->setLineWidthPx(14);
        const QRectF area = QRectF(canvas->rect());
        const QPointF arrowFrom = area.center() + QPointF(-220, 120);
        const QPointF arrowTo = area.center() + QPointF(-60, 120);
        pointerDrag(canvas, arrowFrom, arrowTo);
        QCOMPARE(editor()->state().layers.size(), 1);
        // Kept while the paint tool is still open, because the view can change with the tool. The
        // arrow's widget positions can be taken back to the picture only through the transform
        // they were drawn under.
        const QTransform arrowWidget = canvas->pictureToWidget();
        click("ApplyButton");

        // Write a text on a yellow box.
        click("TextToolButton");
        QVERIFY(editor()->textPanel()->isVisible());
        // Typed as real key presses into the panel's input, so the way from the field to the
        // editor's text is tested too.
        QTest::keyClicks(editor()->textPanel()->input(), QStringLiteral("Zone"));
        QCOMPARE(editor()->text(), QStringLiteral("Zone"));
        editor()->setToolColor(QColor(255, 220, 0));
        click("BackgroundModeButton");
        // One press of the button goes from plain letters to the filled box, which then takes the
        // tool colour.
        QCOMPARE(editor()->textBackgroundMode(), TextBackgroundMode::Filled);
        click("ApplyButton");
        QCOMPARE(editor()->state().layers.size(), 2);
        QCOMPARE(editor()->currentTool(), ImageEditorTool::Main);

        // Save.
        const EditorState saved = editor()->state();
        click("SaveButton");
        QTRY_VERIFY_WITH_TIMEOUT(!m_received.isEmpty(), 20000);
        // Closing follows the save callback, so it may come a little after the bytes.
        QTRY_COMPARE(m_closed, 1);
        QCOMPARE(m_received.size(), 1);
        // The text was noted from within the save callback, the only time the layer is up. By now
        // it must be hidden again.
        QCOMPARE(m_waitingText, QStringLiteral("Application des modifications..."));
        QVERIFY(!editor()->waitingOverlay()->isVisible());
        const QByteArray bytes = m_received.first();
        // 4:4:4 keeps colour at full resolution, so thin coloured strokes and letters do not bleed
        // into their surroundings.
        QCOMPARE(readJpegHeader(bytes).subsampling, int(TJSAMP_444));
        QImage decoded;
        QVERIFY(decoded.loadFromData(bytes, "JPEG"));
        // The crop has fractional sides, and the output must have them rounded to the nearest
        // whole pixel.
        const QSize expected(std::lround(saved.geometry.crop.width()),
                             std::lround(saved.geometry.crop.height()));
        QCOMPARE(decoded.size(), expected);

        // Leads from picture pixels through tilt and crop to pixels of the saved image, so points
        // known in the picture can be looked up there.
        const QTransform toOutput =
            pictureToTargetTransform(saved.geometry, QSizeF(1200, 800), decoded.size());
        // On the arrow's shaft.
        const QPointF shaft = toOutput.map(arrowWidget.inverted().map((arrowFrom + arrowTo) / 2));
        // The middle of the drag went back to picture coordinates through the inverse of the kept
        // transform, and from there to the output.
        QVERIFY2(near(decoded.pixelColor(shaft.toPoint()), Qt::red),
                 qPrintable(decoded.pixelColor(shaft.toPoint()).name()));
        // In the text's yellow box, left of the letters.
        const auto& text = std::get<TextLayer>(*saved.layers.at(1));
        const TextLayerLayout layout = layoutTextLayer(text);
        // The left factor applies first: from the layout to the layer, on to the picture, and then
        // to the output. The point lies 0.15 of the font size in from the box's left edge, in the
        // padding before the first letter.
        const QPointF inBox =
            (layout.placement * text.toPicture * toOutput)
                .map(QPointF(layout.box.left() + text.fontPx * 0.15, layout.box.center().y()));
        QVERIFY2(near(decoded.pixelColor(inBox.toPoint()), QColor(255, 220, 0)),
                 qPrintable(decoded.pixelColor(inBox.toPoint()).name()));
        // The picture elsewhere, up to its corners: the tilt uncovers none of them.
        QVERIFY(near(decoded.pixelColor(decoded.width() / 2, 30), kPictureColor, 20));
        // Two pixels in from the bottom right corner, opposite the one that was dragged, so it
        // shows whether the tilt alone left a white edge.
        QVERIFY(
            near(decoded.pixelColor(decoded.width() - 2, decoded.height() - 2), kPictureColor, 20));
    }

private:
    void openScreen(QByteArray bytes, bool waitReady = true)
    {
        // Replaces an earlier editor, if there is one. The received bytes and the count of
        // closings are kept, so a test that opens two editors has to take out the first result
        // itself.
        delete m_screen;
        m_screen = new ImageEditorWidget(
            std::move(bytes),
            [this](QByteArray edited) -> QCoro::Task<> {
                // While the host works, the editor waits behind its layer.
                const EditorWaitingOverlay* waiting = editor()->waitingOverlay();
                // An empty text stands for a layer that was not showing, so the check in roundTrip
                // also fails when the layer is missing.
                m_waitingText = waiting->isVisible() ? waiting->text() : QString();
                // The pause makes the save take real time and lets the event loop run in between.
                // The bytes are added only after it, so tests have to wait for them.
                co_await QCoro::sleepFor(std::chrono::milliseconds(30));
                m_received.append(edited);
            },
            [this]() { ++m_closed; }, m_window);
        m_screen->setGeometry(m_window->rect());
        // The window is already visible, and a child added to a visible window stays hidden until
        // it is shown.
        m_screen->show();
        if (waitReady) {
            QTRY_VERIFY(editor()->isReady());
        }
        // Also waits for the buttons to be laid out and visible, as click and button ignore hidden
        // ones.
        QTRY_VERIFY(button("SaveButton") || !waitReady);
    }

    // Valid only after openScreen, which makes the widget it asks.
    ImageEditorView* editor() const { return m_screen->editor(); }

    // Turns horizon mode on and draws a horizon sloping by 10 degrees: whether its
    // straightening started and turns the picture further.
    bool startStraightening()
    {
        click("RegleButton");
        HorizonStraightenerOverlay* overlay = m_screen->horizonOverlay();
        if (!overlay) {
            return false;
        }
        // Read before the drag, because the first step of the straightening comes within the
        // release.
        const double tiltRad = editor()->tiltRad();
        // Falls by 10 degrees to the right, from row 100 to about 153, so the tilt has to go down.
        // The comparison after it tells a real first step from a straightening that only claims to
        // run.
        pointerDrag(overlay, QPointF(100, 100), QPointF(400, 100 + 300 * std::tan(radians(10))));
        return m_screen->isStraightening() && editor()->tiltRad() < tiltRad;
    }

    // Turns horizon mode on and draws a line along the horizon of horizonJpeg's picture, as
    // the canvas shows it: whether its straightening started.
    bool drawAlongTheHorizon(double slopeDegrees)
    {
        click("RegleButton");
        HorizonStraightenerOverlay* overlay = m_screen->horizonOverlay();
        if (!overlay) {
            return false;
        }
        EditorCanvas* canvas = editor()->canvas();
        const QTransform toCanvas = canvas->pictureToWidget();
        const QSizeF size(editor()->pictureSize());
        const auto onHorizon = [&](double x) {
            // The same formula as in horizonJpeg, so the line lies on the border between sky and
            // ground.
            const double y =
                size.height() / 2.0 + (x - size.width() / 2.0) * std::tan(radians(slopeDegrees));
            // First from the picture to the canvas, then to the overlay, whose origin need not be
            // the canvas's.
            return overlay->mapFrom(canvas, toCanvas.map(QPointF(x, y)));
        };
        // Stays a tenth of the width away from both sides, so that the ends lie well within the
        // picture.
        pointerDrag(overlay, onHorizon(size.width() * 0.1), onHorizon(size.width() * 0.9));
        return m_screen->isStraightening();
    }

    bool horizonOverlayComesBack() const
    {
        // Returns as soon as the overlay is seen, or false after 50 milliseconds. The tests want
        // false, so each successful call takes the full time.
        return QTest::qWaitFor(
            [this]() {
                return m_screen->horizonOverlay() != nullptr &&
                       m_screen->horizonOverlay()->isVisible();
            },
            50);
    }

    // A crop drag where a person would press, on whatever lies topmost at the crop's bottom
    // right corner: it must narrow the crop.
    void dragCropCornerInwards()
    {
        EditorCanvas* canvas = editor()->canvas();
        const QRectF crop = canvas->cropRectOnWidget();
        // One pixel in from the corner, so that the point still belongs to the crop and its
        // handle.
        const QPoint corner = crop.bottomRight().toPoint() - QPoint(1, 1);
        // childAt gives the topmost visible child at the point, or null where the canvas itself is
        // on top. An overlay left behind would catch the drag here, and the crop would not change.
        QWidget* target = canvas->childAt(corner);
        if (!target) {
            target = canvas;
        }
        const QPointF from = target->mapFrom(canvas, corner);
        pointerDrag(target, from, from - QPointF(50, 30));
        // The drag goes 50 pixels inwards. More than 30 of them must arrive, which leaves room for
        // the tilt or the handle taking up some of the way.
        QVERIFY2(canvas->cropRectOnWidget().width() < crop.width() - 30,
                 qPrintable(QStringLiteral("%1 -> %2")
                                .arg(crop.width())
                                .arg(canvas->cropRectOnWidget().width())));
    }

    // Hidden panels may hold buttons too, so only one visible within the window counts. Returns
    // null if there is none at the moment, without waiting.
    QAbstractButton* button(const QString& name) const
    {
        for (QAbstractButton* candidate : m_screen->findChildren<QAbstractButton*>(name)) {
            if (candidate->isVisibleTo(m_window)) {
                return candidate;
            }
        }
        return nullptr;
    }

    void click(const QString& name)
    {
        QAbstractButton* target = nullptr;
        // Waits for the button to appear, then stops with its name in the message if it does not.
        QTRY_VERIFY2((target = button(name)), qPrintable(name));
        target->click();
        // Lets queued work of the press finish before the next check. During a straightening this
        // can also run a timed step, so tests that must not allow that press the button directly.
        QCoreApplication::processEvents();
    }

    void clickPaintMode(const QString& label)
    {
        for (QToolButton* candidate : m_screen->findChildren<QToolButton*>()) {
            if (candidate->isVisibleTo(m_window) && candidate->text() == label) {
                candidate->click();
                return;
            }
        }
        // Reached only when no visible button has the label. Without it a changed label would
        // leave the old paint mode on unnoticed.
        QFAIL(qPrintable(label));
    }

    static bool findLabel(QWidget* root, const QString& text)
    {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            // The whole text must match, so a changed word or space in a message is noticed.
            if (label->text() == text) {
                return true;
            }
        }
        return false;
    }

    QWidget* m_window = nullptr;
    // Cleared by itself when the window deletes the editor, so openScreen can delete it without a
    // check.
    QPointer<ImageEditorWidget> m_screen;
    int m_closed = 0;
    // The edited pictures in the order they were saved, emptied before each test function.
    QList<QByteArray> m_received;
    QString m_waitingText;
};

QTEST_MAIN(TestImageEditorWidget)
#include "tst_image_editor_widget.moc"
