/*
 * Drives toast notifications through the static SnackbarController on a window that mimics the
 * application, then checks single pixels of screenshots and saves the pictures. Each test shows
 * toasts, fetches them from the ToastHost, calls capture() for an image of the window and samples
 * that image at places worked out with mapTo() and cardRect(). The slots share one window and one
 * host, and Qt Test runs them in declaration order, so toasts left open by one slot are still
 * there in the next. The thumbnail loader is shared too: initTestCase() installs an instant one
 * and thumbnailPlaceholders() replaces it.
 */
#include "platform/time/clock.h"
#include "platform/time/loop_stop.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_snack_bar.h"
#include "platform/widgets/toast_thumbnail.h"
#include "platform/widgets/toast_widget.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/presentation/snackbar_controller.h"
#include "testing/screenshots.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using namespace orvanta;
using orvanta::testing::saveScreenshot;
using orvanta::testing::screenshotsDir;

namespace {
// A photo-like picture: sky over a green field with a sun.
QByteArray photoJpeg()
{
    QImage image(400, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 180);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(170, 210, 240));
    painter.fillRect(0, 0, 400, 180, sky);
    painter.fillRect(0, 180, 400, 120, QColor(60, 150, 70));
    // The sun spans x 140 to 260 and y 60 to 180. Cover scaling to 48 x 48 uses the factor 48 /
    // 300 = 0.16, giving 64 x 48, and a centred crop takes 8 px off either side. The sun then lies
    // around (24, 19) with a radius of 9.6, so the thumbnail's centre pixel at (23, 23) falls
    // inside it.
    painter.setBrush(QColor(250, 210, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(200, 120), 60, 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

// A window that looks like the application's: an app bar over a page with a few cards.
QWidget* mainLikeWindow()
{
    // Has no parent, so the caller owns it; deleting it also deletes the bar, the page and the
    // cards.
    auto* window = new QWidget();
    window->setObjectName(QStringLiteral("MainApp"));
    window->setAutoFillBackground(true);
    window->resize(1100, 720);
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(window);
    bar->setObjectName(QStringLiteral("AppBar"));
    // Lets a style sheet background show on this plain QWidget.
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    auto* title = new QLabel(QStringLiteral("Patients"), bar);
    QFont titleFont = title->font();
    titleFont.setPixelSize(20);
    title->setFont(titleFont);
    barRow->addWidget(title);
    column->addWidget(bar);
    auto* page = new QWidget(window);
    auto* cards = new QVBoxLayout(page);
    cards->setContentsMargins(24, 24, 24, 24);
    for (const char* name : {"DUPONT Marie", "MARTIN Lucas", "BERNARD Chloé", "PETIT Hugo"}) {
        // The literals hold a non-ASCII letter, so they are decoded as UTF-8 and not as Latin-1.
        auto* card = new QLabel(QString::fromUtf8(name), page);
        card->setStyleSheet(QStringLiteral(
            "QLabel { background: white; border: 1px solid #E0E2EC; border-radius: 8px;"
            " padding: 16px; font-size: 15px; color: #1B1B1F; }"));
        cards->addWidget(card);
    }
    // Takes up the spare height, so the cards keep their natural size at the top of the page.
    cards->addStretch(1);
    column->addWidget(page, 1);
    return window;
}

// Compares channel by channel and ignores alpha; one channel out of range is enough to fail. With
// a tolerance of 30, a red of 225 matches an expected 250, while 219 does not. JPEG loss and
// antialiasing make exact equality too strict for the sampled pixels.
bool near(QColor actual, QColor expected, int tolerance = 12)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor color)
{
    return color.name();
}
} // namespace

class TestToastScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here, such as a window that is not exposed in time, keeps the test functions from
    // running.
    void initTestCase()
    {
        AppThemeData::apply(qApp);
        ToastWidget::setAnimationsEnabled(false);
        m_window = mainLikeWindow();
        m_host = new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Encoded once and captured by value, so every request answers with the same bytes without
        // drawing the picture again.
        const QByteArray jpeg = photoJpeg();
        SnackbarController::setThumbnailLoader(
            [jpeg](QString) -> QCoro::Task<QByteArray> { co_return jpeg; });
    }

    void cleanupTestCase()
    {
        // Signals the stop that the slow loader's ten-minute sleep was given, before the loader is
        // replaced and the window deleted.
        m_slowThumbnails->stop();
        SnackbarController::setThumbnailLoader({});
        delete m_window;
    }

    void errorToast()
    {
        SnackbarController::showErrorSnackbar(
            m_window,
            QStringLiteral("Erreur de connexion.\nImpossible de joindre le serveur, vérifiez votre "
                           "connexion internet."),
            QStringLiteral("Erreur lors du téléchargement de photo_0012.jpg"));
        // value() gives null when the list is too short, so a toast that never appeared fails the
        // next check instead of reading out of range.
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast);
        const QImage shot = capture(QStringLiteral("error_toast.png"));

        const QRect card = cardRect(toast);
        saveZoom(shot, toast, QStringLiteral("error_toast_zoom.png"));
        // Four pixels in from the left edge at mid-height is clear of the rounded corners.
        const QColor inside = shot.pixelColor(card.left() + 4, card.center().y());
        QVERIFY2(near(inside, ToastWidget::cardColor(ToastType::Error)),
                 qPrintable(describe(inside)));
        // Rounded corners: the very corner is not card colour.
        const QColor corner = shot.pixelColor(card.topLeft());
        // The negated check needs at least one channel to differ by more than 40, so a corner
        // merely blended a little with the card colour still fails.
        QVERIFY2(!near(corner, ToastWidget::cardColor(ToastType::Error), 40),
                 qPrintable(describe(corner)));
        // Bottom centre of the window.
        QVERIFY(std::abs(card.center().x() - m_window->width() / 2) <= 2);
        // For a window height of 720, the card's last row has to lie below y = 680.
        QVERIFY(card.bottom() > m_window->height() - 40);
        // The next test takes the toast at index 0 as its own, so this one has to be gone first.
        // Removal may need the event loop, hence the retrying check.
        toast->close();
        QTRY_VERIFY(m_host->toasts().isEmpty());
    }

    // Leaves its toast open on purpose of the count in stackedToastsAndConfirmation().
    void informationToastWithThumbnail()
    {
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_window, QStringLiteral("Nouvelle photo pour DUPONT Marie"),
            QStringLiteral("Ajoutée depuis un autre poste"),
            QStringLiteral("http://127.0.0.1:32768/api/media/m1/thumbnail"), QStringLiteral("Voir"),
            []() {});
        ToastWidget* toast = m_host->toasts().value(0);
        QVERIFY(toast);
        // The picture arrives asynchronously; capturing before the Loaded state could show a
        // placeholder.
        QTRY_COMPARE(toast->thumbnail()->state(), ToastThumbnail::State::Loaded);
        const QImage shot = capture(QStringLiteral("information_toast_thumbnail.png"));

        const QRect card = cardRect(toast);
        saveZoom(shot, toast, QStringLiteral("information_toast_thumbnail_zoom.png"));
        const QColor inside = shot.pixelColor(card.left() + 4, card.center().y());
        QVERIFY2(near(inside, Qt::white, 4), qPrintable(describe(inside)));
        const QRect thumb(toast->thumbnail()->mapTo(m_window, QPoint(0, 0)),
                          toast->thumbnail()->size());
        QCOMPARE(thumb.size(), QSize(48, 48));
        // Cover scaling: the sun (yellow) fills the middle, the corners are clipped round.
        const QColor middle = shot.pixelColor(thumb.center());
        QVERIFY2(near(middle, QColor(250, 210, 60), 30), qPrintable(describe(middle)));
        // An unclipped corner would show the blue sky, whose red of about 70 is far outside the 40
        // allowed around white.
        QVERIFY2(near(shot.pixelColor(thumb.topLeft()), Qt::white, 40),
                 qPrintable(describe(shot.pixelColor(thumb.topLeft()))));
    }

    // Adds two toasts to the one left by informationToastWithThumbnail(), which makes the three
    // expected at the end; run alone, this slot would count two.
    void stackedToastsAndConfirmation()
    {
        SnackbarController::showMessageSnackbar(
            m_window, QStringLiteral("Patient créé"),
            {.subMessage = QStringLiteral("DUPONT Marie a été ajouté à la liste.")});
        SnackbarController::showErrorSnackbar(
            m_window, QStringLiteral("Patient introuvable.\nLe patient demandé n'existe pas sur le "
                                     "serveur."));
        // The newest toast is at the end of the list. Clicking it has to bring up the snack bar
        // while all the toasts stay.
        ToastWidget* error = m_host->toasts().last();
        QTest::mouseClick(error->contentArea(), Qt::LeftButton);
        QVERIFY(m_host->snackBar());
        capture(QStringLiteral("stacked_toasts.png"));
        QCOMPARE(m_host->toasts().size(), 3);
    }

    void thumbnailPlaceholders()
    {
        // Clears the toasts of the earlier tests, so that indexes 0 and 1 below are the two shown
        // here.
        for (ToastWidget* toast : m_host->toasts()) {
            toast->close();
        }
        QTRY_VERIFY(m_host->toasts().isEmpty());
        // The slow thumbnail arrives only when the test case ends.
        SnackbarController::setThumbnailLoader(
            [stop = m_slowThumbnails](QString address) -> QCoro::Task<QByteArray> {
                // An exception thrown in a coroutine is kept in its task and reaches whoever
                // awaits it; the thumbnail has to turn that into the Failed state.
                if (address.endsWith(QLatin1String("broken"))) {
                    throw std::runtime_error("404");
                }
                // 600000 ms is far longer than the retrying checks wait, so the first thumbnail is
                // still loading when the second has failed.
                co_await Clock::system()->sleepMs(600000, stop);
                co_return QByteArray();
            });
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_window, QStringLiteral("Chargement"), QStringLiteral("La miniature arrive"),
            QStringLiteral("http://127.0.0.1:32768/slow"));
        SnackbarController::showMessageSnackbarWithThumbnail(
            m_window, QStringLiteral("Miniature indisponible"),
            QStringLiteral("Elle n'a pas pu être chargée"),
            QStringLiteral("http://127.0.0.1:32768/broken"));
        ToastWidget* loading = m_host->toasts().value(0);
        ToastWidget* broken = m_host->toasts().value(1);
        // Waiting for the failure first gives the event loop time to run, which makes the Loading
        // check after it meaningful.
        QTRY_COMPARE(broken->thumbnail()->state(), ToastThumbnail::State::Failed);
        QCOMPARE(loading->thumbnail()->state(), ToastThumbnail::State::Loading);
        const QImage shot = capture(QStringLiteral("thumbnail_placeholders.png"));
        saveZoom(shot, loading, QStringLiteral("thumbnail_loading_zoom.png"));
        saveZoom(shot, broken, QStringLiteral("thumbnail_broken_zoom.png"));
        const QRect thumb(broken->thumbnail()->mapTo(m_window, QPoint(0, 0)), QSize(48, 48));
        // Light grey square (grey 200).
        QVERIFY(near(shot.pixelColor(thumb.topLeft() + QPoint(6, 6)), QColor(0xEE, 0xEE, 0xEE), 4));
    }

private:
    // Strips the shadow margin from the toast's rectangle, in window coordinates. The card sits 2
    // px above the middle of that margin, hence the uneven top and bottom. If the margin were 10,
    // a 300 x 80 toast at (0, 0) would give a card at (10, 8) of 279 x 59.
    QRect cardRect(ToastWidget* toast) const
    {
        const QRect outer(toast->mapTo(m_window, QPoint(0, 0)), toast->size());
        return outer.adjusted(ToastWidget::kShadowMarginPx, ToastWidget::kShadowMarginPx - 2,
                              -ToastWidget::kShadowMarginPx - 1, -ToastWidget::kShadowMarginPx - 3);
    }

    // The toast alone, three times larger, to judge corners and shadow.
    void saveZoom(const QImage& shot, ToastWidget* toast, const QString& fileName) const
    {
        const QRect outer(toast->mapTo(m_window, QPoint(0, 0)), toast->size());
        const QImage crop = shot.copy(outer.adjusted(-8, -8, 8, 8));
        // Fast transformation repeats pixels without blending, so each one becomes a 3 x 3 block
        // and edges stay as rendered.
        crop.scaled(crop.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QDir(screenshotsDir()).filePath(fileName));
    }

    // Waits with the event loop running so that pending layout and painting finish, then grabs the
    // window from the screen. A null grab or one of another size is replaced by a direct rendering
    // of the widget, because the tests use widget coordinates as pixel positions in the image.
    QImage capture(const QString& fileName)
    {
        QTest::qWait(100);
        QApplication::processEvents();
        QImage image = m_window->screen()->grabWindow(m_window->winId()).toImage();
        if (image.isNull() || image.size() != m_window->size()) {
            image = m_window->grab().toImage();
        }
        saveScreenshot(image, fileName);
        return image;
    }

    QWidget* m_window = nullptr;
    // Becomes null by itself once the host is destroyed.
    QPointer<ToastHost> m_host;
    // Created with the test object, so cleanupTestCase() can stop it even if the slow loader was
    // never installed. The loader holds its own reference.
    std::shared_ptr<LoopStop> m_slowThumbnails = std::make_shared<LoopStop>();
};

QTEST_MAIN(TestToastScreenshots)
#include "tst_toast_screenshots_xvfb.moc"
