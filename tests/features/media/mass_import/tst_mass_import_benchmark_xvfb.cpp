// Timing of the mass import page on a generated camera folder, once with the analysis the
// application registers (the brightness plug-in over the messenger, the in-app analysis as its
// fallback) and once with the in-app analysis alone (the page with ten thousand groups is timed
// by tools/bench_mass_import). Skipped unless ORVANTA_BENCHMARK is set;
// prints medians, asserts no timing. Three runs take several minutes: run the binary itself
// (QTEST_FUNCTION_TIMEOUT raised) rather than through ctest, whose limits are those of a test.
#include "engine/plugin_registry.h"
#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"
#include "platform/async/wait_for.h"
#include "platform/state/app_scope.h"
#include "platform/widgets/lazy_item_list.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/domain/repositories/i_ocr_repository.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "src/features/media/mass_import/presentation/widgets/mass_import_group_card.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_image_widget.h"
#include "src/features/media/mass_import/presentation/widgets/mass_media_widget.h"
#include "testing/pictures/mass_import_folder.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::testing;

namespace {
// No text is recognised: the timing is that of reading, analysing, grouping and showing.
class SilentOcrRepository : public IOcrRepository {
public:
    QCoro::Task<std::optional<QString>> getRawOcrText(QString) override { co_return std::nullopt; }
    // Returns one entry per path, in the order given, each without text: two paths give two
    // entries, not an empty list.
    QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList paths) override
    {
        QList<OcrResultEntity> results;
        for (const QString& path : paths) {
            results.append(OcrResultEntity{path, std::nullopt});
        }
        co_return results;
    }
};

// The page loads and regroups through this grouping.
void useGrouping(const std::shared_ptr<IMediaGroupingService>& grouping)
{
    // Both use cases receive the same grouping object, so the first load and a later regrouping go
    // through the same analysis. This has to run before a page is built, and needs the
    // QApplication to exist because the theme is applied to qApp.
    sl().registerSingleton<LoadAndGroupLocalMediaUseCase>(
        std::make_shared<LoadAndGroupLocalMediaUseCase>(
            std::make_shared<MassImportMediaRepositoryImpl>(), grouping));
    sl().registerSingleton<RegroupAnalyzedMediaUseCase>(
        std::make_shared<RegroupAnalyzedMediaUseCase>(grouping));
    AppThemeData::apply(qApp);
}

// Reads the number of runs from the environment. An unset variable or one that is not a number
// reads as 0, and 0 or less gives the fallback: "5" gives 5, "abc" gives the fallback. With a
// positive fallback there is thus at least one run.
int benchmarkRuns(int fallback)
{
    const int asked = qEnvironmentVariableIntValue("ORVANTA_BENCHMARK_RUNS");
    return asked > 0 ? asked : fallback;
}

// Sorts its own copy, so the caller's list keeps the order of the runs for the report. With an
// even count it takes the upper of the two middle values: 10, 20, 30, 40 gives index 2, so 30. An
// empty list gives 0.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}
} // namespace

class TestMassImportBenchmark : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Filled once by writeCameraFolder() and then read by both data rows, so the two analyses are
    // timed on the same files.
    QStringList m_paths;
    PluginRegistry m_registry;

private Q_SLOTS:
    // A skip in initTestCase() makes QtTest skip the test functions that follow, so no pictures
    // are written in an ordinary test run. A variable that is set but empty counts as not set.
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK to run the timing");
        }
        QVERIFY(m_dir.isValid());
        LumacheckPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("LumacheckPlugin")).get());
    }

    // Being a private slot, this is also run by QtTest as a test of its own, before the timing
    // because it is declared first. The timing function calls it again for the case where it alone
    // is selected on the command line; the early return then keeps the folder from being written
    // twice.
    void writeCameraFolder()
    {
        if (!m_paths.isEmpty()) {
            return;
        }
        QList<MassImportSection> sections;
        for (int i = 0; i < 40; ++i) {
            sections.append(MassImportSection{QString(), true, 24});
        }
        m_paths =
            writeMassImportFolder(m_dir.filePath("camera"), sections, QSize(2400, 1600),
                                  QDateTime(QDate(2024, 5, 6), QTime(8, 0)).toMSecsSinceEpoch());
        // 40 sections of 24 would be 960 pictures; the expected 1000 means 25 files per section,
        // one more than its 24. The 1000 in the report and the 40 cards expected below depend on
        // these numbers, so change them together.
        QCOMPARE(m_paths.size(), 1000);
    }

    void groupsAndScrollsAThousandPictures_data()
    {
        // The column name and type must match the QFETCH in the test function, which runs once for
        // each row.
        QTest::addColumn<bool>("registeredBackEnd");
        QTest::newRow("registered analysis (plug-in, in-app fallback)") << true;
        QTest::newRow("in-app analysis alone") << false;
    }
    void groupsAndScrollsAThousandPictures()
    {
        QFETCH(bool, registeredBackEnd);
        writeCameraFolder();
        const int runs = benchmarkRuns(3);
        LegacyImportEnvironment env(m_dir.filePath("prefs.ini"));
        std::shared_ptr<IImageAnalysisDataSource> analysis =
            PortableImageAnalysisDataSourceImpl::shared();
        if (registeredBackEnd) {
            analysis = std::make_shared<FallbackImageAnalysisRouterImpl>(
                std::make_shared<MacImageAnalysisDataSourceImpl>(),
                PortableImageAnalysisDataSourceImpl::shared());
        }
        auto grouping = std::make_shared<MediaGroupingServiceImpl>(
            std::make_shared<AnalyzeImageForSplitUseCase>(
                std::make_shared<ImageAnalysisRepositoryImpl>(analysis)),
            std::make_shared<CleanOcrTextForPatientNameUseCase>(
                std::make_shared<SilentOcrRepository>()));
        useGrouping(grouping);

        QList<double> untilGroupsMs;
        QList<double> loadMs;
        QList<double> frameMs;
        double worstFrameMs = 0;
        for (int run = 0; run < runs; ++run) {
            // The page is built on this shared scope, so it is cleared before each run to keep
            // state left there by the previous page out of the timing.
            AppScope::instance().clear();
            QWidget window;
            window.resize(1200, 800);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            window.show();
            // The window is on screen before the clock starts, so opening it is not counted, while
            // building the page is.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QElapsedTimer clock;
            clock.start();
            auto* page = new MassImportPage(m_paths, AppScope::instance(), &window);
            layout->addWidget(page);
            double readyMs = 0;
            // Notes the time of the first ready state only; the test for 0 keeps later
            // notifications from overwriting it. The wait below polls in steps and would see that
            // moment late. The lambda refers to locals of this run, so the listener is removed
            // before they go out of scope.
            const int listener = page->dataController()->addListener(
                [&readyMs, &clock](const MassImportDataState& state) {
                    if (readyMs == 0 && state.ready()) {
                        readyMs = static_cast<double>(clock.elapsed());
                    }
                });
            // Allows ten minutes for one load, which is longer than QtTest's default limit of five
            // minutes for a whole test function; hence the need to raise QTEST_FUNCTION_TIMEOUT.
            QTRY_VERIFY_WITH_TIMEOUT(page->dataController()->state().ready(), 600000);
            // Handles the events already queued, then paints at once, so the time taken next
            // includes the first drawing of the groups and not just the load.
            QCoreApplication::processEvents();
            window.repaint();
            untilGroupsMs.append(static_cast<double>(clock.elapsed()));
            loadMs.append(readyMs);
            page->dataController()->removeListener(listener);
            QCOMPARE(page->cardList()->count(), 40);

            QScrollBar* bar = page->cardList()->verticalScrollBar();
            // Scrolls in steps of 120 and reads the maximum anew each time, as it may change while
            // the list is laid out. A fixed maximum of 1200 would give 11 frames, at 0, 120 and so
            // on up to 1200.
            for (int value = 0; value <= bar->maximum(); value += 120) {
                QElapsedTimer frame;
                frame.start();
                bar->setValue(value);
                // repaint() draws before it returns, where update() would only queue the drawing.
                // The measured time is thus the scroll step plus its painting, without the event
                // handling that follows.
                window.repaint();
                const double ms = static_cast<double>(frame.nsecsElapsed()) / 1e6;
                frameMs.append(ms);
                worstFrameMs = std::max(worstFrameMs, ms);
                // Decoded tiles arrive between frames, as they do while a person scrolls.
                QCoreApplication::processEvents();
            }
            // The window is the page's parent, but a deleted widget takes itself out of its
            // parent, so the window does not delete it a second time at the end of the run.
            delete page;
        }
        const double medianGroupsMs = median(untilGroupsMs);
        // The rate is 1000 pictures times 1000 ms per second, divided by the median: 50000 ms
        // gives 20.0 pictures/s. The single runs are listed in the order they were made, which
        // shows whether the first one was slower.
        qInfo().noquote() << QStringLiteral(
                                 "%1, 1000 pictures: groups shown after %2 ms (median of %3 runs, "
                                 "%4 pictures/s; runs %5 ms; the load itself %6 ms); scrolling: "
                                 "median frame %7 ms, worst %8 ms over %9 frames")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()))
                                 .arg(medianGroupsMs)
                                 .arg(runs)
                                 .arg(1000.0 * 1000.0 / medianGroupsMs, 0, 'f', 1)
                                 .arg([&untilGroupsMs]() {
                                     QStringList all;
                                     for (double ms : untilGroupsMs) {
                                         all.append(QString::number(ms));
                                     }
                                     return all.join(QStringLiteral(", "));
                                 }())
                                 .arg(median(loadMs))
                                 .arg(median(frameMs), 0, 'f', 2)
                                 .arg(worstFrameMs, 0, 'f', 2)
                                 .arg(frameMs.size());
    }
};

QTEST_MAIN(TestMassImportBenchmark)
#include "tst_mass_import_benchmark_xvfb.moc"
