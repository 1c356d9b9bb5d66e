/*
 * Checks what a picture file goes through before it is decoded: it is read as a regular file
 * within a size limit, its first bytes are held against its extension, and the dimensions its
 * header declares are held against the picture limit. The file tests work in a temporary folder,
 * and the others on bytes in memory.
 */
#include "platform/image/picture_limits.h"
#include "platform/storage/regular_file.h"
#include "testing/widgets/test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Encodes the same plain image at each call, so a test can write one result to disk and compare
// what it reads with a second one. It relies on Qt's JPEG support.
QByteArray smallJpeg()
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// True when the file opened and took all the bytes. The QFile closes on return, so the content is
// on disk for the caller's next step.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestPictureFileReading : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyWholeRegularFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString picture = dir.filePath("a.jpg");
        QVERIFY(writeFile(picture, smallJpeg()));
        // The pipe is named like a picture, so its extension cannot be the reason it is refused.
        const QString fifo = dir.filePath("x.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        const RegularFileRead read = readRegularFile(picture);
        QVERIFY(read.ok());
        QCOMPARE(read.bytes, smallJpeg());
        QCOMPARE(read.sizeBytes, qint64(read.bytes.size()));
        // The optional is checked first because the next line dereferences it.
        QVERIFY(regularFileStamp(picture).has_value());
        QCOMPARE(regularFileStamp(picture)->sizeBytes, read.sizeBytes);

        // A pipe without a writer answers at once instead of waiting for one.
        QElapsedTimer timer;
        // Opening a FIFO for a blocking read waits for a writer, and none ever comes here. The 5 s
        // bound leaves room for a slow machine.
        timer.start();
        QCOMPARE(readRegularFile(fifo).failure, RegularFileRead::Failure::NotRegular);
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!isRegularFile(fifo));
        QVERIFY(!declaredPictureSizeOfFile(fifo).has_value());

        QCOMPARE(readRegularFile(dir.path()).failure, RegularFileRead::Failure::NotRegular);
        QCOMPARE(readRegularFile(dir.filePath("none.jpg")).failure,
                 RegularFileRead::Failure::Missing);
        // A limit of 4 bytes is below the size of the JPEG, so the same file that was read above
        // is now refused.
        QCOMPARE(readRegularFile(picture, 4).failure, RegularFileRead::Failure::TooLarge);
    }

    void contentMustMatchTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("matches");
        // The length is given explicitly: 8 signature bytes and the 4 of "rest".
        const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
        QTest::newRow("jpeg") << "a.jpg" << smallJpeg() << true;
        QTest::newRow("jpeg upper case") << "a.JPEG" << smallJpeg() << true;
        QTest::newRow("png named jpg") << "a.jpg" << png << false;
        QTest::newRow("png") << "a.png" << png << true;
        QTest::newRow("text named jpg") << "a.jpg" << QByteArray("hello") << false;
        QTest::newRow("empty") << "a.jpg" << QByteArray() << false;
        // The content is a valid JPEG, but this extension does not accept it.
        QTest::newRow("other type") << "a.gif" << smallJpeg() << false;
    }
    void contentMustMatchTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, matches);
        // The first 16 bytes are enough for the decision, so a caller need not load the whole
        // file.
        QCOMPARE(contentMatchesPictureExtension(name, content.left(16)), matches);
    }

    void aHugeDeclaredSizeIsSeenBeforeDecoding()
    {
        // 23000 x 23000 is 529 million pixels, over 2 GB once decoded at 4 bytes a pixel, so the
        // size has to come from the header alone.
        const QByteArray bomb = jpegDeclaring(QSize(23000, 23000));
        const std::optional<QSize> size = declaredPictureSize(bomb);
        QVERIFY(size.has_value());
        QCOMPARE(*size, QSize(23000, 23000));
        QVERIFY(exceedsPictureLimit(*size));
        // The limit is inclusive: 100,000,000 pixels pass, and one more row of 10,000 does not.
        QVERIFY(!exceedsPictureLimit(QSize(10000, 10000)));
        QVERIFY(exceedsPictureLimit(QSize(10000, 10001)));
        QCOMPARE(pictureTooLargeText(*size), QStringLiteral("Image trop grande (23000 x 23000)"));
        QVERIFY(!declaredPictureSize(QByteArray("not a picture")).has_value());
    }
};

QTEST_GUILESS_MAIN(TestPictureFileReading)
#include "tst_picture_file_reading.moc"
