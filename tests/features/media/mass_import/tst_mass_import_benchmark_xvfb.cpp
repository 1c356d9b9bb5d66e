// Timing of the mass import page on a generated camera folder. Skipped unless
// ORVANTA_BENCHMARK is set; prints medians, asserts no timing.
#include "platform/async/wait_for.h"
#include "platform/state/app_scope.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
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

#include <QApplication>
#include <QElapsedTimer>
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
    QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList paths) override
    {
        QList<OcrResultEntity> results;
        for (const QString& path : paths) {
            results.append(OcrResultEntity{path, std::nullopt});
        }
        co_return results;
    }
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}
} // namespace

class TestMassImportBenchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groupsAndScrollsAThousandPictures()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK to run the timing");
        }
        const int runs = qEnvironmentVariableIntValue("ORVANTA_BENCHMARK_RUNS") > 0
                             ? qEnvironmentVariableIntValue("ORVANTA_BENCHMARK_RUNS")
                             : 3;
        QTemporaryDir dir;
        LegacyImportEnvironment env(dir.filePath("prefs.ini"));
        QList<MassImportSection> sections;
        for (int i = 0; i < 40; ++i) {
            sections.append(MassImportSection{QString(), true, 24});
        }
        const QStringList paths =
            writeMassImportFolder(dir.filePath("camera"), sections, QSize(2400, 1600),
                                  QDateTime(QDate(2024, 5, 6), QTime(8, 0)).toMSecsSinceEpoch());
        QCOMPARE(paths.size(), 1000);
        auto grouping = std::make_shared<MediaGroupingServiceImpl>(
            std::make_shared<AnalyzeImageForSplitUseCase>(
                std::make_shared<ImageAnalysisRepositoryImpl>(
                    PortableImageAnalysisDataSourceImpl::shared())),
            std::make_shared<CleanOcrTextForPatientNameUseCase>(
                std::make_shared<SilentOcrRepository>()));
        sl().registerSingleton<LoadAndGroupLocalMediaUseCase>(
            std::make_shared<LoadAndGroupLocalMediaUseCase>(
                std::make_shared<MassImportMediaRepositoryImpl>(), grouping));
        sl().registerSingleton<RegroupAnalyzedMediaUseCase>(
            std::make_shared<RegroupAnalyzedMediaUseCase>(grouping));
        AppThemeData::apply(qApp);

        QList<double> untilGroupsMs;
        QList<double> frameMs;
        double worstFrameMs = 0;
        for (int run = 0; run < runs; ++run) {
            AppScope::instance().clear();
            QWidget window;
            window.resize(1200, 800);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QElapsedTimer clock;
            clock.start();
            auto* page = new MassImportPage(paths, AppScope::instance(), &window);
            layout->addWidget(page);
            QTRY_VERIFY_WITH_TIMEOUT(page->dataController()->state().ready(), 600000);
            QCoreApplication::processEvents();
            window.repaint();
            untilGroupsMs.append(clock.elapsed());
            QCOMPARE(page->cards().size(), 40);

            auto* scroll = page->findChild<QScrollArea*>("MassImportCards");
            QScrollBar* bar = scroll->verticalScrollBar();
            for (int value = 0; value <= bar->maximum(); value += 120) {
                QElapsedTimer frame;
                frame.start();
                bar->setValue(value);
                window.repaint();
                const double ms = frame.nsecsElapsed() / 1e6;
                frameMs.append(ms);
                worstFrameMs = std::max(worstFrameMs, ms);
                // Decoded tiles arrive between frames, as they do while a person scrolls.
                QCoreApplication::processEvents();
            }
            delete page;
        }
        const double medianGroupsMs = median(untilGroupsMs);
        qInfo().noquote() << QStringLiteral(
                                 "1000 pictures: groups shown after %1 ms (median of %2 runs, %3 "
                                 "pictures/s); scrolling: median frame %4 ms, worst %5 ms over %6 "
                                 "frames")
                                 .arg(medianGroupsMs)
                                 .arg(runs)
                                 .arg(1000.0 * 1000.0 / medianGroupsMs, 0, 'f', 1)
                                 .arg(median(frameMs), 0, 'f', 2)
                                 .arg(worstFrameMs, 0, 'f', 2)
                                 .arg(frameMs.size());
    }
};

QTEST_MAIN(TestMassImportBenchmark)
#include "tst_mass_import_benchmark_xvfb.moc"
