// Times the grouping of a folder of generated 24-megapixel JPEG files, analysis and text
// recognition included, against its floor: a plain reduced-size decode (libjpeg-turbo at an
// eighth) of the same files on all cores, measured in the same run.
//
//   bench_mass_import [grouping] [pictures=300] [runs=5] [folder] [size=6000x4000]
//   bench_mass_import page [groups=10000] [runs=5]
//
// Without a folder (or with "-") the pictures are written into a temporary one (and removed at
// the end); a folder that already holds enough IMG_*.jpg files (camera-like pictures, say) is
// used as it is.
// Prints the median of each measure over the runs, in pictures a second, each as a ratio of its
// rate to the floor's rate, with the machine's load.
// "page" opens the mass import page on a folder of split pictures (one group each) and scrolls
// it, against the same page with a hundred groups (see page_benchmark.h).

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
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/pictures/mass_import_folder.h"
#include "tools/bench_mass_import/bench_figures.h"
#include "tools/bench_mass_import/page_benchmark.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <turbojpeg.h>

#include <algorithm>
#include <deque>
#include <vector>

using namespace orvanta;

namespace {

constexpr int kPicturesPerSection = 10;
const QSize kDefaultPictureSize(6000, 4000);
const QStringList kLabels{QStringLiteral("DUPONT Jean"), QStringLiteral("MARTIN Claire"),
                          QStringLiteral("DURAND Paul"), QStringLiteral("LEFÈVRE Hélène")};

// One file read and decoded by libjpeg-turbo at an eighth of its size.
bool decodeAtAnEighth(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    tjhandle handle = tjInitDecompress();
    if (!handle) {
        return false;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    bool decoded =
        tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colourSpace) == 0;
    if (decoded) {
        const int scaledWidth = (width + 7) / 8;
        const int scaledHeight = (height + 7) / 8;
        std::vector<unsigned char> pixels(static_cast<size_t>(scaledWidth) * scaledHeight * 4);
        decoded = tjDecompress2(handle, data, size, pixels.data(), scaledWidth, 0, scaledHeight,
                                TJPF_BGRX, 0) == 0;
    }
    tjDestroy(handle);
    return decoded;
}

// Every picture decoded at an eighth of its size, on every core: the floor of any analysis
// that has to decode the files.
double decodeOnAllCores(const QStringList& paths)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    QElapsedTimer timer;
    timer.start();
    QtConcurrent::blockingMap(&pool, paths, [](const QString& path) {
        if (!decodeAtAnEighth(path)) {
            qWarning() << "could not decode" << path;
        }
    });
    return paths.size() * 1000.0 / static_cast<double>(timer.elapsed());
}

QCoro::Task<double> analyseOneByOne(std::shared_ptr<AnalyzeImageForSplitUseCase> analyze,
                                    QStringList paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        co_await analyze->execute(path);
    }
    co_return paths.size() * 1000.0 / static_cast<double>(timer.elapsed());
}

// The same analyses with up to `inFlight` of them running at once, answers taken in order.
QCoro::Task<double> analyseSideBySide(std::shared_ptr<AnalyzeImageForSplitUseCase> analyze,
                                      QStringList paths, int inFlight)
{
    QElapsedTimer timer;
    timer.start();
    std::deque<QCoro::Task<ImageSplitAnalysisResult>> running;
    for (const QString& path : paths) {
        running.push_back(analyze->execute(path));
        if (static_cast<int>(running.size()) >= inFlight) {
            QCoro::Task<ImageSplitAnalysisResult> next = std::move(running.front());
            running.pop_front();
            co_await std::move(next);
        }
    }
    while (!running.empty()) {
        QCoro::Task<ImageSplitAnalysisResult> next = std::move(running.front());
        running.pop_front();
        co_await std::move(next);
    }
    co_return paths.size() * 1000.0 / static_cast<double>(timer.elapsed());
}

QCoro::Task<double> groupAll(std::shared_ptr<LoadAndGroupLocalMediaUseCase> useCase,
                             QStringList paths, int* groupCount, int* namedGroups)
{
    QElapsedTimer timer;
    timer.start();
    const LoadAndGroupLocalMediaResult result = co_await useCase->executeFromFiles(paths);
    const double rate = paths.size() * 1000.0 / static_cast<double>(timer.elapsed());
    *groupCount = static_cast<int>(result.groups.size());
    *namedGroups = static_cast<int>(std::count_if(
        result.groups.cbegin(), result.groups.cend(), [](const MassMediaGroupEntity& group) {
            return group.dominantOcrPatientNameHint.has_value();
        }));
    co_return rate;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("page")) {
        const int groupCount = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 10000;
        const int runs = arguments.size() > 3 ? std::max(1, arguments.at(3).toInt()) : 5;
        return runPageBenchmark(groupCount, runs);
    }
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("grouping")) {
        arguments.removeAt(1);
    }
    const int pictureCount = arguments.size() > 1 ? arguments.at(1).toInt() : 300;
    const int runs = arguments.size() > 2 ? std::max(1, arguments.at(2).toInt()) : 5;
    QTemporaryDir temporary;
    const QString folder = arguments.size() > 3 && arguments.at(3) != QLatin1String("-")
                               ? arguments.at(3)
                               : temporary.path();
    QSize pictureSize = kDefaultPictureSize;
    if (arguments.size() > 4) {
        const QStringList sides = arguments.at(4).split(QLatin1Char('x'));
        if (sides.size() == 2 && sides.at(0).toInt() > 0 && sides.at(1).toInt() > 0) {
            pictureSize = QSize(sides.at(0).toInt(), sides.at(1).toInt());
        }
    }
    QTextStream out(stdout);

    QStringList paths;
    QDir existing(folder);
    const QStringList found =
        existing.entryList({QStringLiteral("IMG_*.jpg")}, QDir::Files, QDir::Name);
    if (found.size() >= pictureCount) {
        for (const QString& name : found.mid(0, pictureCount)) {
            paths.append(existing.filePath(name));
        }
    } else {
        QList<testing::MassImportSection> sections;
        for (int index = 0; index * kPicturesPerSection < pictureCount; ++index) {
            // Every other patient is announced by a dark picture, the others by a name card.
            const bool dark = index % 2 == 1;
            sections.append(
                {kLabels.at(index / 2 % kLabels.size()), dark,
                 std::min(kPicturesPerSection, pictureCount - index * kPicturesPerSection) - 1});
        }
        QElapsedTimer writing;
        writing.start();
        paths = testing::writeMassImportFolder(folder, sections, pictureSize, 1710496800000);
        out << "wrote " << paths.size() << " pictures of " << pictureSize.width() << " x "
            << pictureSize.height() << " in " << writing.elapsed() << " ms\n";
    }
    qint64 bytes = 0;
    for (const QString& path : paths) {
        bytes += QFileInfo(path).size();
    }
    out << paths.size() << " files, " << bytes / paths.size() / 1024 << " KB each on average, "
        << QThread::idealThreadCount() << " cores\n";
    out.flush();

    sl().registerSingleton<ILogRepository>(std::make_shared<testing::RecordingLogRepository>());
    PluginRegistry registry;
    LumacheckPlugin::registerWithRegistrar(
        registry.registrarForPlugin(QStringLiteral("LumacheckPlugin")).get());
    GlyphwellPlugin::registerWithRegistrar(
        registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());

    auto analyze =
        std::make_shared<AnalyzeImageForSplitUseCase>(std::make_shared<ImageAnalysisRepositoryImpl>(
            std::make_shared<FallbackImageAnalysisRouterImpl>(
                std::make_shared<MacImageAnalysisDataSourceImpl>(),
                PortableImageAnalysisDataSourceImpl::shared())));
    auto inAppOnly =
        std::make_shared<AnalyzeImageForSplitUseCase>(std::make_shared<ImageAnalysisRepositoryImpl>(
            PortableImageAnalysisDataSourceImpl::shared()));
    auto cleanOcr = std::make_shared<CleanOcrTextForPatientNameUseCase>(
        std::make_shared<OcrRepositoryImpl>(std::make_shared<MacOcrDataSourceImpl>()));
    auto loadAndGroup = std::make_shared<LoadAndGroupLocalMediaUseCase>(
        std::make_shared<MassImportMediaRepositoryImpl>(),
        std::make_shared<MediaGroupingServiceImpl>(analyze, cleanOcr));

    // The file cache is warmed once, so every run reads from memory.
    decodeOnAllCores(paths);

    QList<double> decodeRates;
    QList<double> analysisRates;
    QList<double> sideBySideRates;
    QList<double> inAppRates;
    const int inFlight = MediaGroupingServiceImpl::defaultConcurrentAnalyses();
    QList<double> groupingRates;
    QList<double> groupingRatios;
    QList<double> analysisRatios;
    QList<double> sideBySideRatios;
    QStringList loads;
    int groupCount = 0;
    int namedGroups = 0;
    const QStringList inAppSample = paths.mid(0, std::min<qsizetype>(20, paths.size()));
    for (int run = 0; run < runs; ++run) {
        decodeRates.append(decodeOnAllCores(paths));
        analysisRates.append(orvanta::waitFor(analyseOneByOne(analyze, paths)));
        sideBySideRates.append(orvanta::waitFor(analyseSideBySide(analyze, paths, inFlight)));
        inAppRates.append(orvanta::waitFor(analyseOneByOne(inAppOnly, inAppSample)));
        groupingRates.append(
            orvanta::waitFor(groupAll(loadAndGroup, paths, &groupCount, &namedGroups)));
        groupingRatios.append(groupingRates.last() / decodeRates.last());
        analysisRatios.append(analysisRates.last() / decodeRates.last());
        sideBySideRatios.append(sideBySideRates.last() / decodeRates.last());
        loads.append(bench::loadAverage());
        out << "run " << run + 1 << " (load " << loads.last() << "): decode " << decodeRates.last()
            << ", analysis " << analysisRates.last() << ", " << inFlight << " in flight "
            << sideBySideRates.last() << ", in-app analysis " << inAppRates.last() << ", grouping "
            << groupingRates.last() << " pictures/s\n";
        out.flush();
    }
    // Every ratio is a rate over the floor's rate in the same run: 1 is as fast as the decode.
    out << "\nmedians over " << runs << " runs (pictures a second; in brackets the median of "
        << "the runs' rate / decode rate)\n"
        << "  reduced-size decode on all cores (floor): " << bench::median(decodeRates) << "\n"
        << "  split analysis (plug-in, in order):       " << bench::median(analysisRates) << "  ("
        << bench::median(analysisRatios) << " x the decode's rate)\n"
        << "  split analysis, " << inFlight
        << " in flight:            " << bench::median(sideBySideRates) << "  ("
        << bench::median(sideBySideRatios) << " x the decode's rate)\n"
        << "  in-app analysis (first " << inAppSample.size()
        << ", one at a time):  " << bench::median(inAppRates) << "\n"
        << "  whole grouping with recognition:          " << bench::median(groupingRates) << "  ("
        << bench::median(groupingRatios) << " x the decode's rate; the aim is 0.8 or more; "
        << groupCount << " groups, " << namedGroups << " named)\n"
        << "  load per run: " << loads.join(QStringLiteral(" | ")) << "\n";
    return 0;
}
