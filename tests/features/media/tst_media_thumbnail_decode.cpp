/*
 * Loads picture tiles from a local fake HTTP server and checks the pixel size of the image each
 * one ends up holding. init() gives each test row its own server, cache folder and window, and
 * replaces the process-wide NetworkImageCache to match; the tiles are children of that window. One
 * test follows a tile from first load through growth to a second tile on the same address, the
 * other expects no image at all from a JPEG declaring 23000 x 23000.
 */
#include "platform/image/network_image_cache.h"
#include "platform/image/scaled_picture_decoder.h"
#include "src/features/media/presentation/widgets/media_image_error_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "testing/http/fake_http_server.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/widgets/test_pictures.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvanta;
using namespace orvanta::testing;

// QtTest carries column values as QVariant, so the enum needs a metatype before addColumn() and
// QFETCH can use it.
Q_DECLARE_METATYPE(orvanta::MediaThumbnailWidget::Fit)

// A picture tile decodes its picture at the size it shows it, sharper once it grows, and shows
// the error tile with the picture's declared size for one that claims too many pixels.
class TestMediaThumbnailDecode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // A new folder and server per row leave no stored picture from an earlier row and start
        // the request count at zero.
        m_folder = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/camera"),
                            FakeHttpAnswer::bytes(200, makeSampleJpeg(kFull, Qt::darkCyan, 3),
                                                  QStringLiteral("image/jpeg")));
        m_server->setAnswer(QStringLiteral("GET"), QStringLiteral("/m/bomb"),
                            FakeHttpAnswer::bytes(200, jpegDeclaring(QSize(23000, 23000)),
                                                  QStringLiteral("image/jpeg")));
        NetworkImageCacheOptions options;
        options.directory = m_folder->filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup()
    {
        // The window goes first and takes its tiles with it, so none is alive when the cache and
        // the server go.
        m_window.reset();
        NetworkImageCache::setInstance({});
        m_server.reset();
    }

    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<MediaThumbnailWidget::Fit>("fit");
        QTest::newRow("cover") << MediaThumbnailWidget::Fit::Cover;
        QTest::newRow("contain") << MediaThumbnailWidget::Fit::Contain;
    }
    void decodesAtTheShownSize()
    {
        QFETCH(MediaThumbnailWidget::Fit, fit);
        const PictureFit pictureFit =
            fit == MediaThumbnailWidget::Fit::Cover ? PictureFit::Cover : PictureFit::Contain;
        // Made and placed as the list makes its tiles: the size comes after.
        auto* tile =
            new MediaThumbnailWidget(url(QStringLiteral("/m/camera")), m_window.get(), fit);
        tile->setGeometry(10, 10, 160, 160);
        tile->show();
        QTRY_COMPARE(tile->state(), MediaThumbnailWidget::State::Loaded);
        QCOMPARE(tile->fullSize(), kFull);
        const qreal ratio = tile->devicePixelRatioF();
        // The expected size is in device pixels: at a ratio of 2 the 160 x 160 tile needs 320 x
        // 320.
        const QSize shown = (QSizeF(160, 160) * ratio).toSize();
        QCOMPARE(tile->image().size(), coveringDecodeSize(kFull, shown, pictureFit));
        QVERIFY(tile->image().width() < kFull.width());

        // Grown past the decoded picture: decoded again, sharper, without leaving the picture.
        tile->setGeometry(10, 10, 640, 640);
        const QSize grown = (QSizeF(640, 640) * ratio).toSize();
        QTRY_COMPARE(tile->image().size(), coveringDecodeSize(kFull, grown, pictureFit));
        QCOMPARE(tile->state(), MediaThumbnailWidget::State::Loaded);
        // Still one request after two decodes: the sharper image must not cost another download.
        QCOMPARE(m_server->requestCount(), 1);

        // Another tile of the same picture, smaller, is served at once from memory.
        auto* small =
            new MediaThumbnailWidget(url(QStringLiteral("/m/camera")), m_window.get(), fit);
        // Checked without waiting: the state must be Loaded when the constructor returns, before
        // the event loop runs or a size is set.
        QCOMPARE(small->state(), MediaThumbnailWidget::State::Loaded);
    }

    void refusesPicturesDeclaringTooManyPixels()
    {
        auto* tile = new MediaThumbnailWidget(url(QStringLiteral("/m/bomb")), m_window.get());
        tile->setGeometry(10, 10, 160, 160);
        tile->show();
        QTRY_COMPARE(tile->state(), MediaThumbnailWidget::State::Failed);
        auto* error = tile->findChild<MediaImageErrorWidget*>();
        QVERIFY(error);
        QCOMPARE(error->failureText(), QStringLiteral("Image trop grande (23000 x 23000)"));
        QVERIFY(tile->image().isNull());
    }

private:
    // At 3:2 in a square tile the two fits need different scales: for 160 x 160, 240 x 160 covers
    // it and about 160 x 107 fits inside.
    static constexpr QSize kFull = QSize(2400, 1600);

    QString url(const QString& path) const { return m_server->baseUrl() + path; }

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeHttpServer> m_server;
    std::unique_ptr<QWidget> m_window;
};

QTEST_MAIN(TestMediaThumbnailDecode)
#include "tst_media_thumbnail_decode.moc"
