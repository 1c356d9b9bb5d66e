/*
 * Checks how many quarter turns a picture on disk needs according to its EXIF tags, and what the
 * file chooser hands back. The rotation tests write small JPEG files into a shared temporary
 * folder, tag some of them and ask for the turns. The chooser tests start the asynchronous
 * picking, drive the real dialog while it is pending, and only then wait for the result.
 */
#include "platform/async/wait_for.h"
#include "platform/image/exif_reader.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/domain/utils/local_image_rotation_utils.h"
#include "testing/practice_server/picture_renditions.h"

#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Returns an empty path if the file cannot be opened. The QFile is closed on return, so the bytes
// are on disk before the caller reads them.
QString writeJpeg(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(makeSampleJpeg(QSize(40, 30), Qt::darkCyan));
    return path;
}
} // namespace

class TestMediaFiles : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class and removed with it, so files that must stay separate need
    // different names.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void quarterTurnsFollowTheOrientationOfCanonAndNikonPictures_data()
    {
        QTest::addColumn<std::optional<QString>>("make");
        QTest::addColumn<std::optional<int>>("orientation");
        QTest::addColumn<std::optional<int>>("thumbnailOrientation");
        QTest::addColumn<int>("turns");
        const auto make = [](const char* text) {
            return std::optional<QString>(text);
        };
        const auto value = [](int number) {
            return std::optional<int>(number);
        };
        // The picture's own orientation wins over the thumbnail's: 6 gives 3 turns, where the
        // thumbnail's 1 would give none.
        QTest::newRow("Nikon 6") << make("NIKON CORPORATION") << value(6) << value(1) << 3;
        // Blanks around the maker are ignored, and the rows also show that "NIKON CORPORATION" and
        // "Nikon" both count.
        QTest::newRow("Canon 3") << make(" Canon ") << value(3) << std::optional<int>() << 2;
        QTest::newRow("Canon 8") << make("Canon") << value(8) << std::optional<int>() << 1;
        QTest::newRow("Canon 1") << make("Canon") << value(1) << std::optional<int>() << 0;
        // Orientation 5 includes a mirroring, which quarter turns alone cannot express; the result
        // is 0.
        QTest::newRow("Canon 5") << make("Canon") << value(5) << std::optional<int>() << 0;
        // The thumbnail's orientation counts only when the picture has none of its own.
        QTest::newRow("thumbnail only") << make("Nikon") << std::optional<int>() << value(8) << 1;
        QTest::newRow("another maker") << make("SONY") << value(6) << std::optional<int>() << 0;
        QTest::newRow("no make") << std::optional<QString>() << value(6) << std::optional<int>()
                                 << 0;
        QTest::newRow("no orientation")
            << make("Canon") << std::optional<int>() << std::optional<int>() << 0;
    }

    void quarterTurnsFollowTheOrientationOfCanonAndNikonPictures()
    {
        QFETCH(std::optional<QString>, make);
        QFETCH(std::optional<int>, orientation);
        QFETCH(std::optional<int>, thumbnailOrientation);
        QFETCH(int, turns);
        // The row's tag becomes the file name, such as "Nikon 6.jpg", so no row reads tags left by
        // another.
        const QString path =
            writeJpeg(m_dir, QString::fromLatin1(QTest::currentDataTag()) + ".jpg");
        // The write has to be checked: an untagged file also gives 0 turns, so rows expecting 0
        // would pass without testing anything.
        QVERIFY(ExifReader::write(path, ExifTags{make, orientation, thumbnailOrientation}));
        QCOMPARE(LocalImageRotationUtils::getQuarterTurnsForRotation(path), turns);
    }

    void filesWithoutTagsAreNotTurned()
    {
        // An untagged picture, a missing file and a file that is no picture all give 0 rather than
        // an error.
        QCOMPARE(LocalImageRotationUtils::getQuarterTurnsForRotation(
                     writeJpeg(m_dir, QStringLiteral("plain.jpg"))),
                 0);
        QCOMPARE(LocalImageRotationUtils::getQuarterTurnsForRotation(m_dir.filePath("none.jpg")),
                 0);
        QFile text(m_dir.filePath(QStringLiteral("text.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        QCOMPARE(LocalImageRotationUtils::getQuarterTurnsForRotation(text.fileName()), 0);
    }

    // The chooser gives the chosen files' names and paths; their contents are read by the
    // import, one file at a time.
    void theChooserGivesTheChosenFiles()
    {
        const QString first = writeJpeg(m_dir, QStringLiteral("IMG_1.jpg"));
        const QString second = writeJpeg(m_dir, QStringLiteral("IMG_2.JPEG"));
        QWidget window;
        window.show();
        auto picking = MobileMediaService::pickFiles(&window);
        QFileDialog* dialog = nullptr;
        // The dialog appears while the picking is still pending, so the event loop must run until
        // it is found and visible.
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) && dialog->isVisible());
        QVERIFY(dialog->nameFilters().constFirst().contains(QLatin1String("*.jpeg")));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->setDirectory(m_dir.path());
        // Several names are passed in quotes, as typed in the dialog's name field. They are
        // relative to the folder set just before.
        dialog->selectFile(QStringLiteral("\"IMG_1.jpg\" \"IMG_2.JPEG\""));
        // QFileDialog::accept() is protected, so it is invoked by name.
        QMetaObject::invokeMethod(dialog, "accept");
        const auto files = orvanta::waitFor(std::move(picking));
        QVERIFY(files);
        QCOMPARE(files->size(), 2);
        QCOMPARE(files->at(0).name, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(files->at(0).path, first);
        QCOMPARE(files->at(1).name, QStringLiteral("IMG_2.JPEG"));
        QCOMPARE(files->at(1).path, second);
    }

    void cancellingTheChooserGivesNothing()
    {
        QWidget window;
        window.show();
        auto picking = MobileMediaService::pickFiles(&window);
        QFileDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.findChild<QFileDialog*>()) && dialog->isVisible());
        dialog->reject();
        // Cancelling gives no value, which a caller can tell apart from an empty list of files.
        QCOMPARE(orvanta::waitFor(std::move(picking)), std::nullopt);
    }
};

QTEST_MAIN(TestMediaFiles)
#include "tst_media_files.moc"
