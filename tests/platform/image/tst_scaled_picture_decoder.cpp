/*
 * Exercises picture decoding at reduced size, from the arithmetic that picks the decoded size to
 * the refusal of bad input. The size rule is checked alone first, then through a real JPEG written
 * to a temporary folder, tagged as turned by Exiv2 and read back by path. That same result then
 * feeds the check that tells when a larger display needs another decode. Oversized headers go
 * through both the shared decoder and the editor's, each with its own message. Failures come back
 * as a null image inside the result, so the tests look at fields and expect no exceptions.
 */
#include "platform/image/picture_limits.h"
#include "platform/image/scaled_picture_decoder.h"
#include "platform/widgets/image_editor/editor_output.h"
#include "testing/widgets/test_pictures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

using namespace orvanta;
using namespace orvanta::testing;

// Lets a test data column hold this type in a QVariant. The macro specialises a Qt template, so it
// has to stand outside any namespace and use the qualified name.
Q_DECLARE_METATYPE(orvanta::PictureFit)

class TestScaledPictureDecoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Contain takes the smaller of the two ratios and Cover the larger. For 6000 x 4000 in 900 x
    // 400 the ratios are 0.15 and 0.1, giving 600 x 400 or 900 x 600.
    void coveringSize_data()
    {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<PictureFit>("fit");
        QTest::addColumn<QSize>("decoded");
        QTest::newRow("contain, wide box")
            << QSize(6000, 4000) << QSize(900, 400) << PictureFit::Contain << QSize(600, 400);
        QTest::newRow("cover, wide box")
            << QSize(6000, 4000) << QSize(900, 400) << PictureFit::Cover << QSize(900, 600);
        // The width sets the ratio here: 4000 * 301 / 6000 is 200.67, which has to become 201,
        // since 200 would leave the picture a fraction of a pixel short.
        QTest::newRow("rounded up, never short of a pixel")
            << QSize(6000, 4000) << QSize(301, 301) << PictureFit::Contain << QSize(301, 201);
        QTest::newRow("portrait, contain")
            << QSize(4000, 6000) << QSize(1280, 720) << PictureFit::Contain << QSize(480, 720);
        QTest::newRow("a box larger than the picture: never enlarged")
            << QSize(640, 480) << QSize(2000, 2000) << PictureFit::Cover << QSize(640, 480);
        // A default QSize is invalid (-1 x -1) and stands for no limit, so the full size comes
        // back whatever the fit.
        QTest::newRow("no box: the whole picture")
            << QSize(6000, 4000) << QSize() << PictureFit::Contain << QSize(6000, 4000);
    }
    void coveringSize()
    {
        QFETCH(QSize, full);
        QFETCH(QSize, box);
        QFETCH(PictureFit, fit);
        QFETCH(QSize, decoded);
        QCOMPARE(coveringDecodeSize(full, box, fit), decoded);
    }

    // A picture is decoded at the size that covers its box, upright: a portrait photograph
    // stored on its side (orientation 6) comes out standing, its stored top on the right.
    void decodesUprightAtTheCoveringSize()
    {
        const QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("turned.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(qtJpeg(quadrantPicture(QSize(1200, 800))));
        // Closing flushes what QFile still buffers; Exiv2 opens the same path on its own just
        // below and must find the complete JPEG.
        file.close();
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        // Only the tag changes, the stored pixels stay 1200 x 800. The decoder has to swap the
        // sides itself, hence the full size of 800 x 1200 expected below.
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();

        const ScaledPicture picture =
            decodeScaledPictureFile(path, QSize(300, 300), PictureFit::Contain);
        QVERIFY2(!picture.image.isNull(), qPrintable(picture.error));
        QCOMPARE(picture.fullSize, QSize(800, 1200));
        // 300 / 1200 is the smaller ratio, 0.25, so the upright 800 x 1200 becomes 200 x 300.
        // Fitting the box before turning would give the same size here, but the colour check below
        // also pins the direction of the turn.
        QCOMPARE(picture.image.size(), QSize(200, 300));
        QVERIFY(!picture.isFullSize());
        // Turned clockwise: the stored top-left (red) quarter is now at the top right.
        const QColor topRight = picture.image.pixelColor(150, 75);
        // Each quarter is 100 x 150 in the decoded picture, so (150, 75) is the middle of the top
        // right one, far from the edges where colours blend. The bounds are loose because JPEG
        // does not keep exact colours.
        QVERIFY2(topRight.red() > 200 && topRight.green() < 60 && topRight.blue() < 60,
                 qPrintable(topRight.name()));

        // Shown larger than decoded (beyond the margin) asks for a sharper one; not the whole.
        QVERIFY(!needsSharperDecode(picture.image.size(), picture.fullSize, QSize(220, 330)));
        // 220 x 330 is 10% over the decoded 200 x 300 and is tolerated; 400 x 600 is twice as
        // large and is not.
        QVERIFY(needsSharperDecode(picture.image.size(), picture.fullSize, QSize(400, 600)));
        const ScaledPicture whole = decodeScaledPictureFile(path, QSize(), PictureFit::Contain);
        QVERIFY(whole.isFullSize());
        // Once every pixel is decoded there is nothing sharper to fetch, even for a display five
        // times larger.
        QVERIFY(!needsSharperDecode(whole.image.size(), whole.fullSize, QSize(4000, 6000)));
    }

    // A few kilobytes that declare more than 100 megapixels are refused at once, before any
    // decoding, by the shared decoder and by the editor.
    void refusesPicturesDeclaringTooManyPixels_data()
    {
        // The limit is inclusive: 10000 x 10000 is exactly 100,000,000 pixels and passes, while
        // one more column adds 10,000 and is refused.
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<bool>("refused");
        QTest::newRow("23000 x 23000") << QSize(23000, 23000) << true;
        QTest::newRow("10001 x 10000") << QSize(10001, 10000) << true;
        QTest::newRow("10000 x 10000, exactly the limit") << QSize(10000, 10000) << false;
    }
    void refusesPicturesDeclaringTooManyPixels()
    {
        QFETCH(QSize, declared);
        QFETCH(bool, refused);
        const QByteArray bytes = jpegDeclaring(declared);
        // Keeps the input tiny, so a refusal can only come from the declared dimensions and not
        // from the number of bytes.
        QVERIFY(bytes.size() < 4096);
        QCOMPARE(exceedsPictureLimit(declared), refused);
        // The accepted row checks the limit only; neither decoder is called for it.
        if (!refused) {
            return;
        }
        QElapsedTimer clock;
        clock.start();
        const ScaledPicture picture =
            decodeScaledPicture(bytes, QSize(300, 200), PictureFit::Cover);
        QVERIFY(picture.image.isNull());
        // The declared size travels with the refusal, so a caller can tell a picture that is too
        // large from one that cannot be read.
        QCOMPARE(picture.refusedSize, std::optional<QSize>(declared));
        QCOMPARE(picture.error, pictureTooLargeText(declared));
        QCOMPARE(pictureTooLargeText(declared), QStringLiteral("Image trop grande (%1 x %2)")
                                                    .arg(declared.width())
                                                    .arg(declared.height()));
        // Even with room for it in the editor's own memory bound.
        const DecodedPicture editor = decodeEditorPicture(bytes, 1 << 20);
        QVERIFY(editor.image.isNull());
        QCOMPARE(editor.error, QStringLiteral("L'image est trop grande pour être modifiée (%1 x "
                                              "%2 pixels).")
                                   .arg(declared.width())
                                   .arg(declared.height()));
        // Logged for information only: no threshold is asserted, so a slow machine cannot fail the
        // test. The time covers both decoders.
        qInfo("refused in %lld ms", clock.elapsed());
    }

    void unreadableBytesSayWhy()
    {
        const ScaledPicture empty =
            decodeScaledPicture(QByteArray(), QSize(10, 10), PictureFit::Cover);
        QVERIFY(empty.image.isNull());
        QVERIFY(!empty.error.isEmpty());
        const ScaledPicture garbage =
            decodeScaledPicture(QByteArray("not a picture"), QSize(10, 10), PictureFit::Cover);
        QVERIFY(garbage.image.isNull());
        // Bytes that are no picture declare no size, so this failure must not pass for a refusal
        // over the pixel limit.
        QVERIFY(!garbage.refusedSize);
        const ScaledPicture missing = decodeScaledPictureFile(
            QStringLiteral("/nonexistent/picture.jpg"), QSize(10, 10), PictureFit::Cover);
        QVERIFY(missing.image.isNull());
    }
};

QTEST_MAIN(TestScaledPictureDecoder)
#include "tst_scaled_picture_decoder.moc"
