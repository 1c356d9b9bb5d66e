/*
 * Checks how the window of another application is captured, cropped, read by OCR and matched to a
 * patient. Scripted repositories play the capture side and the OCR, and the real use cases and
 * crop service run between them: permission, settings, capture, crop, a picture file for the OCR,
 * then the match. init makes fresh scripted repositories before each test row, and a test sets
 * their public fields before it runs a use case. Two tests use the real capture repository
 * instead, on a preference file and on a scripted channel.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"
#include "platform/storage/preference_store.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/image_processing/external_source_capture/data/datasources/mac_external_source_capture_data_source_impl.h"
#include "src/features/image_processing/external_source_capture/data/repositories/external_source_capture_repository_impl.h"
#include "src/features/image_processing/external_source_capture/data/services/source_capture_service_impl.h"
#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/patient_values.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;

namespace {

const QString kChannel = QStringLiteral("orvanta/external_source_capture");
const TargetAppEntity kTarget{QStringLiteral("Dossier Patient"), QStringLiteral("dossier-patient")};
// Areas are fractions of the picture, given as left, top, width and height, so this one covers any
// picture size.
const CaptureAreaEntity kWholeArea{0.0, 0.0, 1.0, 1.0};

// Every pixel tells where it is: red and green hold the low bytes of x and y, blue their
// high bits.
QImage positionPicture(int widthPx, int heightPx)
{
    // A format of 32 bits per pixel, so a row can be written as QRgb values.
    QImage image(widthPx, heightPx, QImage::Format_RGB32);
    for (int y = 0; y < heightPx; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < widthPx; ++x) {
            // For x = 1199 and y = 799, red is 1199 - 1024 = 175, green is 799 - 768 = 31, and
            // blue is (4 << 4) | 3 = 67. Blue has four bits for each coordinate, so positions are
            // unique only up to 4095 in either direction.
            row[x] = qRgb(x & 0xff, y & 0xff, ((x >> 8) << 4) | (y >> 8));
        }
    }
    return image;
}

// Undoes positionPicture: blue 67 gives 4 and 3, so x is 4 * 256 + 175 = 1199 and y is 3 * 256 +
// 31 = 799. This needs exact colours, so it works after PNG but not after a lossy format such as
// JPEG.
QPoint positionOf(QRgb pixel)
{
    return QPoint(((qBlue(pixel) >> 4) << 8) | qRed(pixel),
                  ((qBlue(pixel) & 0xf) << 8) | qGreen(pixel));
}

// The format name picks the encoder. The buffer writes straight into `bytes` and has to be open
// before the image is saved.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A capture side scripted by the test.
class ScriptedCaptureRepository : public IExternalSourceCaptureRepository {
public:
    QCoro::Task<QList<RunningAppEntity>> listRunningApps() override
    {
        // A copy: returning a member as it is would move it out.
        co_return QList<RunningAppEntity>(running);
    }
    QCoro::Task<bool> hasScreenCapturePermission() override
    {
        ++permissionChecks;
        co_return permitted;
    }
    QCoro::Task<> openScreenCaptureSettings() override { co_return; }
    QCoro::Task<> activateApp() override { co_return; }
    QCoro::Task<std::optional<QByteArray>> captureWindowPng(TargetAppEntity) override
    {
        // Counted before the scripted failure, so an attempt that throws counts as a capture too.
        ++captures;
        // An empty captureError means success; any other text becomes the code of the exception.
        // Thrown inside a coroutine, it reaches the caller when the task is awaited.
        if (!captureError.isEmpty()) {
            throw PlatformException(captureError, QStringLiteral("window gone"));
        }
        co_return std::optional<QByteArray>(window);
    }
    QCoro::Task<std::optional<TargetAppEntity>> loadTargetApp() override
    {
        // Shared with loadCaptureArea, so a single check for 0 shows that neither setting was
        // read.
        ++settingsReads;
        co_return std::optional<TargetAppEntity>(target);
    }
    QCoro::Task<> saveTargetApp(TargetAppEntity) override { co_return; }
    QCoro::Task<std::optional<CaptureAreaEntity>> loadCaptureArea() override
    {
        ++settingsReads;
        co_return std::optional<CaptureAreaEntity>(area);
    }
    QCoro::Task<> saveCaptureArea(CaptureAreaEntity) override { co_return; }
    QCoro::Task<std::optional<QString>> loadLastPreviewPngPath() override
    {
        co_return std::nullopt;
    }
    QCoro::Task<> saveLastPreviewPngPath(QString) override { co_return; }

    bool permitted = true;
    // The defaults describe a run that can succeed: permission given, target running, both
    // settings stored. A test changes only the one thing it is about.
    QList<RunningAppEntity> running{{kTarget.displayName, kTarget.id}};
    std::optional<TargetAppEntity> target = kTarget;
    std::optional<CaptureAreaEntity> area = kWholeArea;
    // Empty means that the capture gave no picture. init fills it with a PNG.
    std::optional<QByteArray> window;
    QString captureError;
    int permissionChecks = 0;
    int settingsReads = 0;
    int captures = 0;
};

// Answers with a scripted text and notes which picture files it was given. Whether a file was
// there has to be noted during the call, because the matcher removes it afterwards.
class ScriptedOcrRepository : public IOcrRepository {
public:
    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override
    {
        readPaths.append(path);
        existedWhenRead = QFileInfo::exists(path);
        co_return std::optional<QString>(text);
    }
    QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList) override
    {
        co_return QList<OcrResultEntity>();
    }
    std::optional<QString> text;
    QStringList readPaths;
    bool existedWhenRead = false;
};

} // namespace

// Needed for the area column of cropsToTheArea_data, and valid only at global scope.
Q_DECLARE_METATYPE(CaptureAreaEntity)

class TestSourceCapture : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the fixture is destroyed. The tests share it, so each uses
    // its own file or folder name inside.
    QTemporaryDir m_dir;
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();
    // Use cases share this object, so a field changed later is seen by one that is already built.
    // init puts a new object here, and a use case built before that keeps the old one.
    std::shared_ptr<ScriptedCaptureRepository> m_capture;
    std::shared_ptr<ScriptedOcrRepository> m_ocr;

    // The ratio is handed over as a function. It scales the smallest window size that is accepted,
    // see captureChecksTheTargetAndTheSize_data.
    CaptureAndCropUseCase captureAndCrop(double ratio = 1.0)
    {
        return CaptureAndCropUseCase(m_capture, std::make_shared<SourceCaptureServiceImpl>(),
                                     [ratio]() { return ratio; });
    }

    // Wires the whole chain with the scripted repositories at both ends. The ratio is fixed at
    // 1.0, so a window needs 500 x 500 pixels. The last argument is the folder for the crop, which
    // the test does not create itself.
    MatchPatientFromCaptureOcrUseCase matcher()
    {
        return MatchPatientFromCaptureOcrUseCase(
            std::make_shared<HasScreenCapturePermissionUseCase>(m_capture),
            std::make_shared<LoadTargetAppUseCase>(m_capture),
            std::make_shared<LoadCaptureAreaUseCase>(m_capture),
            std::make_shared<CaptureAndCropUseCase>(
                m_capture, std::make_shared<SourceCaptureServiceImpl>(), []() { return 1.0; }),
            std::make_shared<GetRawOcrTextUseCase>(m_ocr),
            std::make_shared<MatchPatientFromOcrTextUseCase>(),
            m_dir.filePath(QStringLiteral("capture")));
    }

    // Runs the matcher and answers the message of the CaptureOcrException it threw, or "".
    QString captureFailure(const QList<PatientEntity>& patients = {})
    {
        MatchPatientFromCaptureOcrUseCase useCase = matcher();
        try {
            // Exceptions of other types are not caught here and fail the running test.
            orvanta::waitFor(useCase.execute(patients));
        } catch (const CaptureOcrException& e) {
            // Both forms of the message must agree. If they differ, the fixed text returned equals
            // none of the expected messages, so the comparison in the test fails.
            QString text = QString::fromUtf8(e.what());
            return text == e.message() ? text : QStringLiteral("text form differs");
        }
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If this fails, QTest runs none of the tests, which all count on the folder.
        QVERIFY(m_dir.isValid());
        sl().registerSingleton<ILogRepository>(m_log);
    }

    // Also called by hand within failsWithMessagesTheUserCanActOn to return to the defaults
    // between two cases.
    void init()
    {
        m_log->clear();
        m_capture = std::make_shared<ScriptedCaptureRepository>();
        // Large enough to pass the size check at ratio 1.
        m_capture->window = encoded(positionPicture(1200, 800), "PNG");
        m_ocr = std::make_shared<ScriptedOcrRepository>();
    }

    // The handler in speaksTheCaptureChannel refers to a local list of that test, so it must not
    // stay installed once the test has ended.
    void cleanup() { BinaryMessenger::instance().setMethodCallHandler(kChannel, {}); }

    void cropsToTheArea_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<CaptureAreaEntity>("area");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("whole picture")
            << QSize(1200, 800) << CaptureAreaEntity{0, 0, 1, 1} << QRect(0, 0, 1200, 800);
        // 1 * 1200 = 1200 lies one past the last column, so the edge is moved back to 1199, and
        // the same goes for 799. Only one pixel is left in each direction.
        QTest::newRow("past the corner: last pixel")
            << QSize(1200, 800) << CaptureAreaEntity{1, 1, 0.2, 0.2} << QRect(1199, 799, 1, 1);
        // The width 0 is raised to one pixel, while the height is 0.25 * 800 = 200 as asked.
        QTest::newRow("no width: one pixel")
            << QSize(1200, 800) << CaptureAreaEntity{0.5, 0.5, 0, 0.25} << QRect(600, 400, 1, 200);
        // 0.9 * 1000 = 900, and a width of 500 would reach 1400, so only the 100 columns up to the
        // edge remain.
        QTest::newRow("cut at the right edge")
            << QSize(1000, 800) << CaptureAreaEntity{0.9, 0, 0.5, 1} << QRect(900, 0, 100, 800);
        // 0.25 * 1002 = 250.5 must become 251. Rounding halves to the even number would give 250.
        QTest::newRow("halves round away from zero")
            << QSize(1002, 800) << CaptureAreaEntity{0.25, 0, 0.5, 0.5} << QRect(251, 0, 501, 400);
        // The left edge of -600 moves to 0, but the width stays 0.25 * 1200 = 300. It is not
        // shortened by the part that lay outside.
        QTest::newRow("negative edges clamp to the picture")
            << QSize(1200, 800) << CaptureAreaEntity{-0.5, -0.1, 0.25, 0.25}
            << QRect(0, 0, 300, 200);
        QTest::newRow("a middle block") << QSize(1200, 800) << CaptureAreaEntity{0.1, 0.2, 0.3, 0.4}
                                        << QRect(120, 160, 360, 320);
    }

    void cropsToTheArea()
    {
        QFETCH(QSize, picture);
        QFETCH(CaptureAreaEntity, area);
        QFETCH(QRect, expected);
        const std::optional<QByteArray> cropped = SourceCaptureServiceImpl().cropToSpecificArea(
            encoded(positionPicture(picture.width(), picture.height()), "PNG"), area);
        // Must come before the dereference below, as a refused picture gives an empty optional.
        QVERIFY(cropped);
        QImage block;
        QVERIFY(block.loadFromData(*cropped, "PNG"));
        QCOMPARE(block.size(), expected.size());
        // The first pixel tells where the block was cut from, so an offset error shows even when
        // the size is right.
        QCOMPARE(positionOf(block.pixel(0, 0)), expected.topLeft());
        // QRect::bottomRight is the last pixel inside the rectangle, so it pairs with width - 1
        // and height - 1. For a block of one pixel both checks read the same pixel.
        QCOMPARE(positionOf(block.pixel(block.width() - 1, block.height() - 1)),
                 expected.bottomRight());
    }

    // A sound JPEG is refused just like bytes that are no picture, and both give an empty optional
    // instead of an exception.
    void cropsOnlyPngPictures()
    {
        SourceCaptureServiceImpl service;
        QCOMPARE(service.cropToSpecificArea(encoded(positionPicture(600, 600), "JPEG"), kWholeArea),
                 std::optional<QByteArray>());
        QCOMPARE(service.cropToSpecificArea(QByteArray("not a picture"), kWholeArea),
                 std::optional<QByteArray>());
    }

    // The limit is 500 times the ratio on each side: 500 at 1, 1000 at 2 and 750 at 1.5. One side
    // below it is enough, so 499 x 900 and 2000 x 749 are both too small.
    void captureChecksTheTargetAndTheSize_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("500 at ratio 1") << 1.0 << QSize(500, 500) << QStringLiteral("crop");
        QTest::newRow("499 wide at ratio 1") << 1.0 << QSize(499, 900) << QStringLiteral("small");
        QTest::newRow("1000 at ratio 2") << 2.0 << QSize(1000, 1000) << QStringLiteral("crop");
        QTest::newRow("999 wide at ratio 2") << 2.0 << QSize(999, 2000) << QStringLiteral("small");
        QTest::newRow("749 high at ratio 1.5")
            << 1.5 << QSize(2000, 749) << QStringLiteral("small");
    }

    void captureChecksTheTargetAndTheSize()
    {
        QFETCH(double, ratio);
        QFETCH(QSize, window);
        QFETCH(QString, outcome);
        m_capture->window = encoded(positionPicture(window.width(), window.height()), "PNG");
        CaptureAndCropUseCase useCase = captureAndCrop(ratio);
        QString seen;
        try {
            const std::optional<QByteArray> crop =
                orvanta::waitFor(useCase.execute(kTarget, kWholeArea));
            // No row expects "none", so a crop that silently gives nothing fails the test.
            seen = crop ? QStringLiteral("crop") : QStringLiteral("none");
        } catch (const CaptureImageTooSmallException& e) {
            // The message speaks of 500 x 500 at each ratio, although the limit in pixels is
            // higher at 1.5 and 2.
            QCOMPARE(e.message(),
                     QStringLiteral("La fenêtre de « Dossier Patient » est trop petite : "
                                    "agrandissez-la à 500 x 500 au moins et réessayez."));
            seen = QStringLiteral("small");
        }
        QCOMPARE(seen, outcome);
    }

    void captureRefusesATargetThatDoesNotRun()
    {
        // Same display name, other id: not the target.
        m_capture->running = {{kTarget.displayName, QStringLiteral("other")}};
        CaptureAndCropUseCase useCase = captureAndCrop();
        try {
            orvanta::waitFor(useCase.execute(kTarget, kWholeArea));
            // Reached only when nothing was thrown. The repository is still willing to capture, so
            // the refusal has to come from the use case.
            QFAIL("must be refused");
        } catch (const TargetAppNotRunningException& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("L'application \"Dossier Patient\" n'est pas lancée."));
        }
        // The check of the running applications comes before the capture, so no picture of a wrong
        // window is taken.
        QCOMPARE(m_capture->captures, 0);
    }

    void captureOfAnotherFormatGivesNothing()
    {
        // 800 x 800 passes the size limit, so the format is what makes the result empty.
        m_capture->window = encoded(positionPicture(800, 800), "JPEG");
        CaptureAndCropUseCase useCase = captureAndCrop();
        QCOMPARE(orvanta::waitFor(useCase.execute(kTarget, kWholeArea)),
                 std::optional<QByteArray>());
        // The use case shares m_capture, so the same object now meets a capture without a picture.
        // That too is an empty result at this level; the matcher turns it into a message.
        m_capture->window.reset();
        QCOMPARE(orvanta::waitFor(useCase.execute(kTarget, kWholeArea)),
                 std::optional<QByteArray>());
    }

    void storesTheSettings()
    {
        auto store = PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.ini")));
        ExternalSourceCaptureRepositoryImpl repository(
            std::make_shared<MacExternalSourceCaptureDataSourceImpl>(), store);
        // The file does not exist yet, and missing settings read as empty, not as a failure.
        QCOMPARE(orvanta::waitFor(repository.loadTargetApp()), std::optional<TargetAppEntity>());
        QCOMPARE(orvanta::waitFor(repository.loadCaptureArea()),
                 std::optional<CaptureAreaEntity>());

        orvanta::waitFor(repository.saveTargetApp(kTarget));
        // Four different numbers, so that two swapped fields would show up.
        orvanta::waitFor(repository.saveCaptureArea(CaptureAreaEntity{0.1, 0.25, 0.5, 0.125}));
        orvanta::waitFor(repository.saveLastPreviewPngPath(QStringLiteral("/p/preview.png")));
        // A second store on the same path shows that the values reached the file and are not
        // merely held by the first store.
        auto reopened = PreferenceStore::open(m_dir.filePath(QStringLiteral("preferences.ini")));
        ExternalSourceCaptureRepositoryImpl again(
            std::make_shared<MacExternalSourceCaptureDataSourceImpl>(), reopened);
        QCOMPARE(orvanta::waitFor(again.loadTargetApp()), std::optional<TargetAppEntity>(kTarget));
        QCOMPARE(orvanta::waitFor(again.loadCaptureArea()),
                 std::optional<CaptureAreaEntity>(CaptureAreaEntity{0.1, 0.25, 0.5, 0.125}));
        QCOMPARE(orvanta::waitFor(again.loadLastPreviewPngPath()),
                 std::optional<QString>(QStringLiteral("/p/preview.png")));
        // Pins the stored text itself: the key, the order of the fields, and short decimals such
        // as 0.1 without rounding digits. Changing any of these affects settings that are already
        // saved.
        QCOMPARE(*reopened->getString(QStringLiteral("source_capture.captureArea")),
                 QStringLiteral("{\"x\":0.1,\"y\":0.25,\"w\":0.5,\"h\":0.125}"));

        // Integers read as doubles; a text that is no JSON object fails.
        orvanta::waitFor(reopened->setString(QStringLiteral("source_capture.captureArea"),
                                             QStringLiteral("{\"x\":0,\"y\":0,\"w\":1,\"h\":1}")));
        QCOMPARE(orvanta::waitFor(again.loadCaptureArea()),
                 std::optional<CaptureAreaEntity>(kWholeArea));
        // Valid JSON, but without the id. A half-filled target must fail instead of being loaded
        // with an empty id.
        orvanta::waitFor(reopened->setString(QStringLiteral("source_capture.targetApp"),
                                             QStringLiteral("{\"displayName\":\"A\"}")));
        QVERIFY_THROWS_EXCEPTION(FormatException, orvanta::waitFor(again.loadTargetApp()));
        // An array that is never closed, so parsing itself fails, and the outcome is the same
        // exception.
        orvanta::waitFor(
            reopened->setString(QStringLiteral("source_capture.targetApp"), QStringLiteral("[1")));
        QVERIFY_THROWS_EXCEPTION(FormatException, orvanta::waitFor(again.loadTargetApp()));
    }

    void speaksTheCaptureChannel()
    {
        // The handler refers to this list, so it must be declared before the handler is installed.
        QList<MethodCall> calls;
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [&calls](const MethodCall& call, const MethodResult& result) {
                calls.append(call);
                if (call.method == QLatin1String("listRunningApps")) {
                    // The second application has no display name. It must stay in the list with an
                    // empty name, as its id is enough to tell it apart.
                    result.success(QVariantList{
                        QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Orvanta")},
                                    {QStringLiteral("id"), QStringLiteral("orvanta")}},
                        QVariantMap{{QStringLiteral("id"), QStringLiteral("untitled")}}});
                } else if (call.method == QLatin1String("captureWindowPng")) {
                    result.success(QByteArray("png"));
                } else {
                    // Success without a value. hasScreenCapturePermission is answered this way too
                    // and must read it as false, so a missing answer never counts as permission.
                    result.success();
                }
            });
        ExternalSourceCaptureRepositoryImpl repository(
            std::make_shared<MacExternalSourceCaptureDataSourceImpl>(),
            PreferenceStore::open(m_dir.filePath(QStringLiteral("channel.ini"))));
        const QList<RunningAppEntity> apps = orvanta::waitFor(repository.listRunningApps());
        QCOMPARE(apps.size(), 2);
        QCOMPARE(apps.at(0).displayName, QStringLiteral("Orvanta"));
        QCOMPARE(apps.at(1).displayName, QString());
        QCOMPARE(apps.at(1).id, QStringLiteral("untitled"));
        QCOMPARE(orvanta::waitFor(repository.captureWindowPng(kTarget)),
                 std::optional<QByteArray>(QByteArray("png")));
        // The channel gets the bare id, neither a map nor the display name.
        QCOMPARE(calls.last().arguments, QVariant(kTarget.id));
        QCOMPARE(orvanta::waitFor(repository.hasScreenCapturePermission()), false);
        orvanta::waitFor(repository.activateApp());
        QCOMPARE(calls.last().method, QStringLiteral("activateApp"));
    }

    void matchesThePatientShownInTheWindow()
    {
        m_ocr->text = QStringLiteral("  DUPONT Jean\n");
        // Jeanne comes first on purpose: a match by substring would pick her for "Jean".
        const QList<PatientEntity> patients{
            testing::patientNamed(QStringLiteral("jeanne"), QStringLiteral("Jeanne"),
                                  QStringLiteral("Dupont")),
            testing::patientNamed(QStringLiteral("jean"), QStringLiteral("Jean"),
                                  QStringLiteral("Dupont"))};
        MatchPatientFromCaptureOcrUseCase useCase = matcher();
        const MatchPatientFromCaptureOcrResult result = orvanta::waitFor(useCase.execute(patients));
        QVERIFY(result.patient);
        QCOMPARE(result.patient->id, QStringLiteral("jean"));
        // The hint is trimmed but keeps the capitals of the text.
        QCOMPARE(result.hint, QStringLiteral("DUPONT Jean"));
        // The crop was written into a folder of this user's alone and removed once read.
        QCOMPARE(m_ocr->readPaths.size(), 1);
        // Noted by the scripted OCR during its read. Together with the next check it pins the
        // order: write, read, remove.
        QVERIFY(m_ocr->existedWhenRead);
        QVERIFY(!QFileInfo::exists(m_ocr->readPaths.first()));
        const QFileInfo folder(QFileInfo(m_ocr->readPaths.first()).absolutePath());
        // The permission bits of everybody but the owner, the last six of a Unix mode. A folder
        // with mode 0700 passes the check below.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(folder.permissions() & others, QFileDevice::Permissions());
        // Shows that the folder is really there: one that did not exist would have no permissions
        // at all and would pass the check above.
        QVERIFY(folder.permissions().testFlag(QFileDevice::WriteOwner));
        QCOMPARE(m_log->count(), 0);
    }

    // An unknown name is a normal result, not an exception. The hint goes through cleanHint's
    // rules: "Mme" and "(2)" are dropped and the two blanks become one.
    void anUnknownNameGivesItsCleanedHint()
    {
        m_ocr->text = QStringLiteral("Mme Durand  Paule (2)");
        MatchPatientFromCaptureOcrUseCase useCase = matcher();
        const MatchPatientFromCaptureOcrResult result =
            orvanta::waitFor(useCase.execute({testing::patientNamed(
                QStringLiteral("jean"), QStringLiteral("Jean"), QStringLiteral("Dupont"))}));
        QVERIFY(!result.patient);
        QCOMPARE(result.hint, QStringLiteral("Durand Paule"));
    }

    // Each block starts from the defaults through init and breaks one step of the chain. init also
    // makes a new m_capture, so the counters read afterwards belong to that block alone.
    void failsWithMessagesTheUserCanActOn()
    {
        m_capture->permitted = false;
        QCOMPARE(captureFailure(), QStringLiteral("Permission de capture d'écran manquante."));
        // Permission comes first: without it neither the settings are read nor the window
        // captured.
        QCOMPARE(m_capture->settingsReads, 0);
        QCOMPARE(m_capture->captures, 0);

        init();
        // One missing setting is enough, as the target is still stored here.
        m_capture->area.reset();
        QCOMPARE(captureFailure(),
                 QStringLiteral("Application cible ou zone de capture non configurée."));
        QCOMPARE(m_capture->captures, 0);

        init();
        m_capture->window.reset();
        QCOMPARE(captureFailure(), QStringLiteral("Échec de la capture d'écran."));

        init();
        // White space alone counts as no text, so the matching step is not reached.
        m_ocr->text = QStringLiteral(" \n \n");
        QCOMPARE(captureFailure(), QStringLiteral("Aucun texte détecté par l'OCR."));
        // The use case's own failures are not logged.
        QCOMPARE(m_log->count(), 0);

        init();
        // The capture step refuses with its own exception type. captureFailure catches only
        // CaptureOcrException, so the matcher has to pass the refusal on as one, with the same
        // message, and log it once.
        m_capture->running.clear();
        QCOMPARE(captureFailure(),
                 QStringLiteral("L'application \"Dossier Patient\" n'est pas lancée."));
        QCOMPARE(m_log->messages(), QStringList{QStringLiteral("OCR target app not running")});
    }

    void logsAndPassesOnOtherFailures()
    {
        // The code that the scripted repository throws from captureWindowPng.
        m_capture->captureError = QStringLiteral("WINDOW_NOT_FOUND");
        MatchPatientFromCaptureOcrUseCase useCase = matcher();
        try {
            orvanta::waitFor(useCase.execute({}));
            QFAIL("must fail");
        } catch (const PlatformException& e) {
            QCOMPARE(e.code(), QStringLiteral("WINDOW_NOT_FOUND"));
        }
        // Exactly one entry, which carries the code but not the "window gone" text of the
        // exception.
        QCOMPARE(m_log->messages(), QStringList{QStringLiteral(
                                        "OCR capture PlatformException code=WINDOW_NOT_FOUND")});
        QCOMPARE(m_log->entries().first().level, testing::RecordingLogRepository::Level::Error);
        // The error object is attached to the entry, so details left out of the message are not
        // lost.
        QVERIFY(m_log->entries().first().error);
    }
};

// As Q_OBJECT is used in a .cpp, the generated .moc has to be included after the class.
QTEST_MAIN(TestSourceCapture)
#include "tst_source_capture.moc"
