/*
 * Tests the side-by-side comparison of a patient's pictures from end to end: the set of chosen
 * pictures, the drop zone that fills it, the page that shows it, the local retouch and the PNG
 * export. Each test gets a new image cache folder and a practice server with six stored pictures,
 * and shares one comparison set with the widgets through the provider scope. Tests of the page
 * refresh the picture list, put its first pictures into the set, open the dialog over a window and
 * wait for previews and fade-in before they look at anything. An optional benchmark times the same
 * path.
 */
#include "platform/async/fire_and_forget.h"
#include "platform/image/network_image_cache.h"
#include "platform/image/scaled_picture_decoder.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/lazy_item_list.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/features/auth/application/sign_out_cleanup.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/comparison/pages/comparison_image_edit_page.h"
#include "src/features/media/presentation/comparison/pages/media_comparison_page.h"
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"
#include "src/features/media/presentation/comparison/services/comparison_export_service.h"
#include "src/features/media/presentation/comparison/widgets/comparison_image_widget.h"
#include "src/features/media/presentation/comparison/widgets/media_comparison_drop_zone.h"
#include "src/features/media/presentation/comparison/widgets/zoomable_image_view.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"
#include "src/features/media/presentation/widgets/media_drag_data.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/widgets/event_watch.h"
#include "testing/widgets/pointer_gestures.h"
#include "testing/widgets/test_pictures.h"
#include "tests/features/patient/patient_test_support.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("user-1");

// Builds a picture from its number alone, so two calls with the same n give equal values and the
// lists can be compared whole. The number is also the minute of the timestamp, which keeps it
// within 0 to 59: media(7) is IMG_7.jpg, taken at 09:07, 1007 bytes long.
MediaEntity media(int n)
{
    return MediaEntity{QStringLiteral("IMG_%1.jpg").arg(n), QStringLiteral("IMG_%1").arg(n),
                       QDateTime(QDate(2026, 12, 1), QTime(9, n), QTimeZone::utc()),
                       QStringLiteral("image/jpeg"), 1000 + n};
}

QList<MediaEntity> medias(std::initializer_list<int> numbers)
{
    QList<MediaEntity> list;
    for (int n : numbers) {
        list.append(media(n));
    }
    return list;
}

QByteArray pngOf(QSize size)
{
    QImage image = quadrantPicture(size);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the dimensions through the image reader instead of building a QImage, which is enough for
// the size checks and cheap on the 24 MP benchmark picture.
QSize sizeOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // Zero lifts Qt's limit on the memory of one image. The setting is static, so it stays in
    // force for the rest of the process.
    reader.setAllocationLimit(0);
    return reader.size();
}

// Records what the page looked like at the moment of the capture; fails when asked to.
class RecordingExportService : public ComparisonExportService {
public:
    bool fail = false;
    // Both flags start as true, the failing value: a capture that never reaches this service
    // cannot pass the tests that expect hidden buttons.
    bool buttonsVisible = true;
    bool retouchVisible = true;
    Qt::Alignment nameAlignment;
    QImage captured;
    // Must be set before the first capture, which reads the buttons through it. It can only be
    // filled in once the dialog is open, as the page does not exist earlier.
    MediaComparisonPage* page = nullptr;

    QByteArray capturePng(QWidget* boundary) override
    {
        // The state is sampled before the failure is thrown, so a refused capture is still checked
        // for hidden buttons. One visible button out of the three is enough to set the flag.
        buttonsVisible = page->copyButton()->isVisible() || page->exportButton()->isVisible() ||
                         page->closeButton()->isVisible();
        retouchVisible = false;
        for (ComparisonImageWidget* image : page->images()) {
            retouchVisible = retouchVisible || image->retouchButton()->isVisible();
        }
        if (fail) {
            throw std::runtime_error("capture refused");
        }
        // The real capture does the work and its bytes are passed on unchanged; the decoded copy
        // is kept to check the size before the reduction.
        const QByteArray bytes = ComparisonExportService::capturePng(boundary);
        captured = QImage::fromData(bytes);
        return bytes;
    }
};

// Whether the viewer holds a picture of the given full size decoded for the view: at most what
// covers it, sharp enough for it, and well under the picture's own size.
bool decodedAtTheShownSize(const ZoomableImageView* viewer, QSize full)
{
    const QSize covering = coveringDecodeSize(full, viewer->shownPixels(1.0), PictureFit::Contain);
    const QSize decoded = viewer->image().size();
    // The last condition keeps the check from passing on a picture decoded in full: one of 3000 px
    // must come out below 1500 px wide. It also means that the function only suits pictures more
    // than twice as wide as the place they are shown in.
    return viewer->fullSize() == full && decoded.width() <= covering.width() &&
           decoded.height() <= covering.height() && !needsSharperDecode(decoded, full, covering) &&
           decoded.width() < full.width() / 2;
}

// Text for the failure message of the check above, since a bare false would not tell which of its
// sizes was off.
QString sizesOf(const ZoomableImageView* viewer)
{
    const auto text = [](QSize size) {
        return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    };
    return QStringLiteral("decoded %1 of %2 for %3")
        .arg(text(viewer->image().size()), text(viewer->fullSize()),
             text(viewer->shownPixels(1.0)));
}

// Takes the list by value because sorting changes it. For an odd count the middle value is
// returned, index 2 of the benchmark's five runs; for an even count it is the upper of the two
// middle ones, and an empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0.0 : values[values.size() / 2];
}
} // namespace

class TestMediaComparisonXvfb : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    // The cache instance is replaced before the fixture and any widget exist, so nothing can pick
    // up the previous one. Its directory lies in a new temporary folder, which keeps pictures
    // stored by one test from hiding a request that the next one expects.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        NetworkImageCacheOptions options;
        options.directory = m_folder->filePath(QStringLiteral("images"));
        NetworkImageCache::setInstance(std::make_shared<NetworkImageCache>(options));
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Léa"), QStringLiteral("Martin"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        const QList<QColor> colours{QColor(200, 60, 60),  QColor(60, 160, 80),
                                    QColor(60, 100, 200), QColor(220, 180, 40),
                                    QColor(150, 60, 170), QColor(40, 170, 170)};
        for (int i = 0; i < 6; ++i) {
            // Landscape and portrait alternate, so a comparison of two or more pictures mixes both
            // shapes. The times are seven minutes apart, from 09:00 to 09:35 on one day, which
            // gives the pictures a definite order and a single date.
            const QSize size = i % 2 ? QSize(900, 1200) : QSize(1600, 1200);
            m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_%1.jpg").arg(i),
                                         makeSampleJpeg(size, colours[i], i),
                                         QStringLiteral("image/jpeg"),
                                         QDateTime(QDate(2026, 12, 14), QTime(9, i * 7)));
        }
        // The same notifier that the widgets read from this scope: a change made here shows up in
        // them and the other way round.
        m_set = m_fixture->scope().read(mediaComparisonProvider());
    }

    // The order matters. The widgets go first, while the set, the fixture and the cache that they
    // use still exist; then the set is let go before the fixture whose scope provided it. Deleting
    // a null window is harmless, so tests without a window need no special case.
    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        // The chooser installed by the export test refers to local variables of that test, which
        // are gone by now, so it must not stay in place.
        MediaController::setSaveChooserForTesting({});
        m_set.reset();
        m_fixture.reset();
        NetworkImageCache::setInstance({});
    }

    // Six at most, each value once, order kept when one leaves; another patient's page and a
    // sign-out empty the set.
    void comparisonSet()
    {
        // The rules are first checked on a notifier of its own, without scope or widgets.
        MediaComparisonNotifier set;
        set.showPatient(QStringLiteral("p1"));
        // The second 2 is dropped as a duplicate and 7 is dropped because 1 to 6 already fill the
        // set.
        for (int n : {1, 2, 3, 2, 4, 5, 6, 7}) {
            set.add(media(n));
        }
        QCOMPARE(set.state(), medias({1, 2, 3, 4, 5, 6}));
        set.remove(media(2));
        QCOMPARE(set.state(), medias({1, 3, 4, 5, 6}));
        // With a place free again, 7 is accepted, but at the end: the gap left by 2 has already
        // closed.
        set.add(media(7));
        QCOMPARE(set.state(), medias({1, 3, 4, 5, 6, 7}));
        // Showing the same patient again changes nothing; only a different identifier empties the
        // set.
        set.showPatient(QStringLiteral("p1"));
        QCOMPARE(set.state().size(), 6);
        set.showPatient(QStringLiteral("p2"));
        QVERIFY(set.state().isEmpty());
        QCOMPARE(set.patientId(), QStringLiteral("p2"));

        // The application's set: a page of another patient and a sign-out empty it.
        m_set->showPatient(m_patient.id);
        m_set->add(media(1));
        // Building the list section is what announces the patient to the set, so the returned
        // widget is not needed and is handed straight to deleteLater. The same patient keeps the
        // picture, the other one loses it.
        PatientDetailPage::mediaHooks().mediaListSection(m_patient, nullptr)->deleteLater();
        QCOMPARE(m_set->state().size(), 1);
        PatientEntity other = m_patient;
        other.id = QStringLiteral("other");
        PatientDetailPage::mediaHooks().mediaListSection(other, nullptr)->deleteLater();
        QVERIFY(m_set->state().isEmpty());
        m_set->add(media(2));
        PatientDetailPage::mediaHooks().clearComparisonSet();
        QVERIFY(m_set->state().isEmpty());
        m_set->add(media(3));
        SignOutCleanup::run();
        QVERIFY(m_set->state().isEmpty());
        // The set was emptied, not replaced: the provider still returns the same object, so the
        // pointer held by this test stays the current one.
        QCOMPARE(m_fixture->scope().read(mediaComparisonProvider()), m_set);
    }

    void dropZoneTable_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("slotTotal");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("kinds"); // P picture, N numbered, E empty
        // Slots are the pictures plus one place for the next, capped at six, and a row holds
        // three. Three pictures therefore make four slots and two rows, and the second row adds 78
        // px: 88 becomes 166. With six pictures there is no next place left.
        QTest::newRow("0") << 0 << 1 << 1 << 88 << "E";
        QTest::newRow("1") << 1 << 2 << 1 << 88 << "PN";
        QTest::newRow("2") << 2 << 3 << 1 << 88 << "PPN";
        QTest::newRow("3") << 3 << 4 << 2 << 166 << "PPPN";
        QTest::newRow("4") << 4 << 5 << 2 << 166 << "PPPPN";
        QTest::newRow("5") << 5 << 6 << 2 << 166 << "PPPPPN";
        QTest::newRow("6") << 6 << 6 << 2 << 166 << "PPPPPP";
    }

    // The slot and height rules, and the zone built from them: the hint only when empty,
    // "Comparer" from two pictures, "Reset" when not empty, the numbered slot's number.
    void dropZoneTable()
    {
        QFETCH(int, count);
        QFETCH(int, slotTotal);
        QFETCH(int, rows);
        QFETCH(int, height);
        QFETCH(QString, kinds);
        QCOMPARE(MediaComparisonDropZone::slotCount(count), slotTotal);
        QCOMPARE(MediaComparisonDropZone::rowCount(count), rows);
        QCOMPARE(MediaComparisonDropZone::boxHeight(count), height);
        QString shown;
        for (int i = 0; i < slotTotal; ++i) {
            // The kinds are spelled out as one string, so a mismatch shows the whole row of slots
            // at once, such as "PPN" for two pictures.
            const auto kind = MediaComparisonDropZone::slotKind(i, count);
            shown += kind == MediaComparisonDropZone::SlotKind::Picture    ? 'P'
                     : kind == MediaComparisonDropZone::SlotKind::Numbered ? 'N'
                                                                           : 'E';
        }
        QCOMPARE(shown, kinds);

        // The set is filled before the zone is built, which checks that a new zone shows what the
        // set already holds. The reset further down checks that it follows later changes.
        m_set->showPatient(m_patient.id);
        for (int i = 0; i < count; ++i) {
            m_set->add(media(i));
        }
        m_window = new QWidget();
        auto* zone = new MediaComparisonDropZone(m_patient, m_window);
        zone->resize(260, 260);
        m_window->show();
        QCOMPARE(zone->box()->height(), height);
        QCOMPARE(zone->hint()->isVisible(), count == 0);
        QCOMPARE(zone->compareButton()->isEnabled(), count >= 2);
        QCOMPARE(zone->resetButton()->isVisible(), count > 0);
        // The numbered slot comes right after the pictures, at index count, and shows the place it
        // would fill: with two pictures, index 2 reads "3". An empty zone and a full one have no
        // such slot.
        if (count > 0 && count < 6) {
            auto* numbered = qobject_cast<QLabel*>(zone->slotWidgets().at(count));
            QVERIFY(numbered);
            QCOMPARE(numbered->text(), QString::number(count + 1));
        }
        if (count > 0) {
            // The checks after the click do not wait, so the zone has to update itself within the
            // change of the set.
            QTest::mouseClick(zone->resetButton(), Qt::LeftButton);
            QVERIFY(m_set->state().isEmpty());
            QVERIFY(zone->hint()->isVisible());
            QVERIFY(!zone->resetButton()->isVisible());
        }
    }

    // Removing the second of three moves the third into the second slot.
    void removeButtonKeepsTheOrder()
    {
        m_set->showPatient(m_patient.id);
        for (int n : {1, 2, 3}) {
            m_set->add(media(n));
        }
        m_window = new QWidget();
        auto* zone = new MediaComparisonDropZone(m_patient, m_window);
        m_window->show();
        auto* remove = zone->slotWidgets().at(1)->findChild<QToolButton*>(
            QStringLiteral("ComparisonRemoveButton"));
        QVERIFY(remove);
        QCOMPARE(remove->toolTip(), QStringLiteral("Retirer"));
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(m_set->state(), medias({1, 3}));
        // The slot is looked up again after the click, because what matters is the widget now in
        // second place. Its URL tells which picture it shows.
        QVERIFY(qobject_cast<MediaThumbnailWidget*>(zone->slotWidgets().at(1))
                    ->url()
                    .contains(QStringLiteral("IMG_3.jpg")));
    }

    void arrangement_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("rows");
        // Two pictures to a row, with an odd last one alone in its row: five give 2, 2 and 1. No
        // picture gives no row at all, not a row of zero.
        QTest::newRow("0") << 0 << QList<int>{};
        QTest::newRow("1") << 1 << QList<int>{1};
        QTest::newRow("2") << 2 << QList<int>{2};
        QTest::newRow("3") << 3 << QList<int>{2, 1};
        QTest::newRow("4") << 4 << QList<int>{2, 2};
        QTest::newRow("5") << 5 << QList<int>{2, 2, 1};
        QTest::newRow("6") << 6 << QList<int>{2, 2, 2};
    }

    void arrangement()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, rows);
        QCOMPARE(MediaComparisonPage::rowSizes(count), rows);
    }

    void resizeTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("expected"); // invalid: the bytes come back unchanged
        // The longer side becomes 1200 and the other follows in proportion: 2400 x 1600 is halved
        // to 1200 x 800, and 1000 x 3000 shrinks by 0.4 to 400 x 1200. For 1999 x 1000 the height
        // works out at 600.3 and is rounded to 600.
        QTest::newRow("2400x1600") << pngOf(QSize(2400, 1600)) << QSize(1200, 800);
        QTest::newRow("1999x1000 rounds") << pngOf(QSize(1999, 1000)) << QSize(1200, 600);
        QTest::newRow("portrait 1000x3000") << pngOf(QSize(1000, 3000)) << QSize(400, 1200);
        QTest::newRow("1200x1200 unchanged") << pngOf(QSize(1200, 1200)) << QSize();
        QTest::newRow("1000x700 unchanged") << pngOf(QSize(1000, 700)) << QSize();
        // Bytes that cannot be decoded take the same way out as small pictures: they come back as
        // they were, with no exception.
        QTest::newRow("undecodable") << QByteArray("no picture at all") << QSize();
    }

    // Reduced with the cubic filter to 1200 on the longer side; the colours of the quadrants
    // survive the reduction.
    void resizeTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, expected);
        const QByteArray resized = ComparisonExportService::resize(bytes);
        // A default QSize is invalid, which marks the rows where nothing may change. Byte equality
        // is stricter than equal size: a picture that is small enough must not even be encoded
        // again.
        if (!expected.isValid()) {
            QCOMPARE(resized, bytes);
            return;
        }
        // The eight bytes of the PNG signature, which show the format of the result without
        // relying on the decoder.
        QCOMPARE(resized.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
        const QImage image = QImage::fromData(resized);
        QCOMPARE(image.size(), expected);
        // The samples are taken at the quarter points, the middle of two opposite quadrants,
        // because the cubic filter mixes colours along the borders. For 1200 x 800 these are (300,
        // 200) and (900, 600), and there the colour must be exact.
        const QColor topLeft = image.pixelColor(image.width() / 4, image.height() / 4);
        const QColor bottomRight = image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4);
        const QImage source = quadrantPicture(QSize(8, 8));
        QCOMPARE(topLeft, source.pixelColor(1, 1));
        QCOMPARE(bottomRight, source.pixelColor(6, 6));
    }

    void proposedFileName_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Martin"
                               << "Léa"
                               << "Comparaison Martin Léa.png";
        // Only the separators are replaced: the dots stay, but without a slash the name can no
        // longer point into another folder.
        QTest::newRow("slashes") << "../../etc"
                                 << "a/b"
                                 << "Comparaison .._.._etc a_b.png";
        // Put together from pieces because a nul inside a plain string literal would end the text
        // there.
        QTest::newRow("nul") << QStringLiteral("Ma") + QChar(u'\0') + QStringLiteral("rtin")
                             << "Léa"
                             << "Comparaison Ma_rtin Léa.png";
        QTest::newRow("newline and tab") << "Mar\ntin"
                                         << "Léa\t"
                                         << "Comparaison Mar_tin Léa_.png";
        // At most 255 bytes, cut between two characters, ".png" kept.
        QTest::newRow("130 é") << QString(130, QChar(u'é')) << "Léa"
                               << QStringLiteral("Comparaison ") + QString(119, QChar(u'é')) +
                                      QStringLiteral(".png");
        // The fixed parts take 16 of the 255 bytes, 12 for "Comparaison " and 4 for ".png", which
        // leaves 239. That is 239 letters a of one byte each, or 119 é of two bytes in UTF-8 (238,
        // as half a character cannot be used). In both rows the first name falls to the cut.
        QTest::newRow("300 characters")
            << QString(300, QLatin1Char('a')) << "Léa"
            << QStringLiteral("Comparaison ") + QString(239, QLatin1Char('a')) +
                   QStringLiteral(".png");
    }

    void proposedFileName()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, firstName);
        QFETCH(QString, name);
        PatientEntity patient = m_patient;
        patient.lastName = lastName;
        patient.firstName = firstName;
        QCOMPARE(ComparisonExportService::proposedFileName(patient), name);
    }

    // The capture sees no button and a centred name; the buttons come back after it, also
    // when it fails, and the failure is shown.
    void captureHidesTheButtons()
    {
        // The recording service takes the place of the real one before the dialog opens, so it
        // does not matter whether the page looks it up early or only when it captures. The old
        // registration is removed first.
        auto service = std::make_shared<RecordingExportService>();
        sl().unregister<ComparisonExportService>();
        sl().registerSingleton<ComparisonExportService>(service);
        MediaComparisonDialog* dialog = openComparison(3);
        QVERIFY(dialog);
        MediaComparisonPage* page = dialog->page();
        service->page = page;
        // A pointer over the first picture brings up "Retouche".
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        // Sent straight to the widget, so the test does not depend on where the real pointer is.
        // Without this step the retouch button would be hidden anyway and its check during the
        // capture would prove nothing.
        QApplication::sendEvent(page->images().first(), &enter);
        QTRY_VERIFY(page->images().first()->retouchButton()->isVisible());

        QList<bool> capturing;
        connect(page, &MediaComparisonPage::capturingChanged, this,
                [&capturing](bool on) { capturing.append(on); });
        // Runs the event loop until the task has ended, so the buttons, the toast and the
        // clipboard can be read right after it without a retry.
        orvanta::waitFor(page->copyToClipboard());
        QVERIFY(!service->buttonsVisible);
        QVERIFY(!service->retouchVisible);
        // On once and off once, in this order. The list goes on growing in the failing run below,
        // where the same pair must appear a second time.
        QCOMPARE(capturing, (QList<bool>{true, false}));
        QVERIFY(page->copyButton()->isVisible() && page->exportButton()->isVisible() &&
                page->closeButton()->isVisible());
        QCOMPARE(lastToast()->title(), MediaComparisonPage::kCopiedMessage);
        const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
        QVERIFY(clip && clip->hasFormat(QStringLiteral("image/png")));
        // The capture of the 1280 x 720 window, reduced to 1200 on its longer side.
        QCOMPARE(service->captured.size(), QSize(1280, 720));
        // 1200 / 1280 is 0.9375, and 720 times that is 675. The capture itself was still 1280 x
        // 720, which shows that the reduction happens after it.
        QCOMPARE(sizeOf(clip->data(QStringLiteral("image/png"))), QSize(1200, 675));

        // The exception comes from inside the capture, before any file name matters. The page has
        // to catch it, leave the capturing state and pass the text of the exception on to the
        // toast.
        service->fail = true;
        orvanta::waitFor(page->exportToFile());
        QVERIFY(!service->buttonsVisible);
        QCOMPARE(capturing, (QList<bool>{true, false, true, false}));
        QVERIFY(!page->isCapturing());
        QVERIFY(page->copyButton()->isVisible() && page->exportButton()->isVisible() &&
                page->closeButton()->isVisible());
        QCOMPARE(lastToast()->type(), ToastType::Error);
        QVERIFY(lastToast()->description().contains(QStringLiteral("capture refused")));
    }

    // Against the fake practice server: three previews load, the export proposes the
    // patient's name and writes a PNG of at most 1200 px on its longer side; a cancelled
    // dialog writes nothing and shows nothing.
    void exportsThreePictures()
    {
        const QString target = m_folder->filePath(QStringLiteral("export.png"));
        QString askedTitle;
        QString askedName;
        bool cancel = false;
        // Stands in for the save dialog. The lambda refers to the locals of this test, so setting
        // cancel later changes its answer without installing another chooser, and the title and
        // name it was asked with can be checked afterwards. An empty optional means that the user
        // cancelled.
        MediaController::setSaveChooserForTesting(
            [&](QWidget*, QString title, QString name) -> QCoro::Task<std::optional<QString>> {
                askedTitle = title;
                askedName = name;
                const std::optional<QString> chosen =
                    cancel ? std::nullopt : std::optional<QString>(target);
                co_return chosen;
            });
        MediaComparisonDialog* dialog = openComparison(3);
        QVERIFY(dialog);
        MediaComparisonPage* page = dialog->page();
        QCOMPARE(page->images().size(), 3);
        // The third picture takes the whole width of the lower half.
        QVERIFY(std::abs(page->images().at(2)->width() -
                         (page->images().at(0)->width() * 2 + MediaComparisonPage::kGapPx)) <= 1);
        QVERIFY(page->images().at(2)->y() > page->images().at(0)->y());

        orvanta::waitFor(page->exportToFile());
        QCOMPARE(askedTitle, QStringLiteral("Exporter"));
        QCOMPARE(askedName, QStringLiteral("Comparaison Martin Léa.png"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
        const QSize size = sizeOf(written);
        // Exactly 1200 and not merely at most, because the 1280 px wide window is larger than the
        // limit.
        QCOMPARE(std::max(size.width(), size.height()), 1200);
        QCOMPARE(lastToast()->title(), MediaComparisonPage::kExportedMessage);
        // The exported picture holds the pictures: its middle is no longer black.
        const QImage exported = QImage::fromData(written);
        // For 1200 x 675 this is the point (300, 225), inside the first picture, which takes the
        // left part of the upper row. The threshold of 60 over the three channels sets it apart
        // from the black background.
        const QColor centre = exported.pixelColor(exported.width() / 4, exported.height() / 3);
        QVERIFY(centre.red() + centre.green() + centre.blue() > 60);

        // The first export is removed so that a file found after the cancelled one could only come
        // from that one. The toast count is taken now for the same reason.
        file.close();
        QFile::remove(target);
        const int toasts = toastCount();
        cancel = true;
        orvanta::waitFor(page->exportToFile());
        QVERIFY(!QFile::exists(target));
        QCOMPARE(toastCount(), toasts);

        QTest::mouseClick(page->closeButton(), Qt::LeftButton);
        QPointer<MediaComparisonDialog> gone(dialog);
        QTRY_VERIFY(!gone);
    }

    // A picture that cannot be previewed shows its thumbnail under a dark veil; the retouch
    // page hands its result back once and a later close request does nothing.
    void previewFallbackAndLocalRetouch()
    {
        // The scripted 500 answers one of the two preview requests. Which picture it hits depends
        // on the order of the requests, so the test counts the states and then searches for the
        // picture that did load.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routePreview(),
            PracticeRouteScript{500, "{}", "application/json", 0, false, false, 1});
        // Does not wait for the previews: the helper waits until all of them are loaded, which
        // cannot happen here.
        MediaComparisonDialog* dialog = openComparison(2, false);
        QVERIFY(dialog);
        MediaComparisonPage* page = dialog->page();
        const QList<ComparisonImageWidget*> images = page->images();
        const auto countIn = [&images](ComparisonImageWidget::PreviewState state) {
            return std::count_if(images.begin(), images.end(), [state](ComparisonImageWidget* i) {
                return i->previewState() == state;
            });
        };
        QTRY_COMPARE(countIn(ComparisonImageWidget::PreviewState::Failed), 1);
        QTRY_COMPARE(countIn(ComparisonImageWidget::PreviewState::Loaded), 1);

        ComparisonImageWidget* image = nullptr;
        for (ComparisonImageWidget* candidate : images) {
            if (candidate->previewState() == ComparisonImageWidget::PreviewState::Loaded) {
                image = candidate;
            }
        }
        QVERIFY(image);
        // The task ends only after the retouch page has handed back its result, so it is kept and
        // awaited later, while the page is found on the dialog's own navigator.
        auto editing = image->openEditor();
        ComparisonImageEditPage* editPage = nullptr;
        QTRY_VERIFY((
            editPage = qobject_cast<ComparisonImageEditPage*>(dialog->navigator()->currentPage())));
        const QByteArray edited = qtJpeg(quadrantPicture(QSize(300, 200)));
        // Only the first of the three calls counts. The second payload is not even a picture, so
        // if it got through, the comparison of the bytes below would fail.
        editPage->complete(edited);
        editPage->closeWithoutResult();
        editPage->complete(QByteArray("second"));
        orvanta::waitFor(std::move(editing));
        // Back to the comparison page alone: the later close requests have not popped a page too
        // many.
        QCOMPARE(dialog->navigator()->depth(), 1);
        QVERIFY(image->editedPicture());
        QCOMPARE(*image->editedPicture(), edited);
        // The retouched picture replaces the preview in the viewer and is small enough to be shown
        // at its own 300 x 200.
        QCOMPARE(image->viewer()->image().size(), QSize(300, 200));

        // A second retouch starts from the retouched picture; closing without a result keeps it.
        auto again = image->openEditor();
        QTRY_VERIFY((
            editPage = qobject_cast<ComparisonImageEditPage*>(dialog->navigator()->currentPage())));
        editPage->closeWithoutResult();
        orvanta::waitFor(std::move(again));
        QCOMPARE(*image->editedPicture(), edited);
    }

    void tiltedRetouchKeepsNoWhiteCorner_data()
    {
        QTest::addColumn<double>("tiltDegrees");
        // One slight tilt and one steep one, in opposite directions, so that an error in the sign
        // or in the choice of the limiting side shows up.
        QTest::newRow("12") << 12.0;
        QTest::newRow("-45") << -45.0;
    }

    // A straightened local retouch is the largest upright rectangle of the picture's shape
    // inside the turned picture: it shows nothing of the frame the tilt uncovers.
    void tiltedRetouchKeepsNoWhiteCorner()
    {
        QFETCH(double, tiltDegrees);
        MediaComparisonDialog* dialog = openComparison(2);
        QVERIFY(dialog);
        ComparisonImageWidget* image = dialog->page()->images().first();
        auto editing = image->openEditor();
        ComparisonImageEditPage* editPage = nullptr;
        QTRY_VERIFY((
            editPage = qobject_cast<ComparisonImageEditPage*>(dialog->navigator()->currentPage())));
        ImageEditorView* editor = editPage->editor()->editor();
        QTRY_VERIFY(editor->isReady());
        // Read before the tilt is applied, since the expected size is derived from the untouched
        // picture.
        const QSize pictureSize = editor->pictureSize();
        editor->openCropRotateTool();
        editor->setTiltRad(tiltDegrees * std::numbers::pi / 180.0, true);
        editor->applyTool();
        // The result of saving arrives through the task of openEditor, which is awaited next, so
        // this one needs no waiting of its own.
        fireAndForget(editPage->editor()->save());
        orvanta::waitFor(std::move(editing));

        QVERIFY(image->editedPicture());
        QImage retouched;
        QVERIFY(retouched.loadFromData(*image->editedPicture(), "JPEG"));
        // The turned picture must still cover the upright rectangle. At 45 degrees, a 1600 x 1200
        // picture would keep 1200 / (2800 x 0.7071), about 0.606 of each side, or roughly 970 x
        // 727. The two pixels of tolerance leave room for rounding.
        const QSizeF expected =
            largestUprightSize(QSizeF(pictureSize), tiltDegrees * std::numbers::pi / 180.0);
        QVERIFY2(std::abs(retouched.width() - expected.width()) <= 2 &&
                     std::abs(retouched.height() - expected.height()) <= 2,
                 qPrintable(QStringLiteral("%1 x %2, not %3 x %4")
                                .arg(retouched.width())
                                .arg(retouched.height())
                                .arg(expected.width())
                                .arg(expected.height())));
        // The sample pictures use strong colours, so a nearly white pixel at the edge can only
        // come from a corner uncovered by the tilt.
        QCOMPARE(nearWhiteEdgePixels(retouched), 0);
    }

    // A retouched picture is decoded as the previews are: on a worker (while every worker is
    // held, the retouch is kept but the preview still shows) and at the size it is shown, not
    // at its own; zooming in past it decodes it again, sharper, from the retouched bytes.
    void retouchIsDecodedAtTheShownSizeOnAWorker()
    {
        MediaComparisonDialog* dialog = openComparison(2);
        QVERIFY(dialog);
        ComparisonImageWidget* image = dialog->page()->images().first();
        ZoomableImageView* viewer = image->viewer();
        // The size of the preview before the retouch, needed to recognise that the viewer still
        // shows the old picture while the workers are held.
        const QSize preview = viewer->fullSize();
        const QSize full(6000, 4000);
        // Encoded before the workers are blocked, so this slow step does not fall into the part of
        // the test that depends on them.
        const QByteArray edited = makeSampleJpeg(full, QColor(200, 90, 40), 7);
        auto editing = image->openEditor();
        ComparisonImageEditPage* editPage = nullptr;
        QTRY_VERIFY((
            editPage = qobject_cast<ComparisonImageEditPage*>(dialog->navigator()->currentPage())));

        // Every worker held: only the queued calls that bring the result back run meanwhile,
        // since painting would wait for the workers too.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int workers = pool->maxThreadCount();
        auto held = std::make_shared<QSemaphore>();
        auto freed = std::make_shared<QSemaphore>();
        // One blocking job for each thread of the pool leaves no thread for a decode. The jobs
        // share ownership of the semaphores, because they may still be running when a failed check
        // has already left this function.
        for (int worker = 0; worker < workers; ++worker) {
            pool->start([held, freed]() {
                held->release();
                freed->acquire();
            });
        }
        // A failed check returns from the function at once. Without the guard the jobs would then
        // wait for ever and block the pool for the tests that follow.
        auto freeWorkers = qScopeGuard([freed, workers]() { freed->release(workers); });
        // Waits until all the jobs have really started. A job still in the queue would mean a free
        // thread, on which the decode could run after all.
        QVERIFY(held->tryAcquire(workers, 60000));
        editPage->complete(edited);
        // Delivers only queued calls, no paint or timer events. The loop stops as soon as the
        // retouched bytes are kept and gives up after 100 turns, so a failure does not hang.
        for (int turn = 0; turn < 100 && !image->editedPicture(); ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        // Both observations are stored first and checked only after the workers are free, so a
        // failed check cannot leave them blocked. The guard is dismissed before the release by
        // hand, which would otherwise happen twice.
        const bool keptWhileHeld = image->editedPicture().has_value();
        const QSize shownWhileHeld = viewer->fullSize();
        freeWorkers.dismiss();
        freed->release(workers);
        QVERIFY(keptWhileHeld);
        QCOMPARE(shownWhileHeld, preview);
        orvanta::waitFor(std::move(editing));

        QCOMPARE(*image->editedPicture(), edited);
        // Checked without a retry: once the task of the editor has ended, the decoded retouch must
        // already be in the viewer.
        QVERIFY2(decodedAtTheShownSize(viewer, full), qPrintable(sizesOf(viewer)));

        // Going past the decoded sharpness leads to a decode for the largest scale, not just for
        // the 2.0 reached here, so zooming further in needs no third one.
        viewer->zoomBy(2.0, QRectF(viewer->rect()).center());
        QTRY_COMPARE(viewer->image().size(),
                     coveringDecodeSize(full, viewer->shownPixels(ZoomableImageView::kMaxScale),
                                        PictureFit::Contain));
    }

    // Each preview is decoded at the size it is shown, not at its own; zooming in past it
    // decodes it again, sharper, for the largest zoom. A preview that declares more than 100
    // megapixels is never decoded: its place shows the error veil.
    void previewsAreDecodedAtTheShownSize()
    {
        const QSize full(3000, 2000);
        // A reference into the server's own state: the previews have to be replaced here, before
        // the dialog asks for them.
        QList<PracticeMedia>& stored =
            m_fixture->server().state().user(kUser)->patient(m_patient.id)->medias;
        for (int i = 0; i < stored.size(); ++i) {
            // The third preview declares 23000 x 23000, which is 529 megapixels and far above the
            // limit of 100. The others are 3000 x 2000, or 6 megapixels.
            stored[i].preview = i == 2 ? jpegDeclaring(QSize(23000, 23000))
                                       : makeSampleJpeg(full, QColor(40 * i, 120, 90), i);
        }
        MediaComparisonDialog* dialog = openComparison(6, false);
        QVERIFY(dialog);
        const QList<ComparisonImageWidget*> images = dialog->page()->images();
        // Waits until no preview is loading any more. Waiting for "loaded" would time out, as one
        // of them is meant to fail.
        QTRY_VERIFY(std::all_of(images.begin(), images.end(), [](ComparisonImageWidget* image) {
            return image->previewState() != ComparisonImageWidget::PreviewState::Loading;
        }));
        int failed = 0;
        ComparisonImageWidget* zoomed = nullptr;
        for (ComparisonImageWidget* image : images) {
            if (image->previewState() == ComparisonImageWidget::PreviewState::Failed) {
                ++failed;
                continue;
            }
            ZoomableImageView* viewer = image->viewer();
            QVERIFY2(decodedAtTheShownSize(viewer, full), qPrintable(sizesOf(viewer)));
            // Any loaded picture will do for the zoom below; the last one found is kept.
            zoomed = image;
        }
        QCOMPARE(failed, 1);
        QVERIFY(zoomed);

        ZoomableImageView* viewer = zoomed->viewer();
        const QSize before = viewer->image().size();
        viewer->zoomBy(1.1, QRectF(viewer->rect()).center());
        // Within the margin: still the same picture.
        QVERIFY(waitForQueuedWork());
        // The size is compared only after the queued work has run, otherwise an unwanted second
        // decode might simply not have arrived yet.
        QCOMPARE(viewer->image().size(), before);
        viewer->zoomBy(2.0, QRectF(viewer->rect()).center());
        const QSize sharper = coveringDecodeSize(
            full, viewer->shownPixels(ZoomableImageView::kMaxScale), PictureFit::Contain);
        QTRY_COMPARE(viewer->image().size(), sharper);
        // The picture decoded for the largest scale must be clearly larger than the first one, so
        // the comparison above cannot pass by both sizes being nearly equal.
        QVERIFY(sharper.width() > before.width() * 2);
        // The two zoom steps multiply: 1.1 x 2.0.
        QCOMPARE(viewer->scale(), 2.2);
    }

    // A preview shown before its layout has given it a size (its page still hidden, the
    // preview already in the cache) waits for that size and is decoded for it, not for the
    // screen.
    void aPreviewShownBeforeItsLayoutIsDecodedForItsBox()
    {
        const QSize full(3000, 2000);
        const QString preview = QStringLiteral("http://127.0.0.1:9/early/preview");
        const QString thumbnail = QStringLiteral("http://127.0.0.1:9/early/thumbnail");
        for (const auto& [url, size] :
             {std::pair(preview, full), std::pair(thumbnail, QSize(300, 200))}) {
            // Files are written where the cache looks for these URLs, so both pictures are found
            // on disk and no server has to answer. The folder may not exist yet in a new cache and
            // is created first.
            const QString path = NetworkImageCache::instance()->filePathFor(url);
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(makeSampleJpeg(size, QColor(40, 120, 90), 1)) > 0);
        }
        m_window = new QWidget();
        m_window->resize(1280, 720);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // Hidden, so its layout waits until it is shown.
        auto* box = new QWidget(m_window);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        // The widget is shown but its parent is not, so it has no final size while the cached
        // preview is already being looked up. This is the order of events that the test is about.
        auto* image = new ComparisonImageWidget(thumbnail, preview, false, box);
        layout->addWidget(image);
        image->show();
        // The cached preview is found (on a worker) and its waiter resumed.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QVERIFY(waitForQueuedWork());
        // A second round, because delivering the result of the first worker job may start another
        // one. After it, a decode made for the wrong size would already have happened.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        QVERIFY(waitForQueuedWork());

        // Only now does the layout run. With its margins at zero the picture gets the full 400 x
        // 300, the size that the decode must be made for.
        box->setGeometry(0, 0, 400, 300);
        box->show();
        QTRY_COMPARE_WITH_TIMEOUT(image->previewState(),
                                  ComparisonImageWidget::PreviewState::Loaded, 30000);
        ZoomableImageView* viewer = image->viewer();
        QCOMPARE(viewer->size(), QSize(400, 300));
        QCOMPARE(viewer->image().size(),
                 coveringDecodeSize(full, viewer->shownPixels(1.0), PictureFit::Contain));
    }

    // A tile dragged from the list and dropped on the zone joins the set; a click on a tile
    // still opens the slideshow. The picture that follows the pointer is the thumbnail cropped
    // to fill 120 x 120.
    void dragFromTileIntoDropZone()
    {
        // 400 x 200 is scaled to 240 x 120 to fill the square, and 60 px are cut off on each side.
        // The point (10, 10) of the result is then (70, 10) of the scaled picture, still in its
        // left half, and (110, 110) is (170, 110), in the right half.
        const QPixmap dragged = MediaWidget::dragPicture(quadrantPicture(QSize(400, 200)), 1.0);
        QCOMPARE(dragged.size(), QSize(120, 120));
        const QImage shown = dragged.toImage();
        // Cropped to fill: the left and right quarters of the wide picture are cut off, the
        // middle keeps its four colours.
        QCOMPARE(shown.pixelColor(10, 10), quadrantPicture(QSize(8, 8)).pixelColor(1, 1));
        QCOMPARE(shown.pixelColor(110, 110), quadrantPicture(QSize(8, 8)).pixelColor(6, 6));
        // A thumbnail that is not there yet still gives a picture of the full size, so a drag can
        // start at any time. At a device pixel ratio of 2 the 120 px become 240.
        QCOMPARE(MediaWidget::dragPicture(QImage(), 2.0).size(), QSize(240, 240));

        MediaListSectionData* data = openList();
        QVERIFY(data);
        MediaComparisonDropZone* zone = data->comparisonDropZone();
        QVERIFY(zone && zone->isVisible());
        auto* group = qobject_cast<MediaGroupWidget*>(data->list()->itemWidget(0));
        QVERIFY(group);
        // All six pictures were taken on the same day and so share the first group.
        MediaWidget* tile = group->tiles().at(2);
        QTRY_COMPARE(tile->thumbnail()->state(), MediaThumbnailWidget::State::Loaded);

        QSignalSpy opened(m_state, &MediaListSectionState::slideshowRequested);
        const EventWatch drops(zone, QEvent::Drop);
        dragTileTo(tile, zone);
        QTRY_COMPARE(m_set->state().size(), 1);
        QCOMPARE(m_set->state().first(), tile->media());
        // The same picture again keeps one entry, once the zone has taken the second drop.
        dragTileTo(tile, zone);
        // Waiting for the second drop itself is essential: the set already holds one picture, so a
        // check of its size alone would pass before the zone had handled anything.
        QTRY_COMPARE(drops.count(), 2);
        QVERIFY(waitForQueuedWork());
        QCOMPARE(m_set->state().size(), 1);
        // Neither drag may have been taken for a click on the tile.
        QCOMPARE(opened.size(), 0);

        QTest::mouseClick(tile, Qt::LeftButton);
        QCOMPARE(opened.size(), 1);

        // A full set refuses the drag.
        for (MediaWidget* other : group->tiles()) {
            m_set->add(other->media());
        }
        QCOMPARE(m_set->state().size(), 6);
        const QList<MediaEntity> full = m_set->state();
        MediaEntity extra = tile->media();
        // A new identifier makes it a different picture, so the refusal below comes from the full
        // set and not from the rule against duplicates.
        extra.id = QStringLiteral("extra.jpg");
        m_set->add(extra);
        QCOMPARE(m_set->state(), full);
        // The event only keeps a pointer to the dragged data, so the data is declared first and
        // lives until the event has been handled.
        MediaDragData carried(extra);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &carried, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        QVERIFY(!enter.isAccepted());
    }

    // The drop zone with pictures, a three- and a six-picture comparison.
    void screenshots()
    {
        MediaListSectionData* data = openList();
        QVERIFY(data);
        m_set->add(m_fixture->scope()
                       .read(mediaListNotifierProvider(), m_patient.id)
                       ->state()
                       .value()
                       .at(0));
        for (const MediaEntity& picture :
             m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id)->state().value()) {
            // The loop meets the picture added above again, which does not change the size, and
            // stops adding at three.
            if (m_set->state().size() < 3) {
                m_set->add(picture);
            }
        }
        const auto shownSlots = data->comparisonDropZone()->slotWidgets();
        // Only the first three slots are examined. The fourth is the numbered label, for which the
        // cast to a thumbnail would give null.
        QTRY_VERIFY(std::all_of(shownSlots.begin(), shownSlots.begin() + 3, [](QWidget* slot) {
            return qobject_cast<MediaThumbnailWidget*>(slot)->state() ==
                   MediaThumbnailWidget::State::Loaded;
        }));
        QTest::qWait(300);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("comparison_drop_zone.png")));
        // openComparison stores a new window in the member, so the old one has to be deleted
        // first. Setting the pointer to null keeps cleanup from deleting it twice.
        delete m_window;
        m_window = nullptr;

        for (int count : {3, 6}) {
            MediaComparisonDialog* dialog = openComparison(count);
            QVERIFY(dialog);
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            QApplication::sendEvent(dialog->page()->images().first(), &enter);
            QTest::qWait(400);
            QVERIFY(saveScreenshot(m_window, QStringLiteral("comparison_%1.png").arg(count)));
            delete m_window;
            m_window = nullptr;
        }
    }

    // Skipped unless ORVANTA_BENCH is set: six 24 MP previews in the comparison; time until
    // all are shown, beside its floor measured in the same run (the same six files decoded
    // at the size they are shown, all at once on the worker pool), and the export (capture
    // without the 100 ms wait, the reduction to 1200 px and the PNG file) on a 1280 x 720
    // window. ORVANTA_BENCH_PICTURE names a camera photograph to use (tools/
    // make_camera_pictures), else one is drawn.
    void benchmark()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCH")) {
            QSKIP("set ORVANTA_BENCH to run the benchmark");
        }
        const QByteArray big = benchmarkCameraPicture();
        QVERIFY(!big.isEmpty());
        m_set->showPatient(m_patient.id);
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id);
        orvanta::waitFor(list->refresh());
        const QString userId = kUser;
        QStringList paths;
        for (const MediaEntity& picture : list->state().value()) {
            const QString url =
                sl().get<GetMediaUrlUseCase>()->getPreviewUrl(picture, m_patient.id, userId);
            // The large picture is written straight to the place where the cache keeps each
            // preview. The dialog then reads it from disk, and the measured time contains no
            // transfer of the previews from the server.
            paths.append(NetworkImageCache::instance()->filePathFor(url));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(big);
        }
        QList<double> shownMs;
        QList<double> floorMs;
        QList<double> captureMs;
        QList<double> resizeMs;
        QList<double> exportMs;
        const QString target = m_folder->filePath(QStringLiteral("bench.png"));
        MediaController::setSaveChooserForTesting(
            [target](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
                const std::optional<QString> chosen = target;
                co_return chosen;
            });
        for (int run = 0; run < 5; ++run) {
            // Drops the pictures kept in memory from the run before, which would otherwise make
            // all runs after the first one faster.
            NetworkImageCache::instance()->clearMemory();
            QElapsedTimer timer;
            timer.start();
            MediaComparisonDialog* dialog = startComparison(6);
            QVERIFY(dialog);
            // Until the last preview is shown (the page's own 300 ms fade-in runs beside it).
            double lastShownMs = timer.nsecsElapsed() / 1e6;
            int shown = 0;
            // Previews that are already loaded are counted at once and the rest through their
            // signal, so none is missed or counted twice. The lambda refers to locals of this run,
            // which is sound because the window, and with it the pictures that send the signal, is
            // deleted before the run ends.
            for (ComparisonImageWidget* image : dialog->page()->images()) {
                if (image->previewState() == ComparisonImageWidget::PreviewState::Loaded) {
                    ++shown;
                    continue;
                }
                connect(image, &ComparisonImageWidget::previewStateChanged, this,
                        [&](ComparisonImageWidget::PreviewState state) {
                            if (state == ComparisonImageWidget::PreviewState::Loaded) {
                                ++shown;
                                lastShownMs = timer.nsecsElapsed() / 1e6;
                            }
                        });
            }
            QVERIFY(QTest::qWaitFor([&]() { return shown == 6; }, 60000));
            shownMs.append(lastShownMs);
            // The fade-in must be over before the floor, the capture and the export are timed, or
            // its repainting would be part of them.
            QVERIFY(QTest::qWaitFor([dialog]() { return !dialog->graphicsEffect(); }, 60000));
            MediaComparisonPage* page = dialog->page();
            QList<QSize> boxes;
            for (ComparisonImageWidget* image : page->images()) {
                boxes.append(image->viewer()->shownPixels(1.0));
            }
            // The floor: the same files read and decoded at the shown size, six at once.
            timer.restart();
            // The jobs are all started before the first result is awaited, so they compete for the
            // worker threads as the dialog's own decodes do. Path and size are copied into each
            // job.
            QList<QFuture<ScaledPicture>> decodes;
            for (int i = 0; i < boxes.size(); ++i) {
                const QString path = paths.at(i);
                const QSize box = boxes.at(i);
                decodes.append(QtConcurrent::run([path, box]() {
                    return decodeScaledPictureFile(path, box, PictureFit::Contain);
                }));
            }
            for (QFuture<ScaledPicture>& decode : decodes) {
                QVERIFY(!decode.result().image.isNull());
            }
            floorMs.append(timer.nsecsElapsed() / 1e6);
            const auto service = sl().get<ComparisonExportService>();
            timer.restart();
            // Calling the service directly times the capture and the reduction alone. The
            // exportToFile call further down goes through the page and so includes its wait, the
            // buttons and the file.
            const QByteArray png = service->capturePng(page);
            captureMs.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            const QByteArray reduced = ComparisonExportService::resize(png);
            resizeMs.append(timer.nsecsElapsed() / 1e6);
            timer.restart();
            orvanta::waitFor(page->exportToFile());
            exportMs.append(timer.nsecsElapsed() / 1e6);
            if (run == 0) {
                const ZoomableImageView* first = page->images().first()->viewer();
                qInfo("decoded %dx%d for %dx%d device pixels", first->image().width(),
                      first->image().height(), boxes.first().width(), boxes.first().height());
                qInfo("picture %dx%d, %lld bytes; capture %dx%d, exported %dx%d",
                      sizeOf(big).width(), sizeOf(big).height(), static_cast<long long>(big.size()),
                      sizeOf(png).width(), sizeOf(png).height(), sizeOf(reduced).width(),
                      sizeOf(reduced).height());
            }
            // Each run builds its own window, so the old one goes now, while the locals used by
            // the signal handlers still exist.
            delete m_window;
            m_window = nullptr;
        }
        // The floor is raised to at least 1 ms for the ratio, which avoids a division by zero.
        qInfo("six 24 MP previews: shown %.0f ms, floor (six decodes at the shown size) %.0f ms, "
              "ratio %.2f; capture %.1f ms, cubic reduction and PNG %.1f ms; whole export (with "
              "the 100 ms wait and the file) %.1f ms",
              median(shownMs), median(floorMs), median(shownMs) / std::max(1.0, median(floorMs)),
              median(captureMs), median(resizeMs), median(exportMs));
    }

private:
    // A window holding the patient's picture list, with the side panel.
    MediaListSectionData* openList()
    {
        m_set->showPatient(m_patient.id);
        m_window = new QWidget();
        m_window->resize(1400, 800);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_state = new MediaListSectionState(m_patient, m_window);
        layout->addWidget(m_state);
        // Owned by the window through its parent, like the list state above.
        new ToastHost(m_window);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window)) {
            return nullptr;
        }
        orvanta::waitFor(
            m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id)->refresh());
        // The section shows another widget until the list has loaded, and the cast gives null for
        // it. The wait therefore ends when the loaded list is in place, or after 10 seconds.
        if (!QTest::qWaitFor(
                [this]() { return qobject_cast<MediaListSectionData*>(m_state->current()); },
                10000)) {
            return nullptr;
        }
        return qobject_cast<MediaListSectionData*>(m_state->current());
    }

    // The comparison of the first count pictures of the patient, open over a 1280 x 720
    // window, with every preview shown unless told otherwise.
    MediaComparisonDialog* openComparison(int count, bool waitForPreviews = true)
    {
        MediaComparisonDialog* dialog = startComparison(count);
        if (!dialog) {
            return nullptr;
        }
        // A single failed preview keeps this condition false until the timeout, so tests that
        // expect a failure pass false and wait in their own way.
        if (waitForPreviews &&
            !QTest::qWaitFor(
                [dialog]() {
                    const auto images = dialog->page()->images();
                    return std::all_of(images.begin(), images.end(),
                                       [](ComparisonImageWidget* image) {
                                           return image->previewState() ==
                                                  ComparisonImageWidget::PreviewState::Loaded;
                                       });
                },
                60000)) {
            return nullptr;
        }
        // The 300 ms fade-in.
        if (!QTest::qWaitFor([dialog]() { return !dialog->graphicsEffect(); }, 60000)) {
            return nullptr;
        }
        return dialog;
    }

    // The comparison of the first count pictures of the patient as it opens over a 1280 x 720
    // window, its previews on their way.
    MediaComparisonDialog* startComparison(int count)
    {
        m_set->showPatient(m_patient.id);
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id);
        orvanta::waitFor(list->refresh());
        const QList<MediaEntity> pictures = list->state().value();
        for (int i = 0; i < count; ++i) {
            m_set->add(pictures.at(i));
        }
        m_window = new QWidget();
        m_window->resize(1280, 720);
        new ToastHost(m_window);
        auto* context = new QWidget(m_window);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window)) {
            return nullptr;
        }
        // The task is not awaited here, since the caller has to work with the dialog while it is
        // open. The dialog is found among the children of the window instead.
        fireAndForget(MediaComparisonPage::open(context, m_patient));
        MediaComparisonDialog* dialog = nullptr;
        if (!QTest::qWaitFor(
                [&]() { return (dialog = m_window->findChild<MediaComparisonDialog*>()); }, 5000)) {
            return nullptr;
        }
        return dialog;
    }

    // A drag as the window system delivers it: press and a first move on the tile start it,
    // then the pointer moves over the zone and is released there.
    void dragTileTo(MediaWidget* tile, QWidget* zone)
    {
        QWindow* window = m_window->windowHandle();
        const QPoint over = zone->mapTo(m_window, zone->rect().center());
        // The timers are started before the press because a drag in Qt runs its own event loop
        // until the drop. The move that starts it may not return until then, and these steps have
        // to happen inside it. They go to the window, as real pointer input would, at 30, 60 and
        // 90 ms.
        QTimer::singleShot(30, this, [window, over]() { QTest::mouseMove(window, over); });
        QTimer::singleShot(60, this,
                           [window, over]() { QTest::mouseMove(window, over + QPoint(2, 2)); });
        QTimer::singleShot(90, this, [window, over]() {
            QTest::mouseRelease(window, Qt::LeftButton, {}, over + QPoint(2, 2));
        });
        const QPointF start = QRectF(tile->rect()).center();
        pointerPress(tile, start);
        // 30 px is well beyond the usual distance at which a press turns into a drag.
        pointerMove(tile, start + QPointF(30, 0));
        // The release at the end of the drag went to the window, so the tile gets one of its own
        // and does not keep the button pressed for the next gesture.
        pointerRelease(tile, start + QPointF(30, 0));
    }

    // Null when there is no window, no toast host or no toast yet. The callers use the result
    // directly, right after an action that must have shown one.
    ToastWidget* lastToast() const
    {
        ToastHost* host = m_window ? m_window->findChild<ToastHost*>() : nullptr;
        return host && !host->toasts().isEmpty() ? host->toasts().last() : nullptr;
    }

    int toastCount() const
    {
        ToastHost* host = m_window ? m_window->findChild<ToastHost*>() : nullptr;
        return host ? static_cast<int>(host->toasts().size()) : 0;
    }

    // Holds the cache directory and the exported files. It is replaced at the start of the next
    // test, which deletes the old folder with its contents.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::shared_ptr<MediaComparisonNotifier> m_set;
    PatientEntity m_patient;
    // At most one window at a time. Whoever deletes it has to set it to null, because cleanup
    // deletes it once more.
    QWidget* m_window = nullptr;
    // Set by openList and owned by its window, so it is valid only as long as that window.
    MediaListSectionState* m_state = nullptr;
};

// Creates the application object that widgets need and runs the test slots. The generated
// meta-object code is included below because the class is declared in a source file and not in a
// header.
QTEST_MAIN(TestMediaComparisonXvfb)
#include "tst_media_comparison_xvfb.moc"
