/*
 * Tests how a picture is judged mostly dark, mostly bright or very uniform before it is split. The
 * in-app analysis runs on pictures written to a temporary directory, while a fake handler on the
 * method channel plays the native plug-in. The router tests join the two: the native source is
 * asked first, and its failure is logged and answered by the in-app analysis. The log is one
 * recording object shared by the whole run, so it is emptied before each test, and the channel
 * handler is removed after each one.
 */
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/core/utils/state_error.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/windows_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/pictures/oversized_jpeg.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <exiv2/exiv2.hpp>

#include <cmath>

using namespace orvanta;

namespace {

// Has to be the channel the native data source calls, otherwise the handlers installed here would
// never see its requests.
const QString kChannel = QStringLiteral("orvanta/image_analysis");
const ImageSplitThresholds kSplitThresholds = AnalyzeImageForSplitUseCase::kThresholds;

// Runs the in-app analysis to its end with the thresholds of the use case, so the sampling tests
// and the router tests judge pictures by the same limits.
ImageSplitAnalysisResult inApp(const QString& path)
{
    return orvanta::waitFor(
        PortableImageAnalysisDataSourceImpl::shared()->analyze(path, kSplitThresholds));
}

// One row's outcome for a single-colour picture. The ratios are missing because the test derives
// them from the counts, and the deviation because it is 0 for one colour.
struct Expected {
    bool mostlyDark = false;
    bool mostlyBright = false;
    bool veryUniform = false;
    qint64 totalSamples = 0;
    qint64 darkPixelCount = 0;
    qint64 brightPixelCount = 0;
};

// Records what the analysis is asked and answers with a fixed result.
class RecordingAnalysisDataSource : public IImageAnalysisDataSource {
public:
    // Both parameters are taken by value, so the coroutine holds its own copies and does not
    // depend on how long the caller's arguments live.
    QCoro::Task<ImageSplitAnalysisResult> analyze(QString path,
                                                  ImageSplitThresholds thresholds) override
    {
        paths.append(path);
        received.append(thresholds);
        co_return ImageSplitAnalysisResult::zero();
    }
    QStringList paths;
    QList<ImageSplitThresholds> received;
};

} // namespace

// Makes the struct usable as a test data column. The macro specialises a Qt template and must
// therefore stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Expected)

class TestImageSplitAnalysis : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Held as a shared pointer because the same object is registered in the service locator and
    // read by the router tests.
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();
    // Shared by all tests and data rows, because they write into one directory. It is raised
    // before each use, so no name comes up twice.
    int m_files = 0;

    // PNG is lossless, which the threshold rows depend on: a shift of one level would turn grey 29
    // into grey 30 and change the expected result. A failed write is only reported, since QVERIFY
    // returns without a value and cannot be used in a function that returns a string. The analysis
    // then fails the test on its result.
    QString savePng(const QImage& image)
    {
        const QString path = m_dir.filePath(QStringLiteral("picture_%1.png").arg(++m_files));
        if (!image.save(path, "PNG")) {
            qWarning() << "could not write" << path;
        }
        return path;
    }

    static QImage filled(int widthPx, int heightPx, QRgb color)
    {
        QImage image(widthPx, heightPx, QImage::Format_RGB32);
        image.fill(color);
        return image;
    }

    void serveChannel(MethodCallHandler handler)
    {
        BinaryMessenger::instance().setMethodCallHandler(kChannel, std::move(handler));
    }

private Q_SLOTS:
    // Runs once before the first test. The router receives no log through its constructor, so the
    // recording log has to be registered before a router test needs it. If the directory is not
    // valid, Qt Test skips the tests.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        sl().registerSingleton<ILogRepository>(m_log);
    }

    // The router tests compare exact entry counts, so entries from an earlier test or row must not
    // remain.
    void init() { m_log->clear(); }
    // Runs after every test and every data row, also after a failed one. The handlers capture
    // locals of the test by reference and must not stay installed once it has returned. The "no
    // plug-in" row also needs a channel without a handler.
    void cleanup() { serveChannel({}); }

    // Samples are taken every 10 pixels in both directions, starting at 0, so N is ceil(width /
    // 10) * ceil(height / 10). The run ends early once the dark or bright count exceeds its limit
    // times N, rounded up. The values in Expected are the dark, bright and uniform flags, then the
    // total, dark and bright sample counts. After an early stop the uniform flag stays false, even
    // for a single colour.
    void inAppAnalysis_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<Expected>("expected");

        // N = 100, the dark stop is 85: the 86th dark sample ends the run.
        QTest::newRow("black 100x100")
            << filled(100, 100, qRgb(0, 0, 0)) << Expected{true, false, false, 86, 86, 0};
        // The bright stop is 65.
        QTest::newRow("white 100x100")
            << filled(100, 100, qRgb(255, 255, 255)) << Expected{false, true, false, 66, 0, 66};
        // Neither dark nor bright, so nothing stops the run: all 100 samples are taken, and a
        // deviation of 0 is within the limit of 22.
        QTest::newRow("grey 128 100x100")
            << filled(100, 100, qRgb(128, 128, 128)) << Expected{false, false, true, 100, 0, 0};
        // N = 1, the dark stop is 1: no early stop, the full run decides.
        QTest::newRow("black 1x1")
            << filled(1, 1, qRgb(0, 0, 0)) << Expected{true, false, true, 1, 1, 0};
        // Columns 0, 10 and 20 of row 0 are sampled. A rest smaller than 10 pixels still yields a
        // sample, so small pictures are never left without one.
        QTest::newRow("25x5 gives N = 3")
            << filled(25, 5, qRgb(128, 128, 128)) << Expected{false, false, true, 3, 0, 0};
        // The dark limit of 30 is exclusive: a luminance of exactly 30 does not count as dark.
        QTest::newRow("grey 30 is not dark")
            << filled(100, 100, qRgb(30, 30, 30)) << Expected{false, false, true, 100, 0, 0};
        QTest::newRow("grey 29 is dark")
            << filled(100, 100, qRgb(29, 29, 29)) << Expected{true, false, false, 86, 86, 0};
        // The bright limit of 140 is exclusive as well, so brightness starts above it.
        QTest::newRow("grey 140 is not bright")
            << filled(100, 100, qRgb(140, 140, 140)) << Expected{false, false, true, 100, 0, 0};
        QTest::newRow("grey 141 is bright")
            << filled(100, 100, qRgb(141, 141, 141)) << Expected{false, true, false, 66, 0, 66};
        // (0.299 R + 0.587 G) + 0.114 B, summed in that order: exactly 30.0 here, while
        // another order of the sums gives 29.999999999999996.
        QTest::newRow("23,19,105 sums to 30.0")
            << filled(100, 100, qRgb(23, 19, 105)) << Expected{false, false, true, 100, 0, 0};
        // ... and 29.999999999999996 here, while another order gives 30.0.
        QTest::newRow("86,4,17 sums below 30")
            << filled(100, 100, qRgb(86, 4, 17)) << Expected{true, false, false, 86, 86, 0};
    }

    void inAppAnalysis()
    {
        QFETCH(QImage, picture);
        QFETCH(Expected, expected);
        const ImageSplitAnalysisResult result = inApp(savePng(picture));
        QCOMPARE(result.mostlyDark, expected.mostlyDark);
        QCOMPARE(result.mostlyBright, expected.mostlyBright);
        QCOMPARE(result.veryUniform, expected.veryUniform);
        // Compared as optionals, so an absent number fails the comparison instead of being
        // dereferenced.
        QCOMPARE(result.totalSamples, std::optional<qint64>(expected.totalSamples));
        QCOMPARE(result.darkPixelCount, std::optional<qint64>(expected.darkPixelCount));
        QCOMPARE(result.brightPixelCount, std::optional<qint64>(expected.brightPixelCount));
        // QCOMPARE compares doubles relative to their size, so against 0.0 only an exact zero
        // passes.
        QCOMPARE(*result.standardDeviation, 0.0);
        // The ratio refers to the samples actually taken, not to the planned N: a black 100x100
        // picture gives 86 / 86 = 1.0, not 86 / 100. The cast keeps the division from being done
        // in integers.
        QCOMPARE(*result.darkPixelRatio, double(expected.darkPixelCount) / expected.totalSamples);
        QCOMPARE(*result.brightPixelRatio,
                 double(expected.brightPixelCount) / expected.totalSamples);
    }

    void inAppStatisticsOfAMixedPicture()
    {
        // Left half black, right half grey 200: samples alternate in blocks of five per row.
        QImage picture = filled(100, 10, qRgb(200, 200, 200));
        // The painter is a temporary that is destroyed at the end of this statement, so painting
        // has ended before the picture is saved.
        QPainter(&picture).fillRect(0, 0, 50, 10, Qt::black);
        const ImageSplitAnalysisResult result = inApp(savePng(picture));
        QCOMPARE(*result.totalSamples, qint64(10));
        QCOMPARE(*result.darkPixelCount, qint64(5));
        QCOMPARE(*result.brightPixelCount, qint64(5));
        // Five samples of 0 and five of 200 give a mean of 1000 / 10 = 100, and each sample lies
        // 100 away from it, hence a deviation of 100 too.
        QCOMPARE(*result.meanLuminance, 100.0);
        QCOMPARE(*result.standardDeviation, 100.0);
        // Half the samples are dark and half are bright: 0.5 stays under both 0.85 and 0.65, and a
        // deviation of 100 is far above 22.
        QVERIFY(!result.mostlyDark && !result.mostlyBright && !result.veryUniform);
    }

    void inAppReadsAPhotoAboveTheDefaultAllocationLimit()
    {
        // 6000 x 6000 pixels take 144 MB decoded, above Qt's default limit of 128 MB.
        const QString path = m_dir.filePath(QStringLiteral("large.jpg"));
        QVERIFY(filled(6000, 6000, qRgb(255, 255, 255)).save(path, "JPEG", 90));
        const ImageSplitAnalysisResult result = inApp(path);
        QVERIFY(result.mostlyBright);
        // There are 600 samples per side, 360000 in all, and the bright stop is 0.65 * 360000 =
        // 234000. The next bright sample ends the run, at 234001. A picture decoded at a reduced
        // size would give a smaller count.
        QCOMPARE(*result.totalSamples, qint64(std::ceil(0.65 * 600 * 600)) + 1);
    }

    void inAppTurnsAJpegUprightBeforeSampling()
    {
        // Stored 20 x 10 with its bottom half black: the stored top row holds the samples
        // (0, 0) and (10, 0), both white. Turned upright by the orientation 6 (a quarter turn
        // clockwise) it is 10 x 20 and its samples (0, 0) and (0, 10) come from the stored
        // bottom row, both black.
        QImage stored = filled(20, 10, qRgb(255, 255, 255));
        QPainter(&stored).fillRect(0, 5, 20, 5, Qt::black);
        const QString path = m_dir.filePath(QStringLiteral("turned.jpg"));
        QVERIFY(stored.save(path, "JPEG", 100));
        // The control before the tag is set: the same file without an orientation has no dark
        // sample, so the change seen below can only come from the orientation.
        QCOMPARE(*inApp(path).darkPixelCount, qint64(0));

        auto image = Exiv2::ImageFactory::open(path.toStdString());
        // Loads the metadata already in the file first, so that writing it back adds the tag to it
        // rather than replacing it.
        image->readMetadata();
        // The cast selects the 16-bit unsigned type that Exif prescribes for this tag.
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
        const ImageSplitAnalysisResult turned = inApp(path);
        QCOMPARE(*turned.totalSamples, qint64(2));
        QCOMPARE(*turned.darkPixelCount, qint64(2));
        // With N = 2 the dark stop is ceil(1.7) = 2, which two dark samples do not exceed. The
        // full run decides, with a dark ratio of 1.0 against the limit of 0.85.
        QVERIFY(turned.mostlyDark);
    }

    void inAppGivesTheZeroAnswerForWhatItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        QTest::newRow("missing file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray() << true;
        QTest::newRow("text file") << QByteArray("DUPONT Jean\n") << true;
        // The length is given explicitly because the bytes contain a zero, at which a plain C
        // string would end.
        QTest::newRow("truncated JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << true;
        // Refused by its header, before anything is decoded.
        QTest::newRow("JPEG declaring 23000 x 23000")
            << orvanta::testing::jpegDeclaringSize(23000, 23000) << true;
    }

    void inAppGivesTheZeroAnswerForWhatItCannotRead()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        // A fresh number for every row matters most for the missing file: a path left over from
        // another row would exist.
        const QString path = m_dir.filePath(QStringLiteral("unreadable_%1.jpg").arg(++m_files));
        if (create) {
            // The file is closed, and so flushed, when this block ends, before the analysis opens
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        // An unreadable picture is an ordinary result, not an exception: a throw would escape here
        // and fail the test.
        QCOMPARE(inApp(path), ImageSplitAnalysisResult::zero());
    }

    // The three flags must be present and be real booleans. The numbers may be absent or null, but
    // one that is present must have its exact type, as no conversion between integers and doubles
    // is made.
    void readsAnswerMaps_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("readable");
        const QVariantMap full = ImageSplitAnalysisResult::zero().toMap();
        QTest::newRow("the zero answer") << QVariant(full) << true;
        QVariantMap onlyFlags{{QStringLiteral("mostlyDark"), true},
                              {QStringLiteral("mostlyBright"), false},
                              {QStringLiteral("veryUniform"), false}};
        QTest::newRow("numbers absent") << QVariant(onlyFlags) << true;
        QVariantMap nullNumber = full;
        nullNumber.insert(QStringLiteral("meanLuminance"), QVariant());
        QTest::newRow("a null number") << QVariant(nullNumber) << true;
        QVariantMap flagAsNumber = full;
        flagAsNumber.insert(QStringLiteral("mostlyDark"), 1);
        QTest::newRow("a flag that is a number") << QVariant(flagAsNumber) << false;
        QVariantMap missingFlag = full;
        missingFlag.remove(QStringLiteral("veryUniform"));
        QTest::newRow("a flag missing") << QVariant(missingFlag) << false;
        QVariantMap doubleAsInteger = full;
        doubleAsInteger.insert(QStringLiteral("meanLuminance"), QVariant::fromValue<qint64>(12));
        QTest::newRow("a double given as an integer") << QVariant(doubleAsInteger) << false;
        QVariantMap integerAsDouble = full;
        integerAsDouble.insert(QStringLiteral("totalSamples"), 3.0);
        QTest::newRow("an integer given as a double") << QVariant(integerAsDouble) << false;
        QTest::newRow("a list") << QVariant(QVariantList{true}) << false;
    }

    void readsAnswerMaps()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, readable);
        bool read = false;
        // Only a FormatException counts as a refusal. Any other exception leaves the function and
        // fails the test.
        try {
            ImageSplitAnalysisResult::fromMap(answer);
            read = true;
        } catch (const FormatException&) {
        }
        QCOMPARE(read, readable);
    }

    void nativeClientSendsThePathAndTheFiveThresholds()
    {
        QVariant received;
        QString method;
        // Captures the locals by reference, which holds because the wait below finishes before
        // they go out of scope.
        serveChannel([&](const MethodCall& call, const MethodResult& result) {
            method = call.method;
            received = call.arguments;
            // Two values differ from the zero answer, so the checks below show that the result was
            // read from this map.
            QVariantMap answer = ImageSplitAnalysisResult::zero().toMap();
            answer.insert(QStringLiteral("mostlyDark"), true);
            answer.insert(QStringLiteral("totalSamples"), QVariant::fromValue<qint64>(2028));
            result.success(answer);
        });
        // The call passes from the use case through the repository and the native source to the
        // channel, so the whole path is covered.
        AnalyzeImageForSplitUseCase useCase(std::make_shared<ImageAnalysisRepositoryImpl>(
            std::make_shared<MacImageAnalysisDataSourceImpl>()));
        const ImageSplitAnalysisResult result =
            orvanta::waitFor(useCase.execute(QStringLiteral("/photos/a b.jpg")));
        QVERIFY(result.mostlyDark);
        QCOMPARE(*result.totalSamples, qint64(2028));
        QCOMPARE(method, QStringLiteral("analyzeImage"));
        const QVariantMap arguments = received.toMap();
        QCOMPARE(arguments.value(QStringLiteral("path")),
                 QVariant(QStringLiteral("/photos/a b.jpg")));
        const QVariantMap expected{{QStringLiteral("path"), QStringLiteral("/photos/a b.jpg")},
                                   {QStringLiteral("darkThreshold"), 30.0},
                                   {QStringLiteral("brightThreshold"), 140.0},
                                   {QStringLiteral("uniformityThreshold"), 22.0},
                                   {QStringLiteral("darkRatioLimit"), 0.85},
                                   {QStringLiteral("brightRatioLimit"), 0.65}};
        // Comparing whole maps also rules out extra or missing keys.
        QCOMPARE(arguments, expected);
        // QVariant treats an integer 30 and a double 30.0 as equal, so the map comparison alone
        // would not notice a threshold sent as an integer. The type is therefore checked
        // separately.
        for (const QString& key : expected.keys()) {
            if (key != QLatin1String("path")) {
                QCOMPARE(arguments.value(key).typeId(), QMetaType::Double);
            }
        }
    }

    void nativeClientFailsOnANullAnswer()
    {
        serveChannel([](const MethodCall&, const MethodResult& result) { result.success(); });
        MacImageAnalysisDataSourceImpl native;
        try {
            // The exception raised inside the task comes out of the wait, so the line after it is
            // reached only if nothing was thrown.
            orvanta::waitFor(native.analyze(QStringLiteral("/x.jpg"), kSplitThresholds));
            QFAIL("a null answer must fail");
        } catch (const StateError& e) {
            QCOMPARE(e.message(), QStringLiteral("analyzeImage returned null"));
        }
    }

    // Each row is a different way for the native side to fail, and all must end alike: one logged
    // error and the in-app result.
    void routerFallsBackAndLogs_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("channel error") << QStringLiteral("error");
        QTest::newRow("no plug-in") << QStringLiteral("missing");
        QTest::newRow("not implemented") << QStringLiteral("notImplemented");
        QTest::newRow("null answer") << QStringLiteral("null");
        QTest::newRow("not a map") << QStringLiteral("text");
        QTest::newRow("a value of a wrong type") << QStringLiteral("wrongType");
    }

    void routerFallsBackAndLogs()
    {
        QFETCH(QString, answer);
        int calls = 0;
        // Without a handler the call cannot be answered at all, and the counter stays at 0.
        if (answer != QLatin1String("missing")) {
            serveChannel([&calls, answer](const MethodCall&, const MethodResult& result) {
                ++calls;
                if (answer == QLatin1String("error")) {
                    result.error(QStringLiteral("INVALID_ARGUMENTS"),
                                 QStringLiteral("Invalid arguments"));
                } else if (answer == QLatin1String("notImplemented")) {
                    result.notImplemented();
                } else if (answer == QLatin1String("null")) {
                    result.success();
                } else if (answer == QLatin1String("text")) {
                    result.success(QStringLiteral("dark"));
                } else {
                    // A complete map with one flag turned into text, so the failure arises while
                    // the answer is read, not on the channel.
                    QVariantMap map = ImageSplitAnalysisResult::zero().toMap();
                    map.insert(QStringLiteral("mostlyDark"), QStringLiteral("yes"));
                    result.success(map);
                }
            });
        }
        // Black makes the source of the result visible: the in-app analysis stops at 86 samples
        // and calls it dark, unlike the zero answer.
        const QString path = savePng(filled(100, 100, qRgb(0, 0, 0)));
        FallbackImageAnalysisRouterImpl router(std::make_shared<MacImageAnalysisDataSourceImpl>(),
                                               PortableImageAnalysisDataSourceImpl::shared());
        const ImageSplitAnalysisResult result =
            orvanta::waitFor(router.analyze(path, kSplitThresholds));

        QCOMPARE(result, inApp(path));
        QCOMPARE(*result.totalSamples, qint64(86));
        // The plug-in is asked once and not tried again after a failure.
        QCOMPARE(calls, answer == QLatin1String("missing") ? 0 : 1);
        // Also protects the next line, since a failed comparison returns before first() is called
        // on an empty list.
        QCOMPARE(m_log->count(), 1);
        const auto& entry = m_log->entries().first();
        QCOMPARE(entry.level, testing::RecordingLogRepository::Level::Error);
        QCOMPARE(entry.message,
                 QStringLiteral("FallbackImageAnalysisRouterImpl: failed to analyze image ") +
                     path);
        QVERIFY(entry.error);
        QVERIFY(!entry.stackTrace.isEmpty());
    }

    // An answer of all zeros is still a valid answer: the router falls back on failures, not on
    // the content of a result.
    void routerTakesTheZeroAnswerAsASuccess()
    {
        int calls = 0;
        serveChannel([&calls](const MethodCall&, const MethodResult& result) {
            ++calls;
            result.success(ImageSplitAnalysisResult::zero().toMap());
        });
        // A black picture the in-app analysis would call dark: the plug-in's answer stands.
        const QString path = savePng(filled(100, 100, qRgb(0, 0, 0)));
        FallbackImageAnalysisRouterImpl router(std::make_shared<MacImageAnalysisDataSourceImpl>(),
                                               PortableImageAnalysisDataSourceImpl::shared());
        QCOMPARE(orvanta::waitFor(router.analyze(path, kSplitThresholds)),
                 ImageSplitAnalysisResult::zero());
        QCOMPARE(calls, 1);
        QCOMPARE(m_log->count(), 0);
    }

    // The same failing source stands on both sides. The failure of the first is logged and leads
    // to the second, whose failure reaches the caller without a log entry of its own, hence a
    // count of 1.
    void routerPassesTheInAppFailureOn()
    {
        FallbackImageAnalysisRouterImpl router(
            std::make_shared<WindowsImageAnalysisDataSourceImpl>(),
            std::make_shared<WindowsImageAnalysisDataSourceImpl>());
        QVERIFY_THROWS_EXCEPTION(StateError, orvanta::waitFor(router.analyze(
                                                 QStringLiteral("/x.jpg"), kSplitThresholds)));
        QCOMPARE(m_log->count(), 1);
    }

    void windowsBackEndAlwaysFails()
    {
        WindowsImageAnalysisDataSourceImpl windows;
        try {
            orvanta::waitFor(windows.analyze(QStringLiteral("/x.jpg"), kSplitThresholds));
            QFAIL("must fail");
        } catch (const StateError& e) {
            // what() carries the prefix "Bad state: ", whereas message(), checked for the null
            // answer, returns the bare text.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("Bad state: WindowsImageAnalysisDataSourceImpl used on "
                                    "non-Windows platform"));
        }
    }

    void useCaseSendsTheSplitThresholds()
    {
        auto source = std::make_shared<RecordingAnalysisDataSource>();
        AnalyzeImageForSplitUseCase useCase(std::make_shared<ImageAnalysisRepositoryImpl>(source));
        orvanta::waitFor(useCase.execute(QStringLiteral("/a.jpg")));
        QCOMPARE(source->paths, QStringList{QStringLiteral("/a.jpg")});
        QCOMPARE(source->received.size(), 1);
        const ImageSplitThresholds& sent = source->received.first();
        // Written as literals rather than taken from the use case, so that a change to its
        // constants shows up here.
        QCOMPARE(sent.darkThreshold, 30.0);
        QCOMPARE(sent.brightThreshold, 140.0);
        QCOMPARE(sent.uniformityThreshold, 22.0);
        QCOMPARE(sent.darkRatioLimit, 0.85);
        QCOMPARE(sent.brightRatioLimit, 0.65);
    }
};

// Supplies main(), which creates the application object and runs the private slots as tests. As
// the class with Q_OBJECT is defined in a source file, its moc output has to be included after it.
QTEST_MAIN(TestImageSplitAnalysis)
#include "tst_image_split_analysis.moc"
