/*
 * Runs media import, download and delete flows from start to finish against a fake practice
 * server, and checks what each flow returns, what the server received, what lies on disk and which
 * widgets hang under the test window. Each test starts with a fresh fixture, a signed-in user, one
 * stored patient and a controller; tests that involve widgets show the window first, and those
 * that watch the picture list load it beforehand. The flows are coroutines: a test either waits
 * for the result at once, or keeps the task and clicks through the dialog while it is pending.
 * File choosers, the picture reader and the open command are replaced through static hooks that
 * outlast a test, so they must be cleared again.
 */
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/elided_label.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/core/presentation/media_import_progress_widget.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/core/services/file_system_service.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/domain/utils/picture_file_reader.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_list_drop_zone.h"
#include "testing/pictures/short_read_files.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/widgets/test_pictures.h"
#include "tests/features/media/file_dialog_choice.h"
#include "tests/features/patient/patient_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

#include <sys/stat.h>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// Signed in by init(), owner of the stored patient and key of the server lookups: pictures stored
// under another id would not be the ones these tests ask for.
const QString kUser = QStringLiteral("user-1");

using Report = std::tuple<int, int, std::optional<QString>>;

// Writes JPEG bytes whatever extension the name has, so a "c.png" made here is refused for its
// name and not for its content. The seed varies the picture: its red value is (40 * seed) % 255,
// so 40 for seed 1 and 280 % 255 = 25 for seed 7.
QString writeJpeg(const QTemporaryDir& dir, const QString& name, int seed)
{
    const QString path = dir.filePath(name);
    // The file is closed, and so flushed, when it goes out of scope on return; a caller can read
    // the path straight away.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(makeSampleJpeg(QSize(64, 48), QColor(40 * seed % 255, 90, 160), seed));
    return path;
}

// Name and content are independent here, which lets a test put text or PNG data behind a ".jpg"
// name. An empty array leaves a file of zero bytes.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A named pipe: opening it to read waits for a writer that never comes.
QString makePipe(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    // mkfifo() wants the path as the file system's own bytes, hence encodeName(). A failure is
    // thrown because QVERIFY returns without a value and cannot be used in a function that returns
    // one.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) {
        throw std::runtime_error("mkfifo failed");
    }
    return path;
}

// A PNG picture under the given name.
QString writePng(const QTemporaryDir& dir, const QString& name)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    return writeBytes(dir, name, qtPng(image));
}

// The rows of a result dialog: each failed file's base name and its message.
QList<QPair<QString, QString>> resultRows(QWidget* dialog)
{
    // Rows keep the order in which findChildren() meets them, and callers compare that order too.
    QList<QPair<QString, QString>> rows;
    for (QWidget* row : dialog->findChildren<QWidget*>(QStringLiteral("ImportErrorRow"))) {
        auto* name = row->findChild<ElidedLabel*>(QStringLiteral("ImportErrorFileName"));
        auto* message = row->findChild<QLabel*>(QStringLiteral("ImportErrorMessage"));
        // A row lacking either label is left out, so it shows up as a shorter list in the caller's
        // comparison.
        if (name && message) {
            rows.append({name->text(), message->text()});
        }
    }
    return rows;
}

// Describes a picture as the list would, without storing it on the server. That is how tests name
// pictures the server does not have, such as "nope.jpg" or "S_3.jpg".
MediaEntity media(const QString& id, const QString& name, const QString& type)
{
    return MediaEntity{id, name, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), type, 10};
}

// QWidget keeps dropEvent() protected; this subclass lets a test hand the zone a drop event
// directly, without a real drag.
class DroppableZone : public MediaListDropZone {
public:
    using MediaListDropZone::MediaListDropZone;
    void drop(QDropEvent* event) { dropEvent(event); }
};
} // namespace

// QTest runs init() and cleanup() around each test function, and around each data row of a
// function with a "_data" companion, so rows share no window, server or controller.
class TestMediaController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first test. The switch is static, so it holds for the toasts of the
    // whole run.
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    // The order matters: the user is signed in and the patient stored on the fixture's server
    // before the controller is fetched, and cleanup() releases controller and fixture the other
    // way round.
    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        // The patient is built from the record the server returns, so that m_patient.id is the id
        // under which the server files its pictures.
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        m_controller = sl().get<MediaController>();
    }

    // QTest calls this after a failed check too, whereas the rest of the test body is skipped by
    // then. The chooser hooks are therefore cleared here: they capture locals of the test by
    // reference, which are gone once it returns.
    void cleanup()
    {
        // The window goes first and takes its dialogs, toast host and drop zones with it while the
        // controller and the fixture still exist. A test that showed no window deletes a null
        // pointer, which does nothing; the reset on the next line keeps the following cleanup from
        // deleting the same window twice.
        delete m_window;
        m_window = nullptr;
        MediaController::setFolderChooserForTesting({});
        MediaController::setSaveChooserForTesting({});
        MobileMediaService::setPathChooserForTesting({});
        m_controller.reset();
        m_fixture.reset();
    }

    // Each file is reported before and after it is handled; missing and non-JPEG files become
    // failure rows in path order while the others upload.
    void importReportsProgressAndFailureRows()
    {
        QTemporaryDir dir;
        // Two files pass and two do not: "missing.jpg" is never created, and "c.png" holds JPEG
        // data under a refused extension. "D.JPEG" shows that the extension is matched without
        // regard to case.
        const QStringList paths{writeJpeg(dir, QStringLiteral("a.jpg"), 1),
                                dir.filePath(QStringLiteral("missing.jpg")),
                                writeJpeg(dir, QStringLiteral("c.png"), 2),
                                writeJpeg(dir, QStringLiteral("D.JPEG"), 3)};
        QList<Report> reports;
        const MediaImportResult result = orvanta::waitFor(m_controller->importMediaFromFiles(
            paths,
            [&reports](int done, int total, const std::optional<QString>& name) {
                reports.append({done, total, name});
            },
            m_patient, m_fixture->scope(), kUser));
        QCOMPARE(result.successCount, 2);
        QVERIFY(result.lastMediaDate.has_value());
        QCOMPARE(result.errors.size(), 2);
        QCOMPARE(result.errors[0], (MediaImportError{paths[1], MediaController::kFileNotFound}));
        QCOMPARE(result.errors[1], (MediaImportError{paths[2], MediaController::kUnsupportedType}));
        // One nameless report opens the import and one closes it, with two reports per file in
        // between: 2 + 2 * 4 = 10. The refused files advance the count as well, so it still ends
        // at 4 of 4.
        const QList<Report> expected{{0, 4, std::nullopt},  {0, 4, "a.jpg"},       {1, 4, "a.jpg"},
                                     {1, 4, "missing.jpg"}, {2, 4, "missing.jpg"}, {2, 4, "c.png"},
                                     {3, 4, "c.png"},       {3, 4, "D.JPEG"},      {4, 4, "D.JPEG"},
                                     {4, 4, std::nullopt}};
        QCOMPARE(reports, expected);
        // The two refused files cost no request.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 2);

        // A failing upload is a row with its French text; the import goes on.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeUploadMedia(),
            PracticeRouteScript{500, "{}", "application/json", 0, false, false, -1});
        // Both files are good JPEGs, so each reaches the server and meets the scripted error. The
        // empty second argument stands for an import without a progress callback.
        const MediaImportResult second = orvanta::waitFor(m_controller->importMediaFromFiles(
            {paths[0], paths[3]}, {}, m_patient, m_fixture->scope(), kUser));
        QCOMPARE(second.successCount, 0);
        QVERIFY(!second.lastMediaDate);
        QCOMPARE(second.errors.size(), 2);
        QCOMPARE(second.errors[0].filePath, paths[0]);
        QCOMPARE(second.errors[1].filePath, paths[3]);
        QVERIFY(!second.errors[0].message.isEmpty());
    }

    // Only whole pictures are sent: anything else is a row with its reason, and nothing waits
    // on a pipe.
    void importRefusesWhatIsNotAWholePicture_data()
    {
        // "kind" selects the file the test builds, "message" is the reason its failure row must
        // carry.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a pipe named .jpg") << "pipe" << MediaController::kUnsupportedType;
        QTest::newRow("text named .jpg") << "text" << MediaController::kUnsupportedType;
        QTest::newRow("an empty .jpg") << "empty" << MediaController::kUnsupportedType;
        QTest::newRow("a PNG named .jpg") << "png" << MediaController::kUnsupportedType;
        QTest::newRow("a read cut short") << "short" << PictureFileReader::kShortRead;
        QTest::newRow("a newline in the name") << "newline" << PictureFileReader::kInvalidName;
    }
    // The refused file comes before a good one, so the upload of "good.jpg" proves that the import
    // got past it instead of stopping or waiting there.
    void importRefusesWhatIsNotAWholePicture()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString refused;
        if (kind == "pipe") {
            refused = makePipe(dir, QStringLiteral("x.jpg"));
        } else if (kind == "text") {
            refused = writeBytes(dir, QStringLiteral("x.jpg"), "not a picture");
        } else if (kind == "empty") {
            refused = writeBytes(dir, QStringLiteral("x.jpg"), {});
        } else if (kind == "png") {
            refused = writePng(dir, QStringLiteral("x.jpg"));
        } else if (kind == "short") {
            // The file on disk is a whole JPEG; the reader installed below is made for this path,
            // and "good.jpg" still uploads in the same import.
            refused = writeJpeg(dir, QStringLiteral("x.jpg"), 7);
            // The file shrinks while it is read.
            PictureFileReader::setReaderForTesting(readerCuttingShort(refused));
        } else {
            // The picture itself is whole, so the line break in its name is the one thing left to
            // refuse.
            refused = writeJpeg(dir, QStringLiteral("x\ny.jpg"), 7);
        }
        const QString good = writeJpeg(dir, QStringLiteral("good.jpg"), 1);
        const MediaImportResult result = orvanta::waitFor(m_controller->importMediaFromFiles(
            {refused, good}, {}, m_patient, m_fixture->scope(), kUser));
        // Cleared ahead of the checks, because a failing check returns from the test at once and
        // cleanup() does not reset this hook.
        PictureFileReader::setReaderForTesting({});
        QCOMPARE(result.successCount, 1);
        // The row carries the full path as it was passed in, while the upload checked below
        // carries the bare file name.
        QCOMPARE(result.errors, (QList<MediaImportError>{{refused, message}}));
        const QList<PracticeReceivedRequest> sent =
            m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(*sent.first().parts.first().fileName, QStringLiteral("good.jpg"));
    }

    // The progress panel follows the import and closes itself at the end.
    void progressDialogFollowsTheImport()
    {
        // The dialog is looked up as a child of this window, so the window must exist before the
        // run starts.
        showWindow();
        QTemporaryDir dir;
        const QStringList paths{writeJpeg(dir, QStringLiteral("a.jpg"), 1),
                                writeJpeg(dir, QStringLiteral("b.jpg"), 2)};
        QList<MediaImportProgressWidget::Fields> seen;
        auto* controller = m_controller.get();
        AppScope* scope = &m_fixture->scope();
        const PatientEntity patient = m_patient;
        // run() opens the dialog, hands the function a progress callback and gives back the result
        // of the import that the function starts. The optional wraps that result, hence the check
        // that it is set before it is read.
        const std::optional<MediaImportResult> result = orvanta::waitFor(
            MediaImportProgressDialog::run(m_window, [&seen, controller, paths, patient, scope,
                                                      this](auto progress) {
                // The dialog already exists when the function is called, so this first snapshot
                // shows the panel before any file has been counted.
                auto* dialog = m_window->findChild<MediaImportProgressDialog*>();
                seen.append(dialog->panel()->fields());
                return controller->importMediaFromFiles(
                    paths,
                    [progress, &seen, this](int done, int total,
                                            const std::optional<QString>& name) {
                        // The report is passed to the panel before the snapshot is taken, so each
                        // entry of "seen" shows the panel after that report. The other way round,
                        // all entries would lag by one and the indexes checked below would no
                        // longer fit.
                        progress(done, total, name);
                        seen.append(
                            m_window->findChild<MediaImportProgressDialog*>()->panel()->fields());
                    },
                    patient, *scope, kUser);
            }));
        QVERIFY(result);
        QCOMPARE(result->successCount, 2);
        // Without a total the panel is still in its preparing state, which is why the preparing
        // text is checked on this same entry.
        QVERIFY(!seen.first().totalCount);
        QCOMPARE(seen.first().title, QStringLiteral("Import des médias..."));
        QCOMPARE(seen.first().preparingMessage, QStringLiteral("Préparation de l'import..."));
        // Entry 0 was taken before the import, entry 1 after the nameless opening report (0 of 2),
        // so entry 2 is the one for (0, 2, "a.jpg"). The last entry follows the closing report, 2
        // of 2, which gives a progress of 1.0.
        QCOMPARE(*seen[2].processedCount, 0);
        QCOMPARE(*seen[2].currentFileName, QStringLiteral("a.jpg"));
        QCOMPARE(*seen.last().progress, 1.0);
        // The dialog may be deleted or merely hidden at this point; either counts as closed, and
        // polling leaves the event loop time to get there.
        QTRY_VERIFY(!m_window->findChild<MediaImportProgressDialog*>() ||
                    !m_window->findChild<MediaImportProgressDialog*>()->isVisible());
    }

    // Names from the server are cleaned before they are written; a name that is already in the
    // folder, or that an earlier picture of the batch took (ids that differ only by extension
    // or case), gets " (1)", " (2)"...: no file there is replaced.
    void batchDownloadNeverReplacesAFile()
    {
        // A name that already ends in the right extension does not get a second one.
        QCOMPARE(MediaController::proposedFileName(media("a", "a.jpg", "image/jpeg")),
                 QStringLiteral("a.jpg"));
        // Neither the id nor this type yields a known picture extension, so ".jpg" is used.
        QCOMPARE(MediaController::proposedFileName(media("a", "b", "video/x-unknown")),
                 QStringLiteral("b.jpg"));
        // Each slash becomes an underscore, giving ".._.._etc_x", and the leading dots are
        // dropped, leaving "_.._etc_x". The result is a single name inside the chosen folder, not
        // a path that leads out of it.
        QCOMPARE(MediaController::proposedFileName(media("x.png", "../../etc/x", "image/png")),
                 QStringLiteral("_.._etc_x.png"));
        // Dropping the leading dot also keeps the picture from being written as a hidden file.
        QCOMPARE(MediaController::proposedFileName(media(".h.jpg", ".hidden", "image/jpeg")),
                 QStringLiteral("hidden.jpg"));
        // The line break and the colon are each replaced by one underscore.
        QCOMPARE(MediaController::proposedFileName(media("n.jpg", "a\nb:c", "image/jpeg")),
                 QStringLiteral("a_b_c.jpg"));
        // Removing the dots leaves nothing of this name, so the fixed stem "image" takes its
        // place.
        QCOMPARE(MediaController::proposedFileName(media("d.jpg", "..", "image/jpeg")),
                 QStringLiteral("image.jpg"));

        // Size and colour differ so that the two files have different bytes, and the content check
        // at the end can tell which picture got which name.
        const QByteArray first = makeSampleJpeg(QSize(20, 20), Qt::red, 1);
        const QByteArray second = makeSampleJpeg(QSize(30, 30), Qt::blue, 2);
        // The ids differ only in their extension and both entities below are named "IMG_1", so
        // both pictures ask for "IMG_1.jpg", which the folder already holds.
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_1.JPG"), first);
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_1.jpeg"), second);
        QTemporaryDir folder;
        // The practice's own file of that name.
        QFile own(folder.filePath(QStringLiteral("IMG_1.jpg")));
        QVERIFY(own.open(QIODevice::WriteOnly) && own.write("own file") == 8);
        own.close();
        // The chooser answers at once with the temporary folder, so no dialog has to be driven.
        // The folder is captured by reference and outlives the wait below.
        MediaController::setFolderChooserForTesting(
            [&folder](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folder.path();
            });
        FileSystemServiceOpenStub stub;
        showWindow();
        const QList<MediaEntity> medias{media("IMG_1.JPG", "IMG_1", "image/jpeg"),
                                        media("IMG_1.jpeg", "IMG_1", "image/jpeg")};
        QVERIFY(orvanta::waitFor(
            m_controller->downloadSelectedMediaRaws(m_window, m_patient, medias, kUser)));
        // QDir sorts by name, and a space sorts before a dot, so the numbered files come ahead of
        // "IMG_1.jpg".
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({"IMG_1 (1).jpg", "IMG_1 (2).jpg", "IMG_1.jpg"}));
        const auto contentOf = [&folder](const QString& name) {
            QFile file(folder.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QCOMPARE(contentOf(QStringLiteral("IMG_1.jpg")), QByteArray("own file"));
        // Numbers are given in the order of the selection: the first picture finds "IMG_1.jpg"
        // taken and gets " (1)", the second finds both taken and gets " (2)".
        QCOMPARE(contentOf(QStringLiteral("IMG_1 (1).jpg")), first);
        QCOMPARE(contentOf(QStringLiteral("IMG_1 (2).jpg")), second);
    }

    // Names too long for a file (130 "é" are 260 bytes) are cut to 255 bytes between two
    // characters, the extension kept, and the pictures are written.
    void longNamesAreDownloaded()
    {
        // Length is limited in bytes, not characters: "é" takes two bytes in UTF-8, so these 130
        // characters are too long, just as the 300 plain letters below are.
        const QString accents(130, QChar(u'é'));
        const QString letters(300, QLatin1Char('a'));
        const QByteArray jpeg = makeSampleJpeg(QSize(20, 20), Qt::red, 1);
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("long1.jpg"), jpeg);
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("long2.jpg"), jpeg);
        QTemporaryDir folder;
        MediaController::setFolderChooserForTesting(
            [&folder](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folder.path();
            });
        FileSystemServiceOpenStub stub;
        showWindow();
        const QList<MediaEntity> medias{media("long1.jpg", accents, "image/jpeg"),
                                        media("long2.jpg", letters, "image/jpeg")};
        QVERIFY(orvanta::waitFor(
            m_controller->downloadSelectedMediaPreviews(m_window, m_patient, medias, kUser)));
        // The extension takes 4 of the 255 bytes, leaving 251 for the stem. That is 251 times "a",
        // but only 125 times "é" (250 bytes), because half a character cannot be kept; that name
        // ends up at 254 bytes.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({QString(251, QLatin1Char('a')) + QStringLiteral(".jpg"),
                              QString(125, QChar(u'é')) + QStringLiteral(".jpg")}));
        // A picture that cannot be fetched raises an error toast, as the next test shows, so none
        // here means that neither picture failed.
        QCOMPARE(m_host->toasts().size(), 0);
    }

    // The folder is chosen normally and the failure comes from the fetch: the server was given no
    // such picture. Unlike the download of a single picture, this flow answers false and shows a
    // toast instead of throwing.
    void selectionDownloadWhereEverythingFails()
    {
        QTemporaryDir folder;
        MediaController::setFolderChooserForTesting(
            [&folder](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folder.path();
            });
        showWindow();
        const bool written = orvanta::waitFor(m_controller->downloadSelectedMediaPreviews(
            m_window, m_patient, {media("nope.jpg", "nope", "image/jpeg")}, kUser));
        QVERIFY(!written);
        // Nothing is left behind for the failed picture, not even an empty file.
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(m_host->toasts().size(), 1);
        QCOMPARE(m_host->toasts().first()->title(),
                 QStringLiteral("Erreur lors du téléchargement de nope"));
    }

    // One picture through the save dialog: the bytes are fetched before the dialog opens, the
    // dialog gets the form's title and the proposed name, and the chosen path is written (a
    // file already there is replaced); a cancelled dialog writes nothing.
    void singleDownloadThroughTheSaveDialog_data()
    {
        // "raw" selects the controller method, the server route and the expected bytes together;
        // "cancel" makes the chooser return no path.
        QTest::addColumn<bool>("raw");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("preview") << false << false;
        QTest::newRow("raw") << true << false;
        QTest::newRow("raw, cancelled") << true << true;
    }

    void singleDownloadThroughTheSaveDialog()
    {
        QFETCH(bool, raw);
        QFETCH(bool, cancel);
        const QByteArray jpeg = makeSampleJpeg(QSize(900, 600), QColor(30, 140, 90), 9);
        const PracticeMedia stored =
            m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_9.JPG"), jpeg);
        const MediaEntity picture = media("IMG_9.JPG", "IMG_9", "image/jpeg");
        const QString route =
            raw ? FakePracticeServer::routeRaw() : FakePracticeServer::routePreview();
        QTemporaryDir folder;
        // A file with other content already sits at the chosen path, so the final read tells the
        // two outcomes apart: replaced after a save, untouched after a cancel.
        const QString target = folder.filePath(QStringLiteral("chosen.jpg"));
        QFile existing(target);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("an older file");
        existing.close();
        QStringList asked;
        // Starts at -1 so that a chooser that is never called does not look like one that opened
        // before any fetch, which would record 0.
        int fetchesBeforeTheDialog = -1;
        // Runs in place of the save dialog and records what the dialog would have been given,
        // along with how many fetches the server had seen at that moment.
        MediaController::setSaveChooserForTesting(
            [&](QWidget*, QString title,
                QString proposedName) -> QCoro::Task<std::optional<QString>> {
                asked << title << proposedName;
                fetchesBeforeTheDialog = m_fixture->server().requestsFor(route).size();
                if (cancel) {
                    co_return std::nullopt;
                }
                co_return target;
            });
        showWindow();
        const bool saved = orvanta::waitFor(
            raw ? m_controller->downloadMediaRaw(m_window, picture, m_patient, kUser)
                : m_controller->downloadMediaPreview(m_window, picture, m_patient, kUser));
        // A cancelled dialog is an ordinary answer of false, not an exception.
        QCOMPARE(saved, !cancel);
        // The proposed extension is lower case although the stored id ends in ".JPG".
        QCOMPARE(asked, QStringList({raw ? QStringLiteral("Télécharger l'image raw")
                                         : QStringLiteral("Télécharger l'image preview"),
                                     QStringLiteral("IMG_9.jpg")}));
        // This holds for the cancelled row too: the picture has been fetched by the time the user
        // can decline.
        QCOMPARE(fetchesBeforeTheDialog, 1);
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(),
                 cancel ? QByteArray("an older file") : (raw ? stored.raw : stored.preview));
        // The folder holds the target alone, so writing leaves no temporary file beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList({"chosen.jpg"}));
    }

    // A picture the server does not have: the failure is logged with the picture's name and
    // passed on, and no save dialog opens.
    void singleDownloadFailure()
    {
        // Set only by the chooser, so it shows whether the flow got as far as asking for a path.
        bool asked = false;
        MediaController::setSaveChooserForTesting(
            [&asked](QWidget*, QString, QString) -> QCoro::Task<std::optional<QString>> {
                asked = true;
                co_return std::nullopt;
            });
        showWindow();
        bool failed = false;
        // The failed fetch comes out of the awaited task as an exception; catching it here lets
        // the test go on to check the chooser and the log.
        try {
            orvanta::waitFor(m_controller->downloadMediaPreview(
                m_window, media("gone.jpg", "gone", "image/jpeg"), m_patient, kUser));
        } catch (const std::exception&) {
            failed = true;
        }
        QVERIFY(failed);
        QVERIFY(!asked);
        QVERIFY(
            m_fixture->log().messages().contains(QStringLiteral("Error downloading media: gone")));
    }

    // "Suppression": a failed try shows the error and leaves the dialog open with both buttons
    // usable again; while a try runs both are disabled; the next try deletes the picture from
    // the server and the list and closes with true. "Annuler" deletes nothing.
    void deleteOnePictureWithConfirmation()
    {
        // Puts the picture on the server and in the loaded list, since a successful delete must
        // remove it from both.
        const QList<MediaEntity> listed = storeAndLoad({QStringLiteral("IMG_5.jpg")});
        const MediaEntity picture = listed.first();
        showWindow();
        // The scripted error answers the first delete only; the second click below meets the
        // normal route and succeeds.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeDeleteMedia(),
            PracticeRouteScript{500, "{}", "application/json", 150, false, false, 1});
        // The task is kept rather than waited for: it ends when the dialog closes, and the clicks
        // that close it come from this test.
        QCoro::Task<bool> running = m_controller->deleteMediaWithConfirmation(
            m_window, picture, m_patient, m_fixture->scope());
        DeleteMediaDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->findChild<DeleteMediaDialog*>()));
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("Suppression"));
        QVERIFY(dialog->errorText().isEmpty());
        // click() runs its handlers before it returns, so the busy state can be checked on the
        // next lines, before the event loop has had a chance to deliver the server's answer.
        dialog->deleteButton()->click();
        QVERIFY(dialog->isDeleting());
        QVERIFY(!dialog->cancelButton()->isEnabled());
        QVERIFY(!dialog->deleteButton()->isEnabled());
        QVERIFY(dialog->deleteButton()->text().isEmpty());
        // Polling runs the event loop, which lets the scripted error arrive and the dialog return
        // to its idle state.
        QTRY_VERIFY(!dialog->isDeleting());
        QCOMPARE(dialog->errorText(), DeleteMediaDialog::kFailureText);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->cancelButton()->isEnabled() && dialog->deleteButton()->isEnabled());
        QCOMPARE(dialog->deleteButton()->text(), QStringLiteral("Supprimer"));
        // After the failed try the picture is still on the server, so the second try has something
        // to delete.
        QVERIFY(m_fixture->server().media(kUser, m_patient.id, picture.id));

        dialog->deleteButton()->click();
        // The same task has been pending through both tries; it is moved because a QCoro task
        // cannot be copied.
        QVERIFY(orvanta::waitFor(std::move(running)));
        QVERIFY(!m_fixture->server().media(kUser, m_patient.id, picture.id));
        QVERIFY(listedIds().isEmpty());

        // "Annuler" answers false and the picture stays.
        const MediaEntity other = storeAndLoad({QStringLiteral("IMG_6.jpg")}).first();
        QCoro::Task<bool> cancelled = m_controller->deleteMediaWithConfirmation(
            m_window, other, m_patient, m_fixture->scope());
        // The lookup is repeated on each poll together with the visibility test, so the first
        // dialog, closed but possibly still a child of the window, is not taken for the new one.
        QTRY_VERIFY((dialog = m_window->findChild<DeleteMediaDialog*>()) && dialog->isVisible());
        dialog->cancelButton()->click();
        QVERIFY(!orvanta::waitFor(std::move(cancelled)));
        QVERIFY(m_fixture->server().media(kUser, m_patient.id, other.id));
    }

    // Nothing to delete opens no dialog; "Annuler" deletes nothing; confirmed, the pictures go
    // one after the other and the first failure stops the rest, logged and passed on.
    void deleteSelectionStopsAtTheFirstFailure()
    {
        const QStringList ids{"S_1.jpg", "S_2.jpg", "S_4.jpg", "S_5.jpg"};
        QList<MediaEntity> selection = storeAndLoad(ids);
        // Pictures are deleted in the order of the selection, so it is sorted by id to fix which
        // ones come before the failing one, whatever order the list has.
        std::sort(selection.begin(), selection.end(),
                  [](const MediaEntity& a, const MediaEntity& b) { return a.id < b.id; });
        // The third is not on the server (deleted elsewhere meanwhile): its deletion fails.
        selection.insert(2, media("S_3.jpg", "S_3", "image/jpeg"));
        showWindow();
        // An empty selection answers false straight away, without a dialog and without a request.
        QVERIFY(!orvanta::waitFor(m_controller->deleteSelectedMedias(
            m_window, m_patient, m_fixture->scope(), {}, kUser)));
        QVERIFY(!m_window->findChild<CardDialog*>());

        // The cancelled round comes first: it leaves the pictures in place, so the confirmed round
        // can use the same selection.
        for (const bool confirm : {false, true}) {
            QCoro::Task<bool> running = m_controller->deleteSelectedMedias(
                m_window, m_patient, m_fixture->scope(), selection, kUser);
            CardDialog* dialog = nullptr;
            QTRY_VERIFY((dialog = m_window->findChild<CardDialog*>(
                             QStringLiteral("DeleteSelectedMediasDialog"))) &&
                        dialog->isVisible());
            QCOMPARE(dialog->titleLabel()->text(),
                     QStringLiteral("Supprimer les médias sélectionnés"));
            // Five is the size of the selection: the four stored pictures plus the one the server
            // lacks.
            QVERIFY(dialogTexts(dialog).contains(QStringLiteral(
                "Êtes-vous sûr de vouloir supprimer 5 média(s) ? Cette action est irréversible.")));
            // Not being dismissible leaves the two buttons as the ways to answer.
            QVERIFY(!dialog->isDismissible());
            dialog->button(confirm ? QStringLiteral("Supprimer") : QStringLiteral("Annuler"))
                ->click();
            if (!confirm) {
                QVERIFY(!orvanta::waitFor(std::move(running)));
                // Four and not five, because "S_3.jpg" was added to the selection only and was
                // never in the list.
                QCOMPARE(listedIds().size(), 4);
                QCOMPARE(
                    m_fixture->server().requestsFor(FakePracticeServer::routeDeleteMedia()).size(),
                    0);
                continue;
            }
            bool failed = false;
            try {
                orvanta::waitFor(std::move(running));
            } catch (const std::exception&) {
                failed = true;
            }
            QVERIFY(failed);
        }
        // The requests are for S_1, S_2 and S_3. The third one fails, so S_4 and S_5 are never
        // asked for.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeDeleteMedia()).size(), 3);
        QVERIFY(!m_fixture->server().media(kUser, m_patient.id, QStringLiteral("S_1.jpg")));
        QVERIFY(!m_fixture->server().media(kUser, m_patient.id, QStringLiteral("S_2.jpg")));
        QVERIFY(m_fixture->server().media(kUser, m_patient.id, QStringLiteral("S_4.jpg")));
        QVERIFY(m_fixture->server().media(kUser, m_patient.id, QStringLiteral("S_5.jpg")));
        // The list matches the server even though the flow ended in an exception: the two pictures
        // deleted before the failure are gone from it.
        QStringList left = listedIds();
        left.sort();
        QCOMPARE(left, QStringList({"S_4.jpg", "S_5.jpg"}));
        QVERIFY(
            m_fixture->log().messages().contains(QStringLiteral("Error deleting selected medias")));
    }

    // "Importer des médias": the chosen files are imported behind the progress panel; all
    // uploaded gives the toast, the scroll date of the last picture and a reload of the list;
    // a failure gives the result dialog instead; a cancelled chooser does nothing.
    void importFlowFromTheFileDialog_data()
    {
        // "toast" and "row" name the expected outcome: a toast text for full success, a row
        // message for a failure, and both empty when the chooser is cancelled.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("row");
        QTest::newRow("one picture")
            << QStringList{"a.jpg"} << QStringLiteral("Photo ajoutée avec succès") << QString();
        QTest::newRow("three pictures")
            << QStringList{"a.jpg", "b.JPG", "c.jpeg"}
            << QStringLiteral("3 photos ajoutées avec succès") << QString();
        QTest::newRow("a file gone meanwhile")
            << QStringList{"a.jpg", "missing.jpg"} << QString() << MediaController::kFileNotFound;
        // Picking a pipe never holds the window: it is refused when its turn comes.
        QTest::newRow("a pipe named .jpg")
            << QStringList{"a.jpg", "pipe.jpg"} << QString() << MediaController::kUnsupportedType;
        QTest::newRow("cancelled") << QStringList{} << QString() << QString();
    }

    void importFlowFromTheFileDialog()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, toast);
        QFETCH(QString, row);
        // Tells the failure rows from the cancelled one; in both, the toast text is empty.
        const bool resultDialog = !row.isEmpty();
        // The list is loaded before the flow starts, so the load counted further down can only
        // come from the import.
        storeAndLoad({});
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < names.size(); ++i) {
            // The start of the name decides what lies at the path: nothing for "missing", a named
            // pipe for "pipe", a real JPEG otherwise.
            paths << (names[i].startsWith(QLatin1String("missing")) ? dir.filePath(names[i])
                      : names[i].startsWith(QLatin1String("pipe"))
                          ? makePipe(dir, names[i])
                          : writeJpeg(dir, names[i], i + 1));
        }
        bool chooserOpened = false;
        MobileMediaService::setPathChooserForTesting(
            [&](QWidget*) -> QCoro::Task<std::optional<QStringList>> {
                chooserOpened = true;
                // The row without names stands for a cancelled chooser, which returns no list at
                // all rather than an empty one.
                if (paths.isEmpty()) {
                    co_return std::nullopt;
                }
                co_return paths;
            });
        showWindow();
        // Counted after the list has settled and before the flow runs, as the base for the reload
        // checks.
        const int loadsBefore =
            m_fixture->server().requestsFor(FakePracticeServer::routeGetMedias()).size();
        orvanta::waitFor(
            MediaImportProgressDialog::showImportFlow(m_window, m_patient, m_fixture->scope()));
        QVERIFY(chooserOpened);
        // Each failure row has exactly one bad file, so "a.jpg" with "missing.jpg" gives 2 - 1 = 1
        // upload; the cancelled row gives 0.
        const int uploads = names.size() - (resultDialog ? 1 : 0);
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(),
                 uploads);
        // Waits until the panel is deleted, not just hidden.
        QTRY_VERIFY(!m_window->findChild<MediaImportProgressDialog*>());
        auto slot = m_fixture->scope().read(mediaListScrollDateProvider(), m_patient);
        const int loads =
            m_fixture->server().requestsFor(FakePracticeServer::routeGetMedias()).size();
        auto* dialog = m_window->findChild<MediaImportResultDialog*>();
        if (!toast.isEmpty()) {
            QCOMPARE(m_host->toasts().size(), 1);
            QCOMPARE(m_host->toasts().first()->title(), toast);
            QVERIFY(slot->state());
            // The expected scroll date is the newest date in the reloaded list, searched for
            // explicitly so that the check does not depend on how the list is sorted.
            const QList<MediaEntity> now = listed();
            const MediaEntity last = *std::max_element(
                now.begin(), now.end(), [](const MediaEntity& a, const MediaEntity& b) {
                    return a.lastModifiedDate < b.lastModifiedDate;
                });
            QCOMPARE(*slot->state(), last.lastModifiedDate);
            // One reload serves the whole import, whether one picture was added or three.
            QCOMPARE(loads, loadsBefore + 1);
            QCOMPARE(listed().size(), uploads);
            QVERIFY(!dialog);
        } else {
            // Covers failure and cancel alike. With a failure one picture has been uploaded, yet
            // there is no toast, no scroll date and no reload.
            QVERIFY(m_host->toasts().isEmpty());
            QVERIFY(!slot->state());
            QCOMPARE(loads, loadsBefore);
            QCOMPARE(dialog != nullptr, resultDialog);
            if (dialog) {
                // In both failure rows the bad file is the last name, and the good one gets no
                // row.
                QCOMPARE(resultRows(dialog), (QList<QPair<QString, QString>>{{names.last(), row}}));
            }
        }
    }

    // Files selected in the dialog's list, as a user clicks them, are imported under their own
    // names, also a name that holds a double quote, alone or among others: the name field then
    // holds what the dialog wrote for the selection, which the list knows best.
    void importFlowFromFilesSelectedInTheFileDialog_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("a quote in the one name") << QStringList{QStringLiteral("a\"b.jpg")};
        QTest::newRow("a name in quotes among two")
            << QStringList{QStringLiteral("Photo \"avant\".jpg"), QStringLiteral("suite.jpg")};
    }

    // No path chooser is installed here, so the flow opens a real QFileDialog that the test has to
    // operate.
    void importFlowFromFilesSelectedInTheFileDialog()
    {
        QFETCH(QStringList, names);
        storeAndLoad({});
        QTemporaryDir dir;
        for (int i = 0; i < names.size(); ++i) {
            writeJpeg(dir, names[i], i + 1);
        }
        showWindow();
        // The flow waits on the dialog, so its task is kept while the files are selected and
        // accepted.
        QCoro::Task<> flow =
            MediaImportProgressDialog::showImportFlow(m_window, m_patient, m_fixture->scope());
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = m_window->findChild<QFileDialog*>()) && chooser->isVisible());
        QVERIFY(selectInFileDialog(chooser, dir.path(), names));
        QVERIFY(pressFileDialogAccept(chooser));
        orvanta::waitFor(std::move(flow));
        QStringList sent = uploadedNames();
        // Sent and expected names are both sorted: the test is about the names arriving whole, not
        // about the order of the selection.
        sent.sort();
        QStringList expected = names;
        expected.sort();
        QCOMPARE(sent, expected);
        QVERIFY(!m_window->findChild<MediaImportResultDialog*>());
    }

    // Names typed in quotes in the dialog's name field, as a user types them: each existing
    // file is imported, and a name that is no file is a row of the result with its reason.
    void importFlowFromNamesTypedInTheFileDialog_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("absent");
        // The name has 6 + 12 * 16 + 10 = 208 characters. Each of the twelve "é" takes two bytes
        // in UTF-8, which makes 220 bytes, still within the usual limit of 255 for one name.
        const QString longName = QStringLiteral("photo_") +
                                 QStringLiteral("séance_du_matin_").repeated(12) +
                                 QStringLiteral("profil.jpg");
        QTest::newRow("two names, one long, in a long folder")
            << QStringList{QStringLiteral("bonne_photo.jpg"), longName} << QString();
        QTest::newRow("a name that is no file")
            << QStringList{QStringLiteral("bonne_photo.jpg"), QStringLiteral("absente.jpg")}
            << QStringLiteral("absente.jpg");
    }

    void importFlowFromNamesTypedInTheFileDialog()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, absent);
        storeAndLoad({});
        QTemporaryDir dir;
        QString folder = dir.path();
        // Twelve nested folders add about 350 characters to the path, so that folder and long name
        // together make a very long path.
        for (int i = 0; i < 12; ++i) {
            folder += QStringLiteral("/Dossier %1 des photos à trier").arg(i);
        }
        QVERIFY(QDir().mkpath(folder));
        QDir shown(folder);
        QString fieldText;
        for (int i = 0; i < typed.size(); ++i) {
            // When "absent" is empty no typed name equals it, so each file is created; otherwise
            // the absent one is typed but not written.
            if (typed[i] != absent) {
                QFile file(shown.filePath(typed[i]));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(makeSampleJpeg(QSize(64, 48), Qt::darkCyan, i + 1));
            }
            // Builds the text a user would type, each name in quotes and a space between them:
            // "bonne_photo.jpg" "absente.jpg".
            fieldText += (i > 0 ? QStringLiteral(" \"") : QStringLiteral("\"")) + typed[i] + '"';
        }
        showWindow();
        QCoro::Task<> flow =
            MediaImportProgressDialog::showImportFlow(m_window, m_patient, m_fixture->scope());
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = m_window->findChild<QFileDialog*>()) && chooser->isVisible());
        // The desktop's own dialog reads typed names its own way.
        QVERIFY(chooser->testOption(QFileDialog::DontUseNativeDialog));
        // The typed names carry no folder, so the dialog must be showing the one that holds the
        // files.
        chooser->setDirectory(folder);
        // "fileNameEdit" is the object name of the name field in Qt's own file dialog, which is
        // why the native dialog is ruled out first.
        auto* field = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        chooser->activateWindow();
        // A widget gets keyboard focus only in an active window, so activation is awaited before
        // the focus is set.
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        // The text is sent as single key events, not with setText(), so the dialog reacts to each
        // character as it does to typing. The key code is left unknown because the character
        // travels in the event's text.
        for (const QChar c : fieldText) {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        // Confirms that nothing, such as a completion, changed the text on the way in.
        QCOMPARE(field->text(), fieldText);
        // A refusal of the dialog's own is closed (and the dialog with it) so that it fails the
        // test rather than holding it.
        QStringList refusals;
        // The chooser may already be deleted when a timer fires; the guarded pointer then reads as
        // null.
        QPointer<QFileDialog> open(chooser);
        QTimer refusalCloser;
        // A message box runs an event loop of its own and would hold the test at the key press
        // below. The timer still fires inside that loop, so it can note the text and close the
        // box.
        connect(&refusalCloser, &QTimer::timeout, this, [&refusals, open]() {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    refusals << box->text();
                    box->reject();
                    // The chooser is rejected one turn of the event loop later, once the box has
                    // closed and the code that opened it has returned.
                    QTimer::singleShot(0, open, [open]() {
                        if (open) {
                            open->reject();
                        }
                    });
                }
            }
        });
        refusalCloser.start(20);
        QTest::keyClick(field, Qt::Key_Return);
        orvanta::waitFor(std::move(flow));
        refusalCloser.stop();
        // Comparing with an empty list makes a failure print the text of the refusal.
        QCOMPARE(refusals, QStringList());
        // Every existing file is sent under its whole name.
        QStringList sent = uploadedNames();
        QStringList existing = typed;
        existing.removeAll(absent);
        // Compared without sorting: the uploads follow the order in which the names were typed.
        QCOMPARE(sent, existing);
        auto* result = m_window->findChild<MediaImportResultDialog*>();
        if (absent.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(m_host->toasts().size(), 1);
            QCOMPARE(m_host->toasts().first()->title(),
                     QStringLiteral("2 photos ajoutées avec succès"));
        } else {
            QVERIFY(result);
            QCOMPARE(resultRows(result),
                     (QList<QPair<QString, QString>>{{absent, MediaController::kFileNotFound}}));
            QVERIFY(dialogTexts(result).contains(QStringLiteral("1 fichier(s) importé(s)")));
            QVERIFY(dialogTexts(result).contains(QStringLiteral("1 fichier(s) en erreur")));
        }
    }

    // Dropping two JPEG files and a PNG imports the two and shows the result dialog with one
    // row for the PNG; three JPEG files that all upload give the toast and the scroll date.
    void dropImport()
    {
        showWindow();
        // The zone is a DroppableZone because the test hands it drop events itself; it sits in the
        // window under which the dialog is later looked up.
        auto* zone = new DroppableZone(new QWidget(), m_patient, m_window);
        m_window->layout()->addWidget(zone);
        QTemporaryDir dir;
        const QList<QUrl> mixed{QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("a.jpg"), 1)),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("b.png"), 2)),
                                QUrl::fromLocalFile(makePipe(dir, QStringLiteral("p.jpg"))),
                                QUrl::fromLocalFile(writeBytes(dir, QStringLiteral("e.jpg"), {})),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("c.jpg"), 3))};
        // dropEvent() returns before the import is over, so the end of the work is recognised by
        // this signal. One spy serves both drops, hence the count of 2 after the second.
        QSignalSpy handled(zone, &MediaListDropZone::dropHandled);
        drop(zone, mixed);
        QTRY_COMPARE(handled.size(), 1);
        auto* dialog = m_window->findChild<MediaImportResultDialog*>();
        QVERIFY(dialog);
        QVERIFY(m_host->toasts().isEmpty());
        // The import's rows first, then the files the drop left out.
        QCOMPARE(resultRows(dialog),
                 (QList<QPair<QString, QString>>{{"p.jpg", MediaController::kUnsupportedType},
                                                 {"e.jpg", MediaController::kUnsupportedType},
                                                 {"b.png", MediaController::kUnsupportedType}}));
        QVERIFY(dialogTexts(dialog).contains(QStringLiteral("2 fichier(s) importé(s)")));
        QVERIFY(saveScreenshot(m_window, QStringLiteral("drop_pipe_and_empty_file_result.png")));
        // The first result is put away before the second drop, which is expected to end in a
        // toast.
        dialog->close();
        dialog->deleteLater();

        const QList<QUrl> three{QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("d.jpg"), 4)),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("e.JPEG"), 5)),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("f.jpg"), 6))};
        drop(zone, three);
        QTRY_COMPARE(handled.size(), 2);
        QCOMPARE(m_host->toasts().size(), 1);
        QCOMPARE(m_host->toasts().first()->title(), QStringLiteral("3 médias importés."));
        QVERIFY(m_fixture->scope().read(mediaListScrollDateProvider(), m_patient)->state());
        // Two uploads from the first drop and three from the second; the three refused files were
        // never sent.
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 5);
    }

    // A drop on an empty list: the first upload replaces the empty panel that held the zone,
    // and the result dialog still shows its rows.
    void dropOnAnEmptyListKeepsItsReport()
    {
        // Loading the empty list first makes the section start with its empty panel, which
        // contains the drop zone.
        storeAndLoad({});
        showWindow();
        auto* section = new MediaListSectionState(m_patient, m_window);
        m_window->layout()->addWidget(section);
        auto* zone = section->findChild<MediaListDropZone*>();
        QVERIFY(zone);
        QVERIFY(section->findChild<MediaListSectionEmpty*>());
        QTemporaryDir dir;
        const QStringList three{writeJpeg(dir, QStringLiteral("a.jpg"), 1),
                                writeJpeg(dir, QStringLiteral("b.jpg"), 2),
                                writePng(dir, QStringLiteral("c.jpg"))};
        // What a drop of these files runs; the zone goes away during it.
        QCoro::Task<> dropping = zone->handleDrop(three);
        // The wait is for the dialog and not for a signal of the zone, because the zone can be
        // gone before the work ends.
        QTRY_VERIFY(m_window->findChild<MediaImportResultDialog*>());
        // The panel goes away once the uploaded pictures are in the list. The zone pointer must
        // not be used from here on, since the zone was inside that panel.
        QTRY_VERIFY(!section->findChild<MediaListSectionEmpty*>());
        auto* dialog = m_window->findChild<MediaImportResultDialog*>();
        QCOMPARE(resultRows(dialog),
                 (QList<QPair<QString, QString>>{{"c.jpg", MediaController::kUnsupportedType}}));
        QVERIFY(dialogTexts(dialog).contains(QStringLiteral("2 fichier(s) importé(s)")));
        QCOMPARE(listed().size(), 2);
        QVERIFY(saveScreenshot(m_window, QStringLiteral("drop_on_empty_list_result.png")));
    }

private:
    // Replaces the open command for the lifetime of the object. The destructor puts it back even
    // when a failing check leaves the test early, so no line at the end of the test is needed.
    struct FileSystemServiceOpenStub {
        FileSystemServiceOpenStub() { FileSystemService::setOpenCommandForTesting("true"); }
        ~FileSystemServiceOpenStub() { FileSystemService::setOpenCommandForTesting({}); }
    };

    // Stores pictures with these ids on the server (an hour apart) and waits until the
    // patient's list holds them.
    QList<MediaEntity> storeAndLoad(const QStringList& ids)
    {
        // The hour is 8 + i, so four ids run from 08:00 to 11:00; more than 16 ids would pass
        // 23:00 and give an invalid time. With no ids, nothing is stored and the list is just
        // loaded.
        for (int i = 0; i < ids.size(); ++i) {
            m_fixture->server().addMedia(
                kUser, m_patient.id, ids[i], makeSampleJpeg(QSize(40, 30), Qt::gray, i + 1),
                QStringLiteral("image/jpeg"), QDateTime(QDate(2026, 12, 2), QTime(8 + i, 0)));
        }
        const int loadsBefore =
            m_fixture->server().requestsFor(FakePracticeServer::routeGetMedias()).size();
        // A list read for the first time starts a load of its own beside the refresh, which may
        // reach the server after the refresh's: counts of later loads wait for both.
        const bool firstRead = !m_fixture->scope().peek(mediaListNotifierProvider(), m_patient.id);
        // This read creates the list if it did not exist, so whether it is the first one had to be
        // found out beforehand.
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id);
        orvanta::waitFor(list->refresh());
        // On a first read with no earlier loads this waits for 0 + 2 requests, and on a later call
        // for one more than before. Returning earlier would let a late load slip into a count that
        // a test makes afterwards.
        const int loads = loadsBefore + (firstRead ? 2 : 1);
        if (!QTest::qWaitFor([&] {
                return m_fixture->server()
                           .requestsFor(FakePracticeServer::routeGetMedias())
                           .size() >= loads;
            })) {
            throw std::runtime_error("the picture list's loads never reached the server");
        }
        return listed();
    }

    // Reads the list as it stands, without loading it, and throws when it holds no data. Callers
    // load it first, as storeAndLoad() does.
    QList<MediaEntity> listed()
    {
        auto list = m_fixture->scope().read(mediaListNotifierProvider(), m_patient.id);
        if (!list->state().hasData()) {
            throw std::runtime_error("the picture list holds no data");
        }
        return list->state().value();
    }

    // Ids come in the order of the list; a caller that compares them with a fixed sequence sorts
    // them first.
    QStringList listedIds()
    {
        QStringList ids;
        for (const MediaEntity& entry : listed()) {
            ids << entry.id;
        }
        return ids;
    }

    // Collects the text of the labels at any depth below the dialog. Callers look for one text
    // among them, so the layout of the dialog does not matter.
    static QStringList dialogTexts(QWidget* dialog)
    {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts;
    }

    // The file names the server received, in the order of the uploads.
    QStringList uploadedNames() const
    {
        QStringList names;
        for (const PracticeReceivedRequest& upload :
             m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia())) {
            for (const PracticeMultipartPart& part : upload.parts) {
                // Parts without a file name are skipped, so other fields of the upload form do not
                // end up among the names.
                if (part.fileName) {
                    names << *part.fileName;
                }
            }
        }
        return names;
    }

    // Call this once, before any flow that is given m_window: until then the pointer is null, and
    // a second call would drop the first window without deleting it.
    void showWindow()
    {
        m_window = new QWidget();
        m_window->resize(1000, 700);
        // The layout installs itself on the window, which lets tests add a drop zone or a list
        // section through layout().
        new QVBoxLayout(m_window);
        m_host = new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    // The event and its data live on the stack, so they are gone when this returns, while the
    // import the zone started goes on. The caller then waits for dropHandled.
    static void drop(DroppableZone* zone, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        zone->drop(&event);
    }

    // Owns the server, the log and the scope that a test works with; rebuilt by init() and
    // released last by cleanup().
    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::shared_ptr<MediaController> m_controller;
    // Copy of the server's record for the test's patient, passed to the flows and used as the key
    // of its list and scroll date.
    PatientEntity m_patient;
    // Owned by the test and deleted in cleanup(); null as long as the test has shown no window.
    QWidget* m_window = nullptr;
    // Child of m_window and deleted with it, so it is usable only between showWindow() and
    // cleanup().
    ToastHost* m_host = nullptr;
};

// Starts a QApplication, which the widgets need, and runs the slots of the class. The moc output
// is included after it because a class with Q_OBJECT that is defined in a source file needs its
// generated code in the same unit.
QTEST_MAIN(TestMediaController)
#include "tst_media_controller.moc"
