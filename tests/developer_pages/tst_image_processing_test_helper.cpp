// Switching the analysis and text-recognition back ends while the application runs.
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "platform/async/wait_for.h"
#include "src/core/di/injection_container.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/state_error.h"
#include "src/developer_pages/image_processing/image_processing_test_helper.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/windows_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/datasources/win_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/get_raw_ocr_text_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/media/mass_import/domain/services/i_media_grouping_service.h"
#include "testing/logging/recording_log_repository.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <typeinfo>

using namespace orvanta;

// Checks that a back end chosen through the helper is what later lookups in the service locator
// return, and that the use cases then work with it. The locator and the messenger are shared by
// the whole process, so init() rebuilds the start-up registrations before a test and cleanup()
// replaces the fake text channel handler. The tests change a choice through one helper, then read
// it back through another helper, through the exact type behind an interface, or by running a use
// case on a grey picture.
Q_DECLARE_METATYPE(ImageAnalysisImplementationType)
Q_DECLARE_METATYPE(OcrImplementationType)

namespace {

const QString kOcrChannel = QString::fromLatin1(MacOcrDataSourceImpl::kChannel);

// Compares the dynamic type of the registered object exactly, so a class derived from Expected
// does not count. The null test comes first because typeid on a dereferenced null pointer throws.
// Callers put the call in a second pair of parentheses, as the comma between the template
// arguments would otherwise split the macro's argument.
template <typename Expected, typename Base> bool holds()
{
    const std::shared_ptr<Base> instance = sl().get<Base>();
    return instance && typeid(*instance) == typeid(Expected);
}

} // namespace

class TestImageProcessingTestHelper : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_picture;
    // Held by the test object, so the same recorder is registered again after each reset of the
    // locator.
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();

    // The start-up registrations of the two steps.
    void registerAtStartUp()
    {
        // Clears what the previous test chose. Without it a switched back end would still be
        // registered when the next test starts.
        sl().reset();
        sl().registerSingleton<ILogRepository>(m_log);
        orvanta::waitFor(initFeatureImageProcessingOcr());
        orvanta::waitFor(initFeatureImageProcessingAnalysis());
    }

    // Looks the use case up at each call instead of keeping it, so the run uses the back end
    // registered at that moment. An exception thrown by the analysis comes out of waitFor(), which
    // the tests for failing back ends rely on.
    ImageSplitAnalysisResult analyse()
    {
        return orvanta::waitFor(sl().get<AnalyzeImageForSplitUseCase>()->execute(m_picture));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("grey.png"));
        QImage picture(200, 100, QImage::Format_RGB32);
        // One grey for all pixels gives a spread of zero, and PNG keeps it that way because it is
        // lossless. This is why the tests can expect veryUniform from the in-app analysis.
        picture.fill(qRgb(128, 128, 128));
        QVERIFY(picture.save(m_picture));
    }

    // Qt Test runs this before each data row too, so the row "windows" does not start from the
    // choice made by the row "mac".
    void init() { registerAtStartUp(); }
    void cleanup() { BinaryMessenger::instance().setMethodCallHandler(kOcrChannel, {}); }

    void theStartUpRegistrationReadsAsMacForBoth()
    {
        ImageProcessingTestHelper helper;
        QCOMPARE(helper.ocrImplementation(), OcrImplementationType::mac);
        QCOMPARE(helper.imageAnalysisImplementation(), ImageAnalysisImplementationType::mac);
        // The helper reads the router as mac as well. The value mac alone therefore does not tell
        // whether the fallback is in place; the registered type does.
        QVERIFY((holds<FallbackImageAnalysisRouterImpl, IImageAnalysisDataSource>()));
    }

    void aLookupThatFailsReadsAsTheDefaults()
    {
        // With an empty locator the helper falls back to mac for the text but to portable for the
        // analysis, unlike the start-up state, which reads as mac for both.
        sl().reset();
        ImageProcessingTestHelper helper;
        QCOMPARE(helper.ocrImplementation(), OcrImplementationType::mac);
        QCOMPARE(helper.imageAnalysisImplementation(), ImageAnalysisImplementationType::portable);
    }

    void textForms()
    {
        QCOMPARE(textForm(OcrImplementationType::mac), QStringLiteral("OcrImplementationType.mac"));
        QCOMPARE(textForm(OcrImplementationType::windows),
                 QStringLiteral("OcrImplementationType.windows"));
        QCOMPARE(textForm(ImageAnalysisImplementationType::portable),
                 QStringLiteral("ImageAnalysisImplementationType.portable"));
        QCOMPARE(textForm(ImageAnalysisImplementationType::windows),
                 QStringLiteral("ImageAnalysisImplementationType.windows"));
    }

    void anAnalysisChoiceHoldsForEveryLaterLookup_data()
    {
        // The enum can be a column type, and be read back by QFETCH, through its meta-type
        // declaration.
        QTest::addColumn<ImageAnalysisImplementationType>("choice");
        QTest::newRow("portable") << ImageAnalysisImplementationType::portable;
        QTest::newRow("mac") << ImageAnalysisImplementationType::mac;
        QTest::newRow("windows") << ImageAnalysisImplementationType::windows;
    }

    void anAnalysisChoiceHoldsForEveryLaterLookup()
    {
        QFETCH(ImageAnalysisImplementationType, choice);
        {
            // The block ends this helper's life before the next one is made, so the choice cannot
            // come from a value kept in the first object.
            ImageProcessingTestHelper helper;
            QSignalSpy changed(&helper, &ImageProcessingTestHelper::changed);
            helper.setImageAnalysisImplementation(choice);
            // This holds for the row "mac" too, where the start-up state already reads as mac:
            // setting an equal value still emits the signal once.
            QCOMPARE(changed.count(), 1);
            QCOMPARE(helper.imageAnalysisImplementation(), choice);
        }
        // A helper made later (the page opened again) reads the choice from the locator.
        ImageProcessingTestHelper reopened;
        QCOMPARE(reopened.imageAnalysisImplementation(), choice);
        QCOMPARE(reopened.ocrImplementation(), OcrImplementationType::mac);
        switch (choice) {
        case ImageAnalysisImplementationType::portable:
            // Compares pointers: the locator must hand out the shared instance itself, not another
            // object of the same class. The cast gives both sides the one type that QCOMPARE
            // needs.
            QCOMPARE(sl().get<IImageAnalysisDataSource>(),
                     std::static_pointer_cast<IImageAnalysisDataSource>(
                         PortableImageAnalysisDataSourceImpl::shared()));
            QVERIFY(analyse().veryUniform);
            break;
        case ImageAnalysisImplementationType::mac:
            // Choosing mac registers the native source itself, where the start-up state has the
            // router, although both read as mac.
            QVERIFY((holds<MacImageAnalysisDataSourceImpl, IImageAnalysisDataSource>()));
            break;
        case ImageAnalysisImplementationType::windows:
            QVERIFY((holds<WindowsImageAnalysisDataSourceImpl, IImageAnalysisDataSource>()));
            // The Windows source can be registered and looked up; the failure comes when an
            // analysis runs.
            QVERIFY_THROWS_EXCEPTION(StateError, analyse());
            break;
        }
    }

    void aTextChoiceHoldsForEveryLaterLookup_data()
    {
        QTest::addColumn<OcrImplementationType>("choice");
        QTest::newRow("mac") << OcrImplementationType::mac;
        QTest::newRow("windows") << OcrImplementationType::windows;
    }

    void aTextChoiceHoldsForEveryLaterLookup()
    {
        QFETCH(OcrImplementationType, choice);
        {
            ImageProcessingTestHelper helper;
            helper.setOcrImplementation(choice);
        }
        ImageProcessingTestHelper reopened;
        QCOMPARE(reopened.ocrImplementation(), choice);
        // The two choices are independent: switching the text back end leaves the analysis reading
        // as at start-up.
        QCOMPARE(reopened.imageAnalysisImplementation(), ImageAnalysisImplementationType::mac);
        if (choice == OcrImplementationType::windows) {
            QVERIFY((holds<WinOcrDataSourceImpl, IOcrRemoteDataSource>()));
        } else {
            QVERIFY((holds<MacOcrDataSourceImpl, IOcrRemoteDataSource>()));
        }
    }

    // Without the native plug-in, the start-up router answers with the in-app analysis; the
    // native analysis alone passes the channel's failure on.
    void theNativeAnalysisAloneHasNoFallback()
    {
        // Precondition for what follows: with a handler on this channel the native analysis could
        // answer, and neither the fallback nor the missing plug-in would be seen.
        QVERIFY(!BinaryMessenger::instance().hasHandler(
            QString::fromLatin1(MacImageAnalysisDataSourceImpl::kChannel)));
        const ImageSplitAnalysisResult answered = analyse();
        QVERIFY(answered.veryUniform);
        QVERIFY(answered.meanLuminance.has_value());

        ImageProcessingTestHelper helper;
        helper.setImageAnalysisImplementation(ImageAnalysisImplementationType::mac);
        QVERIFY_THROWS_EXCEPTION(MissingPluginException, analyse());
    }

    void choosingTheCurrentValueRebuildsEverything()
    {
        // Holding the old objects keeps them alive, so a new one cannot land on a freed address.
        // Only then does a different pointer prove that a new object was built.
        const auto analysis = sl().get<AnalyzeImageForSplitUseCase>();
        const auto source = sl().get<IImageAnalysisDataSource>();
        const auto clean = sl().get<CleanOcrTextForPatientNameUseCase>();
        const auto match = sl().get<MatchPatientFromOcrTextUseCase>();
        ImageProcessingTestHelper helper;
        // At start-up the getter returns mac for the router, so writing that value back replaces
        // the router with the native source instead of changing nothing.
        helper.setImageAnalysisImplementation(helper.imageAnalysisImplementation());
        helper.setOcrImplementation(helper.ocrImplementation());
        QVERIFY(sl().get<AnalyzeImageForSplitUseCase>() != analysis);
        QVERIFY(sl().get<IImageAnalysisDataSource>() != source);
        QVERIFY(sl().get<CleanOcrTextForPatientNameUseCase>() != clean);
        QVERIFY(sl().get<MatchPatientFromOcrTextUseCase>() != match);
        // The registrations keep their kind: one instance per lookup after the first.
        QCOMPARE(sl().get<AnalyzeImageForSplitUseCase>(), sl().get<AnalyzeImageForSplitUseCase>());
        // Replacing the analysis registrations must leave the grouping service registered.
        QVERIFY(sl().isRegistered<IMediaGroupingService>());
    }

    // The raw recognition use case is not replaced: once built it keeps its back end, while the
    // cleaning built after the switch uses the new one.
    void aRawTextUseCaseBuiltBeforeASwitchKeepsItsBackEnd()
    {
        BinaryMessenger::instance().setMethodCallHandler(
            kOcrChannel, [](const MethodCall& call, const MethodResult& result) {
                if (call.method == QStringLiteral("ocrText")) {
                    result.success(QStringLiteral("DUPONT Jean"));
                } else {
                    result.notImplemented();
                }
            });
        // Must be looked up before the switch, since the first lookup builds the use case with the
        // back end of that moment.
        const auto raw = sl().get<GetRawOcrTextUseCase>();
        QCOMPARE(
            orvanta::waitFor(sl().get<CleanOcrTextForPatientNameUseCase>()->execute(m_picture)),
            std::optional<QString>(QStringLiteral("DUPONT Jean")));

        ImageProcessingTestHelper helper;
        helper.setOcrImplementation(OcrImplementationType::windows);
        QCOMPARE(sl().get<GetRawOcrTextUseCase>(), raw);
        QCOMPARE(orvanta::waitFor(raw->execute(m_picture)),
                 std::optional<QString>(QStringLiteral("DUPONT Jean")));
        // The same picture now gives no name: the cleaning was built again on the Windows back
        // end, which does not reach the fake handler.
        QCOMPARE(
            orvanta::waitFor(sl().get<CleanOcrTextForPatientNameUseCase>()->execute(m_picture)),
            std::optional<QString>());
    }
};

// The class is declared in a .cpp file, so its moc output has to be included after it for the test
// slots to be found.
QTEST_MAIN(TestImageProcessingTestHelper)
#include "tst_image_processing_test_helper.moc"
