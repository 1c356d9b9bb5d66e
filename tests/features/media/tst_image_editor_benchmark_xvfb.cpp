// Timings of the image editor; runs only when ORVANTA_BENCHMARK is set, and prints medians.
#include "platform/widgets/image_editor/editor_canvas.h"
#include "platform/widgets/image_editor/editor_output.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/widgets/pointer_gestures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Takes the list by value, so the caller's recording order survives the sort. With an even count
// it returns the upper of the two middle values: {1, 2, 3, 4} gives index 2, so 3. An empty list
// gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values.at(values.size() / 2);
}

// A plain libjpeg-turbo decode of the whole picture and an encode of it at the output size.
QByteArray plainDecodeEncode(const QByteArray& jpeg, QSize outputSize)
{
    tjhandle decoder = tjInitDecompress();
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    const auto* source = reinterpret_cast<const unsigned char*>(jpeg.constData());
    // The header is read first because the image buffer below is sized from it.
    tjDecompressHeader3(decoder, source, jpeg.size(), &width, &height, &subsampling, &colourspace);
    QImage full(width, height, QImage::Format_RGB32);
    // TJPF_BGRX matches the byte order of Format_RGB32 on little-endian machines, so the decoder
    // writes straight into the image. The row pitch is passed from the image because its rows may
    // be padded.
    tjDecompress2(decoder, source, jpeg.size(), full.bits(), width,
                  static_cast<int>(full.bytesPerLine()), height, TJPF_BGRX, 0);
    tjDestroy(decoder);
    // The target size is taken exactly; 6000 x 4000 at 2000 wide would be 1333.33 high, so keeping
    // the ratio could give another size.
    const QImage scaled = full.scaled(outputSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return encodeJpeg444(scaled, 100);
}
} // namespace

// Both timing slots work on the same JPEG, which is made once in initTestCase() and so stays out
// of the measured times.
class TestImageEditorBenchmark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Skipping in initTestCase() skips the whole class. The test is for an empty value, so
        // setting the variable to 0 still runs the timings.
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("Set ORVANTA_BENCHMARK=1 to time the image editor");
        }
        AppThemeData::apply(qApp);
        m_jpeg = makeSampleJpeg(QSize(6000, 4000), QColor(70, 120, 170), 3, 92);
    }

    void saveAgainstPlainDecodeEncode()
    {
        // An odd number of runs gives a true middle value: the fourth of seven after sorting.
        constexpr int kRuns = 7;
        QList<double> plainMs;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QByteArray bytes = plainDecodeEncode(m_jpeg, QSize(2000, 1333));
            // Nanoseconds to milliseconds: 2,500,000 becomes 2.5. The check on the bytes comes
            // after the reading, so it is not timed.
            plainMs.append(timer.nsecsElapsed() / 1e6);
            QVERIFY(!bytes.isEmpty());
        }

        QWidget window;
        window.resize(1280, 760);
        QElapsedTimer clock;
        QList<double> saveMs;
        int received = 0;
        qsizetype lastSize = 0;
        auto* screen = new ImageEditorWidget(
            m_jpeg,
            [&](QByteArray edited) -> QCoro::Task<> {
                // The clock is read before anything else in the callback, so a sample spans from
                // just before the click to the delivery of the edited bytes.
                saveMs.append(clock.nsecsElapsed() / 1e6);
                lastSize = edited.size();
                ++received;
                co_return;
            },
            []() {}, &window);
        screen->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for the large picture to be ready, so that loading it does not count towards the
        // first save.
        QTRY_VERIFY_WITH_TIMEOUT(screen->editor()->isReady(), 30000);
        // A straightened picture with a crop, as a retouch usually is.
        ImageEditorView* editor = screen->editor();
        editor->openCropRotateTool();
        // The angle is in radians: 4 degrees is about 0.07.
        editor->setTiltRad(4 * std::numbers::pi / 180, true);
        // 5400 x 3600 keeps the 3:2 shape of the picture, which at 2000 wide gives the same 1333
        // height as the plain run.
        editor->setCropRect(QRectF(300, 200, 5400, 3600), true);
        editor->applyTool();
        QPushButton* save = nullptr;
        // Looked up inside the retry because the button may not exist or be visible right after
        // the tool is applied.
        QTRY_VERIFY((save = screen->findChild<QPushButton*>(QStringLiteral("SaveButton"))) &&
                    save->isVisible());
        for (int run = 0; run < kRuns; ++run) {
            clock.start();
            save->click();
            // The callback raises the count by one per save, so run + 1 waits for this save and
            // not an earlier one.
            QTRY_COMPARE_WITH_TIMEOUT(received, run + 1, 30000);
            // The next click waits until the editor is idle again, so that saves do not overlap
            // and distort each other's time.
            QTRY_VERIFY(!editor->isBusy());
        }
        QVERIFY(lastSize > 0);
        // A ratio above 1 means the editor's save is slower than the plain decode, scale and
        // encode.
        qInfo().noquote() << QStringLiteral(
                                 "Save 6000 x 4000 to JPEG 2000 x 1333: median %1 ms; plain "
                                 "decode + scale + encode: median %2 ms; ratio %3")
                                 .arg(median(saveMs), 0, 'f', 1)
                                 .arg(median(plainMs), 0, 'f', 1)
                                 .arg(median(saveMs) / median(plainMs), 0, 'f', 2);
    }

    void redrawDuringAFreeStroke()
    {
        QWidget window;
        window.resize(1280, 760);
        // The callbacks do nothing because this slot never saves or closes; it only draws.
        auto* screen = new ImageEditorWidget(
            m_jpeg, [](QByteArray) -> QCoro::Task<> { co_return; }, []() {}, &window);
        screen->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(screen->editor()->isReady(), 30000);
        ImageEditorView* editor = screen->editor();
        // Some earlier drawings under the stroke.
        editor->openPaintTool();
        EditorCanvas* canvas = editor->canvas();
        // The centre is computed from the canvas size, so the layout has to be settled first.
        QTRY_VERIFY(canvas->width() > 400);
        const QPointF centre = QRectF(canvas->rect()).center();
        // Twenty slightly slanted lines, 600 wide and 20 apart: the first runs from -200 to -180
        // around the centre, the last from 180 to 200.
        for (int stroke = 0; stroke < 20; ++stroke) {
            pointerDrag(canvas, centre + QPointF(-300, -200 + stroke * 20),
                        centre + QPointF(300, -180 + stroke * 20), 40);
        }
        // Paints the finished strokes now, so that their pending redraw is not charged to the
        // first measured frame.
        canvas->repaint();
        QList<double> frameMs;
        pointerPress(canvas, centre);
        constexpr int kFrames = 400;
        for (int frame = 1; frame <= kFrames; ++frame) {
            // The pointer follows a widening spiral: 400 steps of 0.05 radians make about three
            // turns, reaching at most 280 sideways and 200 up or down. The stroke therefore gets
            // both longer and larger as it goes on.
            const double angle = frame * 0.05;
            pointerMove(canvas, centre + QPointF(std::cos(angle) * frame * 0.7,
                                                 std::sin(angle) * frame * 0.5));
            // Started after the move, so the handling of the pointer event is left out and the
            // sample is the paint alone. repaint() is used because it paints at once, whereas
            // update() would only schedule it.
            QElapsedTimer timer;
            timer.start();
            canvas->repaint();
            frameMs.append(timer.nsecsElapsed() / 1e6);
        }
        pointerRelease(canvas, centre);
        const double worst = *std::max_element(frameMs.begin(), frameMs.end());
        // Frames 301 to 400, still in recording order. Comparing their median with the overall one
        // shows whether redraws get slower as the stroke grows.
        QList<double> lastHundred = frameMs.mid(frameMs.size() - 100);
        qInfo().noquote()
            << QStringLiteral("Redraw during a free stroke of %1 points: median %2 ms, median of "
                              "the last 100 frames %3 ms, worst %4 ms")
                   .arg(kFrames)
                   .arg(median(frameMs), 0, 'f', 2)
                   .arg(median(lastHundred), 0, 'f', 2)
                   .arg(worst, 0, 'f', 2);
    }

private:
    QByteArray m_jpeg;
};

QTEST_MAIN(TestImageEditorBenchmark)
#include "tst_image_editor_benchmark_xvfb.moc"
