/*
 * Writes a folder of ten pictures, runs it through the mass import use case in reversed order, and
 * checks both the groups and the patients matched from them. initTestCase() registers the log and
 * the two plug-ins, and the test slot then builds the repositories, the grouping service and the
 * use case by hand on top of them. Paths go in, groups with an optional name hint come out, and
 * those hints are then matched against a small patient list. The recording log is shared by both
 * slots, so its count at the end covers the whole run.
 */
#include "engine/plugin_registry.h"
#include "native_plugins/lumacheck/linux/lumacheck_plugin.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"
#include "src/features/image_processing/analysis/data/datasources/mac_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"
#include "src/features/image_processing/analysis/data/repositories/image_analysis_repository_impl.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/image_processing/ocr/data/repositories/ocr_repository_impl.h"
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/patient_values.h"
#include "testing/pictures/mass_import_folder.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace orvanta;

// A camera card's worth of pictures through the real analysis and text recognition plug-ins,
// over the process's messenger.
class TestMassImportWithPlugins : public QObject {
    Q_OBJECT

private:
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    // Held here as well as in the locator, so the test can count the entries after the use case
    // has run.
    std::shared_ptr<testing::RecordingLogRepository> m_log =
        std::make_shared<testing::RecordingLogRepository>();

private Q_SLOTS:
    void initTestCase()
    {
        // A QTemporaryDir can fail to be created. A failure in initTestCase() also keeps the test
        // slot from running, so no pictures are written to a bad path.
        QVERIFY(m_dir.isValid());
        sl().registerSingleton<ILogRepository>(m_log);
        LumacheckPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("LumacheckPlugin")).get());
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
    }

    void groupsAFolderAndFindsItsPatients()
    {
        // Each section becomes one separator picture followed by its own pictures: (1 + 3) + (1 +
        // 2) + (1 + 2) = 10 paths. The middle section has no name and a dark separator.
        const QList<testing::MassImportSection> sections{
            {QStringLiteral("DUPONT Jean"), false, 3},
            {QString(), true, 2},
            {QStringLiteral("MARTIN Claire"), false, 2},
        };
        QStringList paths = testing::writeMassImportFolder(m_dir.path(), sections,
                                                           QSize(1600, 1200), 1710496800000);
        QCOMPARE(paths.size(), 10);
        // This copy keeps the written order. QStringList is implicitly shared, but the reverse
        // below detaches paths, so the expected order stays intact.
        const QStringList inTimeOrder = paths;
        // Reversed input makes the order check below meaningful: the groups can match inTimeOrder
        // only if the import sorts the pictures itself.
        std::reverse(paths.begin(), paths.end());
        // The one path that is not a picture; it must be counted as ignored and must not appear in
        // a group.
        paths.append(m_dir.filePath(QStringLiteral("notes.txt")));

        auto analyze = std::make_shared<AnalyzeImageForSplitUseCase>(
            std::make_shared<ImageAnalysisRepositoryImpl>(
                std::make_shared<FallbackImageAnalysisRouterImpl>(
                    std::make_shared<MacImageAnalysisDataSourceImpl>(),
                    PortableImageAnalysisDataSourceImpl::shared())));
        auto cleanOcr = std::make_shared<CleanOcrTextForPatientNameUseCase>(
            std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
        LoadAndGroupLocalMediaUseCase useCase(
            std::make_shared<MassImportMediaRepositoryImpl>(),
            std::make_shared<MediaGroupingServiceImpl>(analyze, cleanOcr));
        // Runs the asynchronous import to its end, so the checks below see a finished result.
        const LoadAndGroupLocalMediaResult result =
            orvanta::waitFor(useCase.executeFromFiles(paths));

        QCOMPARE(result.ignoredFilesCount, 1);
        // QCOMPARE leaves the slot on a mismatch, so the at(0) to at(2) calls below are reached
        // only with three groups present.
        QCOMPARE(result.groups.size(), 3);
        QStringList grouped;
        for (const MassMediaGroupEntity& group : result.groups) {
            // The separator stays in its group as the first entry instead of being dropped, which
            // is why the group sizes are one more than the section counts.
            QVERIFY(group.mediaList.first().isSplitTrigger);
            for (const MassMediaEntity& media : group.mediaList) {
                grouped.append(media.path);
            }
        }
        // Joining the groups end to end must give back the ten paths, which proves at once that
        // none is lost, repeated or out of order.
        QCOMPARE(grouped, inTimeOrder);
        QCOMPARE(result.groups.at(0).mediaList.size(), 4);
        QCOMPARE(result.groups.at(1).mediaList.size(), 3);
        QCOMPARE(result.groups.at(2).mediaList.size(), 3);
        // The hint comes back in lower case, although the section was written as "DUPONT Jean".
        QCOMPARE(result.groups.at(0).dominantOcrPatientNameHint,
                 std::optional<QString>(QStringLiteral("dupont jean")));
        // A dark separator is not read.
        QCOMPARE(result.groups.at(1).dominantOcrPatientNameHint, std::optional<QString>());
        QCOMPARE(result.groups.at(2).dominantOcrPatientNameHint,
                 std::optional<QString>(QStringLiteral("martin claire")));
        // The plug-in answered every analysis: nothing fell back.
        QCOMPARE(m_log->count(), 0);

        // Each right patient has a near miss beside it: Jeanne Dupont comes before Jean Dupont,
        // and Martineau shares the start of Martin. A match on a mere prefix could pick p1 or p4.
        const QList<PatientEntity> patients{
            testing::patientNamed(QStringLiteral("p1"), QStringLiteral("Jeanne"),
                                  QStringLiteral("Dupont")),
            testing::patientNamed(QStringLiteral("p2"), QStringLiteral("Jean"),
                                  QStringLiteral("Dupont")),
            testing::patientNamed(QStringLiteral("p3"), QStringLiteral("Claire"),
                                  QStringLiteral("Martin")),
            testing::patientNamed(QStringLiteral("p4"), QStringLiteral("Claire"),
                                  QStringLiteral("Martineau")),
        };
        const MatchPatientFromOcrTextUseCase match;
        // Dereferencing the hint is valid because the comparison above has already required it to
        // hold a value.
        const std::optional<PatientEntity> first =
            match.executeWithPatients(*result.groups.at(0).dominantOcrPatientNameHint, patients);
        QVERIFY(first);
        QCOMPARE(first->id, QStringLiteral("p2"));
        const std::optional<PatientEntity> third =
            match.executeWithPatients(*result.groups.at(2).dominantOcrPatientNameHint, patients);
        QVERIFY(third);
        QCOMPARE(third->id, QStringLiteral("p3"));
    }
};

QTEST_MAIN(TestMassImportWithPlugins)
#include "tst_mass_import_with_plugins.moc"
