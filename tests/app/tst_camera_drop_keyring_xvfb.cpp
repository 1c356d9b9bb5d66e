// The camera on the local run, on a real X server: the practice simulator program serves the
// practice server and the camera gateway, whose camera pictures are the files of a folder; this
// workstation runs the whole application (a forced user id, the home page, a patient opened
// from its card). A JPEG dropped into the folder shows in the open patient's picture list and
// leaves the folder.
#include "linux/runner/app_delegate.h"
#include "platform/async/wait_for.h"
#include "platform/navigation/navigator.h"
#include "platform/state/app_scope.h"
#include "platform/storage/preference_store.h"
#include "src/app/main_app.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/widgets/media_thumbnail_widget.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"
#include "src/features/patient/presentation/widgets/patient_widget.h"
#include "testing/practice_server/picture_renditions.h"
#include "testing/screenshots.h"
#include "testing/test_paths.h"
#include "tests/app/whole_application.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>

#include <algorithm>

using namespace orvanta;

namespace {
const QString kUser = QStringLiteral("cabinet-test");
constexpr int kStartWaitMs = 15000;
// Generous for a loaded machine; the time each picture took is printed.
constexpr int kPictureWaitMs = 15000;

// The simulator stores an upload as the practice's server does: "a.jpg" becomes "a_<n>.jpg".
bool isStoredAs(const QString& mediaId, const QString& sentName)
{
    const QString base = sentName.section(QLatin1Char('.'), 0, -2);
    const QString extension = sentName.mid(base.size());
    return mediaId.startsWith(base + QLatin1Char('_')) && mediaId.endsWith(extension);
}

MediaWidget* shownTile(QWidget* page, const QString& name)
{
    for (MediaWidget* tile : page->findChildren<MediaWidget*>()) {
        if (isStoredAs(tile->media().id, name) && tile->isVisible()) {
            return tile;
        }
    }
    return nullptr;
}

int countNamed(const QList<MediaEntity>& pictures, const QString& name)
{
    return static_cast<int>(
        std::count_if(pictures.begin(), pictures.end(),
                      [&](const MediaEntity& m) { return isStoredAs(m.id, name); }));
}
} // namespace

class TestCameraDrop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On a failure, what the sync saw.
    void cleanup()
    {
        if (!QTest::currentTestFailed()) {
            return;
        }
        QFile log(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                      .filePath(QStringLiteral("logs/gateway.log")));
        if (!log.open(QIODevice::ReadOnly)) {
            return;
        }
        // The messages only, without the frames and stack lines around them.
        QByteArrayList messages;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("\xE2\x94\x82 ") && !line.contains(" #") && !line.contains(":")) {
                messages.append(line.mid(4));
            }
        }
        qWarning("gateway.log:\n%s", messages.join('\n').right(4000).constData());
    }

    void droppedPictureShowsUnderTheOpenPatient()
    {
        const QString simulatorProgram = testing::binDir() + QStringLiteral("/orvanta-sim");
        QVERIFY2(QFileInfo::exists(simulatorProgram), qPrintable(simulatorProgram));

        QTemporaryDir workingDir;
        QVERIFY(testing::startInFolderWithLocalGateway(workingDir.path(), kUser));

        const QString cameraFolder = workingDir.filePath(QStringLiteral("camera"));
        QProcess simulator;
        simulator.setProcessChannelMode(QProcess::SeparateChannels);
        simulator.start(simulatorProgram,
                        {QStringLiteral("--port"), QStringLiteral("32768"),
                         QStringLiteral("--gateway-port"), QStringLiteral("5001"),
                         QStringLiteral("--camera-folder"), cameraFolder, QStringLiteral("--data"),
                         workingDir.filePath(QStringLiteral("server"))});
        QVERIFY(simulator.waitForStarted(5000));
        QByteArray banner;
        QTRY_VERIFY_WITH_TIMEOUT(
            (banner += simulator.readAllStandardError()).contains("camera gateway on"),
            kStartWaitMs);
        QVERIFY2(banner.contains(cameraFolder.toUtf8()), banner.constData());

        QWidget window;
        MainApp* root = testing::startWholeApplication(window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Navigator* navigator = root->navigator();
        QTRY_COMPARE_WITH_TIMEOUT(navigator->currentPage()->objectName(),
                                  QStringLiteral("HomePage"), kStartWaitMs);

        // Open the first of the simulator's sample patients from its card.
        PatientDetailPage* page = nullptr;
        testing::openFirstPatientFromItsCard(navigator, kStartWaitMs, &page);
        QVERIFY(page);
        const QString patientId = page->patient().id;
        const auto pictures = AppScope::instance().read(mediaListNotifierProvider(), patientId);
        QTRY_VERIFY_WITH_TIMEOUT(pictures->state().hasData(), kStartWaitMs);
        const qsizetype before = pictures->state().value().size();

        // Drop pictures one after the other, as a camera takes them.
        const QList<QColor> colours{Qt::darkCyan, Qt::darkMagenta, Qt::darkYellow};
        for (int i = 0; i < colours.size(); ++i) {
            const QString name = QStringLiteral("camera-drop-%1.jpg").arg(i + 1);
            QFile dropped(QDir(cameraFolder).filePath(name));
            QVERIFY(dropped.open(QIODevice::WriteOnly));
            QVERIFY(dropped.write(testing::makeSampleJpeg(QSize(1600, 1200), colours[i], i)) > 0);
            dropped.close();
            QElapsedTimer sinceDrop;
            sinceDrop.start();

            QTRY_VERIFY_WITH_TIMEOUT(shownTile(page, name), kPictureWaitMs);
            qInfo("%s shown in the open patient's list %lld ms after the drop", qPrintable(name),
                  sinceDrop.elapsed());
            QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dropped.fileName()), kPictureWaitMs);
            QCOMPARE(countNamed(pictures->state().value(), name), 1);
        }
        QCOMPARE(pictures->state().value().size(), before + colours.size());

        // The newest picture, on the page, once its thumbnail is drawn.
        MediaWidget* newest = shownTile(page, QStringLiteral("camera-drop-3.jpg"));
        QVERIFY(newest);
        QTRY_COMPARE_WITH_TIMEOUT(newest->thumbnail()->state(), MediaThumbnailWidget::State::Loaded,
                                  kPictureWaitMs);
        QTRY_VERIFY(std::ranges::none_of(
            newest->thumbnail()->findChildren<QVariantAnimation*>(),
            [](QVariantAnimation* fade) { return fade->state() == QAbstractAnimation::Running; }));
        QVERIFY(testing::saveScreenshot(&window, QStringLiteral("camera_drop_patient_page.png")));

        simulator.terminate();
        QVERIFY(simulator.waitForFinished(5000));
    }
};

int main(int argc, char** argv)
{
    AppDelegate application(argc, argv);
    TestCameraDrop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_camera_drop_keyring_xvfb.moc"
