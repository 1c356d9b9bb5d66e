/*
 * Drives the retouch flow against a fake practice server: a picture is opened in the editing page,
 * saved or left, and the tests check the route's result, the upload count, the image cache and the
 * bytes the server holds. init() gives each test a fresh fixture whose picture p1.jpg consists of
 * four coloured quadrants, so a horizontal flip shows as the top left corner turning from red to
 * green. Most tests call openRetouch(), which pushes the page and returns a still pending route
 * task; the test then acts on the editor and waits on that task for the result.
 */
#include "platform/widgets/image_editor/image_editor_view.h"
#include "platform/widgets/lazy_item_list.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/slideshow/editing/pages/media_editing_page.h"
#include "src/features/media/presentation/slideshow/editing/pages/slideshow_image_edit_page.h"
#include "src/features/media/presentation/slideshow/sections/slideshow_app_bar.h"
#include "src/features/media/presentation/slideshow/widgets/slideshow_picture_view.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "testing/screenshots.h"
#include "testing/widgets/test_pictures.h"
#include "tests/features/media/slideshow_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <exiv2/exiv2.hpp>

#include <optional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Samples a point one eighth in from the corner, well inside the quadrant and away from the edges
// where JPEG and scaling blend colours. A 400x300 picture is read at (50, 37). A null image gives
// an invalid colour, which counts as neither red nor green, so polling callers simply try again.
QColor topLeftColour(const QImage& image)
{
    return image.pixelColor(image.width() / 8, image.height() / 8);
}

// The wide thresholds leave room for JPEG loss and scaling. All three channels are tested so that
// a mixed colour fails: yellow (255, 255, 0) has enough green but too much red.
bool isGreen(const QColor& colour)
{
    return colour.green() > 150 && colour.red() < 100 && colour.blue() < 100;
}

bool isRed(const QColor& colour)
{
    return colour.red() > 150 && colour.green() < 100 && colour.blue() < 100;
}

// The picture as a camera writes it: capture date, make and model, a GPS position, an
// orientation other than 1 and an embedded thumbnail.
QByteArray withCameraExif(const QByteArray& jpeg)
{
    // Opened from memory, so the metadata is edited without a file on disk and the caller's array
    // stays as it was.
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), static_cast<long>(jpeg.size()));
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = std::string("Canon");
    exif["Exif.Image.Model"] = std::string("Canon EOS R6");
    // The cast makes exiv2 store an unsigned short, the type of this tag. The value must differ
    // from 1, or the later check that a save resets the orientation would prove nothing.
    exif["Exif.Image.Orientation"] = static_cast<uint16_t>(6);
    exif["Exif.Photo.DateTimeOriginal"] = std::string("2025:11:04 09:41:27");
    exif["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
    // Three rationals for degrees, minutes and seconds: 48, 51 and 2964/100 = 29.64. add() clones
    // the value, so the local may go out of scope afterwards.
    Exiv2::URationalValue latitude;
    latitude.read("48/1 51/1 2964/100");
    exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSLatitude"), &latitude);
    // What the thumbnail shows is irrelevant; the EXIF test looks only at whether its tag is
    // present.
    QByteArray thumbnail;
    QBuffer buffer(&thumbnail);
    buffer.open(QIODevice::WriteOnly);
    QImage(160, 120, QImage::Format_RGB32).save(&buffer, "JPEG");
    // ExifThumb writes its tags into the exif object it was given. This has to happen before
    // setExifData(), which copies the data as it stands at that moment.
    Exiv2::ExifThumb thumb(exif);
    thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(thumbnail.constData()),
                           static_cast<long>(thumbnail.size()));
    image->setExifData(exif);
    image->writeMetadata();
    // After writeMetadata() the finished JPEG lives in the image's own io, which must be open to
    // be read. The returned array is a deep copy, because the DataBuf frees its memory at the end
    // of the function.
    Exiv2::BasicIo& io = image->io();
    io.open();
    const Exiv2::DataBuf written = io.read(static_cast<long>(io.size()));
    io.close();
    return QByteArray(reinterpret_cast<const char*>(written.pData_), written.size_);
}

// Reads one tag as text. The optional keeps a missing tag apart from one that is present but
// empty, which the thumbnail check relies on.
std::optional<QString> exifValue(const QByteArray& jpeg, const char* key)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
        reinterpret_cast<const Exiv2::byte*>(jpeg.constData()), static_cast<long>(jpeg.size()));
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->toString());
}

} // namespace

// Qt Test runs each private slot except init() and cleanup() as a test of its own, so the helpers
// sit in the plain private section below.
class TestSlideshowRetouch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SlideshowFixture>(3);
        QVERIFY(m_fixture->isListening());
        // The middle picture: red, green on top, blue, yellow below.
        const QByteArray quadrants = qtJpeg(quadrantPicture(QSize(400, 300)));
        // This points at the server's own record, so the assignments below change what the server
        // holds, not a copy.
        PracticeMedia* stored = m_fixture->server()
                                    .state()
                                    .user(SlideshowFixture::kUser)
                                    ->patient(m_fixture->patient().id)
                                    ->media(QStringLiteral("p1.jpg"));
        // All three renditions come from the same quadrants. With an old thumbnail left in place,
        // the list test could not tell the picture before the retouch from the one after it by
        // colour.
        const PictureRenditions renditions = PictureRenditions::make(quadrants);
        stored->raw = quadrants;
        stored->thumbnail = renditions.thumbnail;
        stored->preview = renditions.preview;
    }
    // Destroying the fixture after every test keeps request counts and scripted routes from
    // leaking into the next one.
    void cleanup() { m_fixture.reset(); }

    // Two saves in quick succession upload once; "Sauvegarder" is off while the save runs.
    void twoQuickSavesUploadOnce()
    {
        MediaEditingPage* page = nullptr;
        QCoro::Task<QVariant> route = openRetouch(&page);
        QVERIFY(page);
        SlideshowImageEditPage* edit = page->editPage();
        // Scripted before the click, so that the rule is in place when the upload reaches the
        // server.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeUploadEditedMedia(),
            PracticeRouteScript{std::nullopt, {}, "application/json", 300, false, false, 1});
        QPushButton* save = edit->editor()->saveButton();
        QTest::mouseClick(save, Qt::LeftButton);
        // The second attempt counts only if the first save is still running, so that state is
        // awaited here.
        QTRY_VERIFY(edit->isSaving());
        QVERIFY(!save->isEnabled());
        // The disabled button swallows this click. The direct call that follows goes round the
        // button and tests that the page itself also refuses a second save; its picture has
        // another size, but the refusal must not depend on the content.
        QTest::mouseClick(save, Qt::LeftButton);
        QCoro::Task<> second = edit->handleImageEditingComplete(qtJpeg(quadrantPicture({40, 30})));
        orvanta::waitFor(std::move(second));
        const QVariant result = orvanta::waitFor(std::move(route));
        QCOMPARE(result, QVariant(true));
        // Counted only after both tasks have ended, so an upload started late by the second save
        // would show up as well.
        QCOMPARE(uploads(), 1);
    }

    // A failed upload is reported and leaves the editor open with its edits; saving again
    // uploads again and closes with true. The close request that follows a failed save, and
    // one that comes while a save runs, change nothing.
    void failedUploadKeepsTheEditorOpen()
    {
        MediaEditingPage* page = nullptr;
        QCoro::Task<QVariant> route = openRetouch(&page);
        QVERIFY(page);
        SlideshowImageEditPage* edit = page->editPage();
        ImageEditorView* view = edit->editor()->editor();
        QTRY_VERIFY(view->isReady());
        // Gives the editor a change that has to survive the failed save, and a visible effect to
        // look for in the stored picture at the end.
        view->flipHorizontally();
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeUploadEditedMedia(),
            PracticeRouteScript{500, R"({"error":{"code":"E","message":"disque plein"}})",
                                "application/json", 200, false, false, 1});
        QTest::mouseClick(edit->editor()->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(edit->isSaving());
        // Sent while the save is running. If the page obeyed it, the check below that this page is
        // still the current one would fail.
        edit->handleCloseRequest();
        QTRY_VERIFY(!edit->isSaving());
        QTRY_VERIFY(edit->editor()->saveButton()->isEnabled());
        QCOMPARE(uploads(), 1);
        QCOMPARE(m_fixture->navigator()->currentPage(), page);
        QVERIFY(view->hasChanges());
        QTRY_VERIFY(!m_fixture->toasts()->toasts().isEmpty());
        QVERIFY(!edit->keepsOpen());

        // The first save received the scripted 500; this one is expected to get through, which
        // takes the upload count from 1 to 2.
        QTest::mouseClick(edit->editor()->saveButton(), Qt::LeftButton);
        const QVariant result = orvanta::waitFor(std::move(route));
        QCOMPARE(result, QVariant(true));
        QCOMPARE(uploads(), 2);
        // The server holds the retouched picture.
        const QImage stored = QImage::fromData(
            m_fixture->server()
                .media(SlideshowFixture::kUser, m_fixture->patient().id, QStringLiteral("p1.jpg"))
                ->raw);
        // The flip swaps left and right, so the green quadrant from the top right is now at the
        // top left. Red here would mean that the unedited picture was stored.
        QVERIFY(isGreen(topLeftColour(stored)));
    }

    // Leaving without saving closes the page without a result.
    void leavingWithoutSavingGivesNoResult()
    {
        MediaEditingPage* page = nullptr;
        QCoro::Task<QVariant> route = openRetouch(&page);
        QVERIFY(page);
        QTRY_VERIFY(page->editPage()->editor()->editor()->isReady());
        page->editPage()->handleCloseRequest();
        const QVariant result = orvanta::waitFor(std::move(route));
        // An invalid QVariant stands for no result, as opposed to the QVariant(true) that a
        // successful save delivers.
        QVERIFY(!result.isValid());
        QCOMPARE(uploads(), 0);
    }

    // A saved retouch drops the picture's thumbnail, preview and raw copies from the cache
    // (files and decoded pictures).
    void successEvictsAllThreeAddresses()
    {
        const auto urls = sl().get<GetMediaUrlUseCase>();
        const MediaEntity media = middlePicture();
        const QStringList addresses = {
            urls->getThumbnailUrl(media, m_fixture->patient().id, SlideshowFixture::kUser),
            urls->getPreviewUrl(media, m_fixture->patient().id, SlideshowFixture::kUser),
            urls->getRawUrl(media, m_fixture->patient().id, SlideshowFixture::kUser)};
        NetworkImageCache* cache = NetworkImageCache::instance();
        // Fills both the file and the memory layer first. On an empty cache the checks after the
        // save would pass without anything having been evicted.
        for (const QString& address : addresses) {
            orvanta::waitFor(cache->getImage(address));
            QVERIFY(QFile::exists(cache->filePathFor(address)));
        }
        // A lower bound, because the cache is a shared instance and may hold other pictures too.
        QVERIFY(cache->memoryCount() >= 3);
        // Created after the cache is filled and before the save, so it records only evictions from
        // here on.
        QSignalSpy evicted(cache, &NetworkImageCache::evicted);

        MediaEditingPage* page = nullptr;
        QCoro::Task<QVariant> route = openRetouch(&page);
        QVERIFY(page);
        QTest::mouseClick(page->editPage()->editor()->saveButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(route)), QVariant(true));
        // Collects the address carried by each signal. Order and additional evictions don't
        // matter; the three expected addresses just have to be among them.
        QStringList gone;
        for (const QList<QVariant>& signal : evicted) {
            gone.append(signal.first().toString());
        }
        for (const QString& address : addresses) {
            QVERIFY2(gone.contains(address), qPrintable(address));
            QVERIFY(!QFile::exists(cache->filePathFor(address)));
            QVERIFY(cache->memoryImage(address).isNull());
        }
        QTRY_VERIFY(!m_fixture->toasts()->toasts().isEmpty());
    }

    // The saved retouch replaces the server's copy with the original's EXIF: the capture
    // date, the camera and the GPS position stay, the orientation becomes 1 (the pixels are
    // stored upright) and the old embedded thumbnail is gone.
    void retouchKeepsTheOriginalsExif()
    {
        PracticeMedia* stored = m_fixture->server()
                                    .state()
                                    .user(SlideshowFixture::kUser)
                                    ->patient(m_fixture->patient().id)
                                    ->media(QStringLiteral("p1.jpg"));
        // Must come before openRetouch(), since the page fetches the raw picture while opening.
        // The check on the next line makes sure the EXIF data really went in, so a broken helper
        // can't be mistaken for a failed retouch.
        stored->raw = withCameraExif(stored->raw);
        QVERIFY(exifValue(stored->raw, "Exif.Photo.DateTimeOriginal").has_value());

        MediaEditingPage* page = nullptr;
        QCoro::Task<QVariant> route = openRetouch(&page);
        QVERIFY(page);
        page->editPage()->editor()->editor()->flipHorizontally();
        QTest::mouseClick(page->editPage()->editor()->saveButton(), Qt::LeftButton);
        QCOMPARE(orvanta::waitFor(std::move(route)), QVariant(true));

        // Read through the same pointer as before the save: the upload replaces the bytes inside
        // the existing record.
        const QByteArray saved = stored->raw;
        QCOMPARE(exifValue(saved, "Exif.Photo.DateTimeOriginal"),
                 std::optional<QString>(QStringLiteral("2025:11:04 09:41:27")));
        QCOMPARE(exifValue(saved, "Exif.Image.Make"), std::optional<QString>("Canon"));
        QCOMPARE(exifValue(saved, "Exif.Image.Model"), std::optional<QString>("Canon EOS R6"));
        QCOMPARE(exifValue(saved, "Exif.GPSInfo.GPSLatitudeRef"), std::optional<QString>("N"));
        QVERIFY(exifValue(saved, "Exif.GPSInfo.GPSLatitude").has_value());
        QCOMPARE(exifValue(saved, "Exif.Image.Orientation"), std::optional<QString>("1"));
        // This tag locates the embedded thumbnail, so its absence shows that the old one was not
        // carried over.
        QVERIFY(!exifValue(saved, "Exif.Thumbnail.JPEGInterchangeFormat").has_value());
        QVERIFY(!QImage::fromData(saved, "JPEG").isNull());
    }

    // A raw picture that cannot be fetched: an error toast and the page closes at once,
    // without a result.
    void failedRawFetchClosesWithoutResult()
    {
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeRaw(),
            PracticeRouteScript{500, "{}", "application/json", 0, false, false, 1});
        // Pushed directly instead of through openRetouch(), which would wait for an editor that
        // never appears and use up its whole timeout.
        auto* page =
            new MediaEditingPage(middlePicture(), m_fixture->patient(), m_fixture->navigator());
        // The page may already be deleted when the route ends. The QPointer turns null in that
        // case, so the check below accepts either a deleted page or one without picture bytes.
        QPointer<MediaEditingPage> guard(page);
        QCoro::Task<QVariant> route = m_fixture->navigator()->push(page, RouteTransition::Fade);
        const QVariant result = orvanta::waitFor(std::move(route));
        QVERIFY(!result.isValid());
        QVERIFY(!guard || !guard->pictureBytes());
        QCOMPARE(m_fixture->navigator()->currentPage(), m_fixture->basePage());
        QTRY_VERIFY(!m_fixture->toasts()->toasts().isEmpty());
        QCOMPARE(uploads(), 0);
    }

    // The whole road: the list's thumbnail is cached, the picture is retouched from the
    // slideshow, and the list then shows the new thumbnail, not the cached one.
    void retouchFromTheSlideshowRenewsTheListThumbnail()
    {
        QWidget* section = PatientDetailPage::mediaHooks().mediaListSection(m_fixture->patient(),
                                                                            m_fixture->basePage());
        auto* layout = new QVBoxLayout(m_fixture->basePage());
        layout->addWidget(section);
        auto* state = qobject_cast<MediaListSectionState*>(section);
        // The list is rebuilt on every reload: the tile is looked up anew each time.
        auto loadedThumbnail = [state]() -> QImage {
            // Yields a null image until the tile exists and its thumbnail is loaded, so the lambda
            // can be polled from the first moment on.
            MediaWidget* tile = tileOf(state, QStringLiteral("p1.jpg"));
            return tile && tile->thumbnail()->state() == MediaThumbnailWidget::State::Loaded
                       ? tile->thumbnail()->image()
                       : QImage();
        };
        QTRY_VERIFY(!loadedThumbnail().isNull());
        QVERIFY(isRed(topLeftColour(loadedThumbnail())));
        // Fetched right before the click and not used after it, because a list reload replaces the
        // tiles.
        MediaWidget* tile = tileOf(state, QStringLiteral("p1.jpg"));

        QTest::mouseClick(tile, Qt::LeftButton);
        SlideshowSectionData* data = nullptr;
        // The assignment inside the condition is deliberate: each poll asks again, and the pointer
        // is kept once it is non-null.
        QTRY_VERIFY((data = m_fixture->section()));
        // Pages count from 0, so page 1 is the middle picture, p1.jpg.
        QTRY_VERIFY(data->pageView(1) &&
                    data->pageView(1)->state() == SlideshowPictureView::State::Loaded);
        QTest::mouseClick(m_fixture->page()->appBar()->retouchButton(), Qt::LeftButton);
        MediaEditingPage* page = nullptr;
        // The cast gives null while another page is current, so this waits until the editing page
        // has taken over.
        QTRY_VERIFY(
            (page = qobject_cast<MediaEditingPage*>(m_fixture->navigator()->currentPage())));
        QTRY_VERIFY(page->editPage());
        ImageEditorView* view = page->editPage()->editor()->editor();
        QTRY_VERIFY(view->isReady());
        view->flipHorizontally();
        // Lets the event loop run so that the flipped picture is painted before the screenshot is
        // taken.
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_fixture->window(), QStringLiteral("retouch_page.png")));
        QTest::mouseClick(page->editPage()->editor()->saveButton(), Qt::LeftButton);

        // Back on the slideshow, which shows the new version.
        QTRY_VERIFY_WITH_TIMEOUT(m_fixture->page(), 10000);
        // Asks the fixture for the section on every poll instead of reusing data, whose section
        // may have been replaced in the meantime. The null checks come first and stop the
        // evaluation before a missing page is dereferenced.
        QTRY_VERIFY(m_fixture->section() && m_fixture->section()->pageView(1) &&
                    isGreen(topLeftColour(m_fixture->section()->pageView(1)->previewImage())));
        m_fixture->navigator()->pop();
        QTRY_COMPARE(m_fixture->navigator()->currentPage(), m_fixture->basePage());
        QTRY_VERIFY(isGreen(topLeftColour(loadedThumbnail())));
    }

private:
    // Waits for the patient's media list and returns its second entry, so the list needs at least
    // two pictures. On a timeout it returns a default entity, since QVERIFY can't be used in a
    // function that returns a value.
    MediaEntity middlePicture()
    {
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_fixture->patient().id);
        if (!QTest::qWaitFor([&]() { return list->state().hasData(); })) {
            return {};
        }
        return list->state().value().at(1);
    }

    // Pushes the retouch page of the middle picture and waits for its editor.
    QCoro::Task<QVariant> openRetouch(MediaEditingPage** page)
    {
        // *page is written only once the editor is ready. On a timeout the caller's pointer stays
        // null, which is why each caller checks it with QVERIFY right away.
        auto* opened =
            new MediaEditingPage(middlePicture(), m_fixture->patient(), m_fixture->navigator());
        QCoro::Task<QVariant> route = m_fixture->navigator()->push(opened, RouteTransition::Fade);
        if (QTest::qWaitFor([&]() {
                return opened->editPage() && opened->editPage()->editor()->editor()->isReady();
            })) {
            *page = opened;
        }
        // Returned unfinished: it completes when the page closes, and its value is the page's
        // result.
        return route;
    }

    // Counts the upload requests that reached the server, including those answered with an error.
    int uploads()
    {
        return static_cast<int>(
            m_fixture->server().requestsFor(FakePracticeServer::routeUploadEditedMedia()).size());
    }

    // Finds a tile by media id, in the first group of the list only. It returns null while the
    // section shows no data or the group isn't built, so callers can poll it. The pointer is good
    // only until the list is next rebuilt.
    static MediaWidget* tileOf(MediaListSectionState* state, const QString& id)
    {
        auto* data = qobject_cast<MediaListSectionData*>(state->current());
        if (!data) {
            return nullptr;
        }
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(0));
        if (!group) {
            return nullptr;
        }
        for (MediaWidget* tile : group->tiles()) {
            if (tile->media().id == id) {
                return tile;
            }
        }
        return nullptr;
    }

    std::unique_ptr<SlideshowFixture> m_fixture;
};

// Creates the QApplication that widgets need. The moc include below is required because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestSlideshowRetouch)
#include "tst_slideshow_retouch.moc"
