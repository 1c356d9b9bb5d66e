/*
 * Drives the image editor in a shown window with synthetic pointer input, saves pictures of its
 * crop, tilt, horizon, paint and text states, and checks chosen pixels in some of them. A new
 * window and editor are built before each test function and deleted after it, so no edit carries
 * over. Buttons are found by object name or label, drags go to the canvas, ruler or overlay, and
 * the window is then grabbed as an image. The pixel checks map widget positions into window
 * coordinates, so they need a shot taken in the state the canvas is still in.
 */
#include "platform/widgets/image_editor/editor_canvas.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/features/media/presentation/widgets/horizon_straightener_overlay.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "src/features/media/presentation/widgets/tilt_ruler_slider.h"
#include "testing/screenshots.h"
#include "testing/test_paths.h"
#include "testing/widgets/pointer_gestures.h"
#include "testing/widgets/test_pictures.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// A seaside photo whose horizon leans by six degrees.
QByteArray seasideJpeg()
{
    QImage image(1600, 1067, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turns everything drawn below about the point (800, 530), which lies on the horizon, so the
    // horizon leans there without leaving the middle of the picture.
    painter.translate(800, 530);
    painter.rotate(6);
    painter.translate(-800, -530);
    QLinearGradient sky(0, -400, 0, 530);
    sky.setColorAt(0, QColor(60, 110, 190));
    sky.setColorAt(1, QColor(190, 215, 240));
    // The sky and sea reach far past the picture on each side. At the left and right ends a six
    // degree turn shifts the horizon by about 800 * sin(6) = 84 pixels, and a fill of just 1600
    // pixels would leave corners of the uninitialised image unpainted.
    painter.fillRect(-600, -600, 2800, 1130, sky);
    QLinearGradient sea(0, 530, 0, 1500);
    sea.setColorAt(0, QColor(30, 90, 130));
    sea.setColorAt(1, QColor(10, 40, 70));
    painter.fillRect(-600, 530, 2800, 1200, sea);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 220, 120));
    painter.drawEllipse(QPointF(1100, 330), 70, 70);
    painter.setBrush(QColor(230, 210, 170));
    painter.drawRect(200, 760, 1300, 600);
    // Drawing has to be finished before the image is read for encoding.
    painter.end();
    return qtJpeg(image, 92);
}

// The editor holds its tilt in radians, while the ruler and the tests speak in degrees.
double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}
} // namespace

// Qt Test runs the private slots in their order here, with init and cleanup around each test
// function. The helpers stay outside the slots section, as they would otherwise run as tests.
class TestImageEditorScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first init, so that every widget is built with the theme in place.
        AppThemeData::apply(qApp);
        ToastWidget::setAnimationsEnabled(false);
    }

    // Every function starts from an editor just opened on the photo, as a user would.
    void init()
    {
        m_window = new QWidget();
        m_window->resize(1280, 760);
        // The save callback finishes at once and the close callback does nothing, since these
        // tests look only at the editor itself.
        m_screen = new ImageEditorWidget(
            seasideJpeg(), [](QByteArray) -> QCoro::Task<> { co_return; }, []() {}, m_window);
        m_screen->setGeometry(m_window->rect());
        new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The editor need not be ready when its constructor returns, so the event loop runs until
        // it is. A click or drag before that could find nothing to edit.
        QTRY_VERIFY(m_screen->editor()->isReady());
    }

    void cleanup()
    {
        // The window is the parent of the editor and the toast host, so deleting it removes all
        // three. The raw pointers are then reset, as nothing else clears them.
        delete m_window;
        m_window = nullptr;
        m_screen = nullptr;
    }

    void cropToolWithRuler()
    {
        click("CropToolButton");
        ImageEditorView* editor = m_screen->editor();
        EditorCanvas* canvas = editor->canvas();
        const QRectF crop = canvas->cropRectOnWidget();
        pointerDrag(canvas, crop.topLeft(), crop.topLeft() + QPointF(60, 40));
        click("TiltButton");
        // The positions for the drag come from the ruler's own layout, so it must have its width
        // before xForValue is asked.
        QTRY_VERIFY(m_screen->ruler() && m_screen->ruler()->width() > 300);
        TiltRulerSlider* ruler = m_screen->ruler();
        const double y = ruler->height() / 2.0;
        pointerDrag(ruler, QPointF(ruler->xForValue(0), y), QPointF(ruler->xForValue(-6), y));
        // The photo's horizon falls to the right by six degrees, so a tilt of -6 levels it.
        QVERIFY(std::abs(editor->tiltRad() - radians(-6)) < 1e-9);
        QCOMPARE(ruler->label(), QStringLiteral("-6"));
        const QImage shot = grab(QStringLiteral("editor_crop_ruler.png"));
        // The marker in the theme's primary colour sits at -6 on the ruler.
        const QPoint marker =
            ruler->mapTo(m_window, QPointF(ruler->xForValue(-6), ruler->height() - 6).toPoint());
        // A tolerance of 50 on blue, together with more blue than red, accepts a marker pixel
        // blended at its edge but not a neutral grey one.
        const QColor seen = shot.pixelColor(marker);
        QVERIFY2(std::abs(seen.blue() - AppThemeData::primary().blue()) < 50 &&
                     seen.blue() > seen.red(),
                 qPrintable(seen.name()));
        // The "Tilt" button is drawn in the active colour (its label and icon), which it takes
        // only while the ruler shows.
        QToolButton* tilt = m_screen->findChild<QToolButton*>(QStringLiteral("TiltButton"));
        QVERIFY(tilt && tilt->isVisible());
        const int activePixels = pixelsNear(shot, tilt, AppColorScheme::activeItemColor());
        QVERIFY2(activePixels >= 20, qPrintable(QString::number(activePixels)));
    }

    // A straightened photo shows no corner of the frame the tilt uncovers: in the crop tool the
    // crop frame stays on the photo, and the main view shows only the photo.
    void tiltedPictureShowsNoWhiteCorner()
    {
        click("CropToolButton");
        ImageEditorView* editor = m_screen->editor();
        EditorCanvas* canvas = editor->canvas();
        click("TiltButton");
        QTRY_VERIFY(m_screen->ruler() && m_screen->ruler()->width() > 300);
        TiltRulerSlider* ruler = m_screen->ruler();
        const double y = ruler->height() / 2.0;
        pointerDrag(ruler, QPointF(ruler->xForValue(0), y), QPointF(ruler->xForValue(12), y));
        QVERIFY(std::abs(editor->tiltRad() - radians(12)) < 1e-9);
        const QImage cropShot = grab(QStringLiteral("editor_crop_tilted.png"));
        // The corner positions are asked from the canvas at the moment of the call, so this check
        // must come before the next click changes the view.
        QCOMPARE(whiteCornersOf(cropShot, canvas), 0);
        click("TiltButton");
        click("ApplyButton");
        const QImage mainShot = grab(QStringLiteral("editor_tilted.png"));
        QCOMPARE(whiteCornersOf(mainShot, canvas), 0);
        // Along every edge of the photo shown.
        const QRect shown = canvas->cropRectOnWidget().toAlignedRect().adjusted(2, 2, -2, -2);
        // The rectangle was rounded outwards to whole pixels and then drawn in by two, so the
        // copied strip starts within the photo: a left edge at 10.4 becomes 10 and then 12.
        QCOMPARE(nearWhiteEdgePixels(
                     mainShot.copy(QRect(canvas->mapTo(m_window, shown.topLeft()), shown.size()))),
                 0);
    }

    void horizonLine()
    {
        // The horizon rule is a tool of the crop page.
        click("CropToolButton");
        click("RegleButton");
        HorizonStraightenerOverlay* overlay = nullptr;
        // The pointer is fetched again at each retry, and the visibility is asked only once there
        // is an overlay.
        QTRY_VERIFY((overlay = m_screen->horizonOverlay()) && overlay->isVisible());
        const QPointF from(overlay->width() * 0.2, overlay->height() * 0.45);
        const QPointF to(overlay->width() * 0.8, overlay->height() * 0.45 + 40);
        pointerPress(overlay, from);
        // Ten moves of a tenth of the way each, with the button held. The shot has to come before
        // the release, because the line is drawn only while the pointer is down.
        for (int step = 1; step <= 10; ++step) {
            pointerMove(overlay, from + (to - from) * (step / 10.0));
        }
        const QImage shot = grab(QStringLiteral("editor_horizon_line.png"));
        const QPoint middle = overlay->mapTo(m_window, ((from + to) / 2).toPoint());
        const QColor seen = shot.pixelColor(middle);
        // Strong red and green with little blue means the yellow of the line.
        QVERIFY2(seen.red() > 200 && seen.green() > 200 && seen.blue() < 120,
                 qPrintable(seen.name()));
        pointerRelease(overlay, to);
        // The release starts a straightening that goes on in timed steps. Horizon mode ends with
        // it, so waiting here makes the click on "ApplyButton" apply the finished tilt.
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->horizonMode(), 5000);
        click("ApplyButton");
    }

    void paintedArrowWithText()
    {
        ImageEditorView* editor = m_screen->editor();
        EditorCanvas* canvas = editor->canvas();
        click("PaintToolButton");
        // The paint modes are told apart by their visible label.
        for (QToolButton* candidate : m_screen->findChildren<QToolButton*>()) {
            if (candidate->isVisibleTo(m_window) && candidate->text() == QStringLiteral("Flèche")) {
                candidate->click();
            }
        }
        editor->setLineWidthPx(8);
        const QPointF centre = QRectF(canvas->rect()).center();
        pointerDrag(canvas, centre + QPointF(-320, 180), centre + QPointF(-90, 40));
        click("ApplyButton");
        click("TextToolButton");
        editor->setText(QStringLiteral("Plage du matin"));
        editor->setToolColor(QColor(255, 235, 59));
        click("BackgroundModeButton");
        click("BackgroundModeButton"); // translucent box, yellow letters
        click("ApplyButton");
        // Choose the text so that its handles show.
        pointerPress(canvas, centre);
        pointerRelease(canvas, centre);
        QVERIFY(canvas->selectedLayer());
        grab(QStringLiteral("editor_arrow_text.png"));
        click("PaintToolButton");
        grab(QStringLiteral("editor_paint_tool.png"));
        click("LineWidthButton");
        grab(QStringLiteral("editor_line_width_sheet.png"));
    }

    // Pointer input from the window system reaches the picture through the host's layer
    // over it.
    void drawingThroughTheWindow()
    {
        ImageEditorView* editor = m_screen->editor();
        click("PaintToolButton");
        QCOMPARE(editor->currentTool(), ImageEditorTool::Paint);
        EditorCanvas* canvas = editor->canvas();
        const qsizetype before = editor->state().layers.size();
        // The events go to the native window and not to a chosen widget as with pointerDrag, so Qt
        // itself decides which widget under the pointer gets them. A layer that swallowed them
        // would leave the layer count unchanged.
        QWindow* window = m_window->windowHandle();
        const QPoint from = canvas->mapTo(m_window, QPoint(canvas->width() / 3, 60));
        const QPoint to = from + QPoint(200, 30);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step) {
            // Each move adds a tenth of the way, so the first lands 20 pixels right and 3 down
            // from the start.
            QTest::mouseMove(window, from + (to - from) * step / 10);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QTRY_COMPARE(editor->state().layers.size(), before + 1);
    }

private:
    void click(const char* name)
    {
        QAbstractButton* target = nullptr;
        const QString objectName = QString::fromLatin1(name);
        // The search runs again at each retry, because a button may appear only after an earlier
        // click has been handled. Among several with the same name the first visible one is taken.
        QTRY_VERIFY2(
            [&]() {
                for (QAbstractButton* candidate :
                     m_screen->findChildren<QAbstractButton*>(objectName)) {
                    if (candidate->isVisibleTo(m_window)) {
                        target = candidate;
                        return true;
                    }
                }
                return false;
            }(),
            name);
        target->click();
        QCoreApplication::processEvents();
    }

    // How many pixels of the widget's place in the shot are close to a colour.
    int pixelsNear(const QImage& shot, QWidget* widget, const QColor& wanted) const
    {
        // The area is in window coordinates, which match the shot's pixels at a device pixel ratio
        // of 1. QRect's bottom and right are the last row and column inside, hence the <= in the
        // loops.
        const QRect area(widget->mapTo(m_window, QPoint(0, 0)), widget->size());
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor seen = shot.pixelColor(x, y);
                // The three channel differences are added up: 20 + 20 + 19 = 59 counts as close,
                // 20 + 20 + 20 = 60 does not.
                if (std::abs(seen.red() - wanted.red()) + std::abs(seen.green() - wanted.green()) +
                        std::abs(seen.blue() - wanted.blue()) <
                    60) {
                    ++count;
                }
            }
        }
        return count;
    }

    // How many of the four corners of the crop shown on the canvas are near white in the shot.
    int whiteCornersOf(const QImage& shot, EditorCanvas* canvas) const
    {
        const QRectF crop = canvas->cropRectOnWidget().adjusted(6, 6, -6, -6);
        int count = 0;
        for (const QPointF corner :
             {crop.topLeft(), crop.topRight(), crop.bottomLeft(), crop.bottomRight()}) {
            const QColor seen = shot.pixelColor(canvas->mapTo(m_window, corner.toPoint()));
            // Near white means that the lowest channel is at least 215. The light end of the sky,
            // (190, 215, 240), has 190 as its lowest and a distance of 65, so it does not count.
            // The comparison adds 0 or 1.
            count += 255 - std::min({seen.red(), seen.green(), seen.blue()}) <= 40;
        }
        return count;
    }

    QImage grab(const QString& name)
    {
        // Pending layout and state changes are handled first, so the shot shows the result of the
        // last input. The same image is saved and returned, so pixel checks judge exactly what the
        // file shows.
        QCoreApplication::processEvents();
        const QImage shot = m_window->grab().toImage();
        shot.save(screenshotsDir() + QLatin1Char('/') + name);
        return shot;
    }

    QWidget* m_window = nullptr;
    ImageEditorWidget* m_screen = nullptr;
};

QTEST_MAIN(TestImageEditorScreenshots)
#include "tst_image_editor_screenshots_xvfb.moc"
