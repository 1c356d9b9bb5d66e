#include "platform/widgets/card_dialog.h"
#include "platform/widgets/toast_host.h"
#include "platform/widgets/toast_widget.h"
#include "src/core/presentation/media_import_progress_widget.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/core/services/file_system_service.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"
#include "src/features/media/presentation/media_list/widgets/media_list_drop_zone.h"
#include "testing/practice_server/picture_renditions.h"
#include "tests/features/patient/patient_test_support.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
const QString kUser = QStringLiteral("user-1");

using Report = std::tuple<int, int, std::optional<QString>>;

QString writeJpeg(const QTemporaryDir& dir, const QString& name, int seed)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(makeSampleJpeg(QSize(64, 48), QColor(40 * seed % 255, 90, 160), seed));
    return path;
}

MediaEntity media(const QString& id, const QString& name, const QString& type)
{
    return MediaEntity{id, name, QDateTime(QDate(2026, 12, 1), QTime(9, 0)), type, 10};
}

class DroppableZone : public MediaListDropZone {
public:
    using MediaListDropZone::MediaListDropZone;
    void drop(QDropEvent* event) { dropEvent(event); }
};
} // namespace

class TestMediaController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ToastWidget::setAnimationsEnabled(false); }

    void init()
    {
        m_fixture = std::make_unique<PatientFeatureFixture>();
        QVERIFY(m_fixture->isListening());
        m_fixture->signInAs(kUser);
        const PracticePatient stored =
            m_fixture->server().addPatient(kUser, QStringLiteral("Anne"), QStringLiteral("Dupont"));
        m_patient =
            PatientEntity{stored.id, stored.firstName, stored.lastName, stored.lastModifiedDate};
        m_controller = sl().get<MediaController>();
    }

    void cleanup()
    {
        delete m_window;
        m_window = nullptr;
        MediaController::setFolderChooserForTesting({});
        m_controller.reset();
        m_fixture.reset();
    }

    // Each file is reported before and after it is handled; missing and non-JPEG files become
    // failure rows in path order while the others upload.
    void importReportsProgressAndFailureRows()
    {
        QTemporaryDir dir;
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
        const QList<Report> expected{{0, 4, std::nullopt},  {0, 4, "a.jpg"},       {1, 4, "a.jpg"},
                                     {1, 4, "missing.jpg"}, {2, 4, "missing.jpg"}, {2, 4, "c.png"},
                                     {3, 4, "c.png"},       {3, 4, "D.JPEG"},      {4, 4, "D.JPEG"},
                                     {4, 4, std::nullopt}};
        QCOMPARE(reports, expected);
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 2);

        // A failing upload is a row with its French text; the import goes on.
        m_fixture->server().scriptRoute(
            FakePracticeServer::routeUploadMedia(),
            PracticeRouteScript{500, "{}", "application/json", 0, false, false, -1});
        const MediaImportResult second = orvanta::waitFor(m_controller->importMediaFromFiles(
            {paths[0], paths[3]}, {}, m_patient, m_fixture->scope(), kUser));
        QCOMPARE(second.successCount, 0);
        QVERIFY(!second.lastMediaDate);
        QCOMPARE(second.errors.size(), 2);
        QCOMPARE(second.errors[0].filePath, paths[0]);
        QCOMPARE(second.errors[1].filePath, paths[3]);
        QVERIFY(!second.errors[0].message.isEmpty());
    }

    // The progress panel follows the import and closes itself at the end.
    void progressDialogFollowsTheImport()
    {
        showWindow();
        QTemporaryDir dir;
        const QStringList paths{writeJpeg(dir, QStringLiteral("a.jpg"), 1),
                                writeJpeg(dir, QStringLiteral("b.jpg"), 2)};
        QList<MediaImportProgressWidget::Fields> seen;
        auto* controller = m_controller.get();
        AppScope* scope = &m_fixture->scope();
        const PatientEntity patient = m_patient;
        const std::optional<MediaImportResult> result = orvanta::waitFor(
            MediaImportProgressDialog::run(m_window, [&seen, controller, paths, patient, scope,
                                                      this](auto progress) {
                auto* dialog = m_window->findChild<MediaImportProgressDialog*>();
                seen.append(dialog->panel()->fields());
                return controller->importMediaFromFiles(
                    paths,
                    [progress, &seen, this](int done, int total,
                                            const std::optional<QString>& name) {
                        progress(done, total, name);
                        seen.append(
                            m_window->findChild<MediaImportProgressDialog*>()->panel()->fields());
                    },
                    patient, *scope, kUser);
            }));
        QVERIFY(result);
        QCOMPARE(result->successCount, 2);
        QVERIFY(!seen.first().totalCount);
        QCOMPARE(seen.first().title, QStringLiteral("Import des médias..."));
        QCOMPARE(seen.first().preparingMessage, QStringLiteral("Préparation de l'import..."));
        QCOMPARE(*seen[2].processedCount, 0);
        QCOMPARE(*seen[2].currentFileName, QStringLiteral("a.jpg"));
        QCOMPARE(*seen.last().progress, 1.0);
        QTRY_VERIFY(!m_window->findChild<MediaImportProgressDialog*>() ||
                    !m_window->findChild<MediaImportProgressDialog*>()->isVisible());
    }

    // Names that would collide within a selection (ids that differ only by extension or case)
    // get unique names; names from the server are cleaned before they are written.
    void downloadNamesNeverCollide()
    {
        const QList<MediaEntity> medias{
            media("IMG_1.JPG", "IMG_1", "image/jpeg"),
            media("IMG_1.jpeg", "IMG_1", "image/jpeg"),
            media("img_1.jpg", "img_1", "image/jpeg"),
            media("x.png", "../../etc/x", "image/png"),
            media(".hidden.jpg", ".hidden", "image/jpeg"),
            media("20240101_120000.png", "20240101_120000", "image/png")};
        QCOMPARE(MediaController::uniqueFileNames(medias),
                 QStringList({"IMG_1.jpg", "IMG_1 (2).jpg", "img_1 (3).jpg", "_.._etc_x.png",
                              "hidden.jpg", "20240101_120000.png"}));
        QCOMPARE(MediaController::proposedFileName(media("a", "a.jpg", "image/jpeg")),
                 QStringLiteral("a.jpg"));
        QCOMPARE(MediaController::proposedFileName(media("a", "b", "video/x-unknown")),
                 QStringLiteral("b.jpg"));
        QCOMPARE(MediaController::cleanFileName(QStringLiteral("a\nb:c")), QStringLiteral("a_b_c"));
        QCOMPARE(MediaController::cleanFileName(QStringLiteral("..")), QStringLiteral("image"));

        // Written for real: two pictures that both propose IMG_1.jpg keep both files.
        const QByteArray first = makeSampleJpeg(QSize(20, 20), Qt::red, 1);
        const QByteArray second = makeSampleJpeg(QSize(30, 30), Qt::blue, 2);
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_1.JPG"), first);
        m_fixture->server().addMedia(kUser, m_patient.id, QStringLiteral("IMG_1.jpeg"), second);
        QTemporaryDir folder;
        MediaController::setFolderChooserForTesting(
            [&folder](QWidget*) -> QCoro::Task<std::optional<QString>> {
                co_return folder.path();
            });
        FileSystemServiceOpenStub stub;
        showWindow();
        const bool written = orvanta::waitFor(
            m_controller->downloadSelectedMediaRaws(m_window, m_patient, medias.mid(0, 2), kUser));
        QVERIFY(written);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
                 QStringList({"IMG_1 (2).jpg", "IMG_1.jpg"}));
        QFile a(folder.filePath(QStringLiteral("IMG_1.jpg")));
        QFile b(folder.filePath(QStringLiteral("IMG_1 (2).jpg")));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), first);
        QCOMPARE(b.readAll(), second);
    }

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
        QVERIFY(QDir(folder.path()).entryList(QDir::Files).isEmpty());
        QCOMPARE(m_host->toasts().size(), 1);
        QCOMPARE(m_host->toasts().first()->title(),
                 QStringLiteral("Erreur lors du téléchargement de nope"));
    }

    // Dropping two JPEG files and a PNG imports the two and shows the result dialog with one
    // row for the PNG; three JPEG files that all upload give the toast and the scroll date.
    void dropImport()
    {
        showWindow();
        auto* zone = new DroppableZone(new QWidget(), m_patient, m_window);
        m_window->layout()->addWidget(zone);
        QTemporaryDir dir;
        const QList<QUrl> mixed{QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("a.jpg"), 1)),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("b.png"), 2)),
                                QUrl::fromLocalFile(writeJpeg(dir, QStringLiteral("c.jpg"), 3))};
        QSignalSpy handled(zone, &MediaListDropZone::dropHandled);
        drop(zone, mixed);
        QTRY_COMPARE(handled.size(), 1);
        auto* dialog = m_window->findChild<MediaImportResultDialog*>();
        QVERIFY(dialog);
        QVERIFY(m_host->toasts().isEmpty());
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
        QCOMPARE(m_fixture->server().requestsFor(FakePracticeServer::routeUploadMedia()).size(), 5);
    }

private:
    struct FileSystemServiceOpenStub {
        FileSystemServiceOpenStub() { FileSystemService::setOpenCommandForTesting("true"); }
        ~FileSystemServiceOpenStub() { FileSystemService::setOpenCommandForTesting({}); }
    };

    void showWindow()
    {
        m_window = new QWidget();
        m_window->resize(1000, 700);
        new QVBoxLayout(m_window);
        m_host = new ToastHost(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    static void drop(DroppableZone* zone, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        zone->drop(&event);
    }

    std::unique_ptr<PatientFeatureFixture> m_fixture;
    std::shared_ptr<MediaController> m_controller;
    PatientEntity m_patient;
    QWidget* m_window = nullptr;
    ToastHost* m_host = nullptr;
};

QTEST_MAIN(TestMediaController)
#include "tst_media_controller.moc"
