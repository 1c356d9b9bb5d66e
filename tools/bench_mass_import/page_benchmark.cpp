/*
 * Times how long the mass import page takes to open and how smoothly it scrolls with many groups,
 * using the same page with a hundred groups as the floor. The picture folders and the scripted
 * grouping are prepared once, and the use cases are registered with the service locator before a
 * page is made. A run then opens the small folder and the large one in turn, each in a fresh
 * window, and keeps the times measured on the window's thread. Medians over the runs are printed
 * at the end, together with the system load, so that a disturbed run can be told from a slow page.
 */
#include "tools/bench_mass_import/page_benchmark.h"

#include "platform/state/app_scope.h"
#include "platform/widgets/lazy_item_list.h"
#include "src/app/theme/app_theme_data.h"
#include "src/core/di/service_locator.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/presentation/pages/mass_import_page.h"
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"
#include "tests/features/media/mass_import/mass_import_service_fixture.h"
#include "tools/bench_mass_import/bench_figures.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

#include <time.h>

namespace orvanta {

namespace {

using testing::ScriptedGroupingService;

// `count` small pictures a minute apart, each one a split picture: as many groups.
QStringList writeSplitFolder(const QDir& root, const QString& name, int count,
                             ScriptedGroupingService* grouping)
{
    root.mkpath(name);
    QDir folder(root.filePath(name));
    QByteArray jpeg;
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    // The picture is encoded once into memory and the same bytes go into each file, so that
    // preparing thousands of files costs little more than the writes.
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    const QDateTime start(QDate(2024, 5, 6), QTime(8, 0));
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Names a minute apart differ by 60000 in their millisecond stamp, so they stay unique
        // within a folder. Both folders count from the same start, so their first names coincide.
        const QString file =
            QStringLiteral("IMG_%1.jpg").arg(start.addSecs(i * 60).toMSecsSinceEpoch());
        QFile out(folder.filePath(file));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(jpeg);
        }
        // The split is recorded under the bare file name, without the folder, while the returned
        // list holds full paths.
        grouping->splits.insert(file);
        paths.append(out.fileName());
    }
    return paths;
}

double threadCpuMs()
{
    // The clock counts the processor time of the calling thread alone, so it must be read on the
    // thread being measured. Its absolute value says nothing here; callers subtract two readings.
    // 2 s and 500000000 ns give 2500 ms.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct PageRun {
    // Stays negative when the window was not exposed or the groups did not arrive in time; the
    // caller takes that as a failed run.
    double openMs = -1;
    // Each frame: the scroll step painted, and the events that came meanwhile handled.
    QList<double> frameMs;
    // The processor time the window's thread spent in each frame: what is left of a frame's
    // time is spent waiting for a processor.
    QList<double> frameCpuMs;
    // Where the worst frame's time went.
    QString worstParts;
};

// From the page's creation to its cards painted, the load included (the listener is told of
// the groups after the page, which builds its cards then); then some three hundred
// frames spread over the whole list, as a long fling does.
PageRun openAndScroll(const QStringList& paths)
{
    PageRun result;
    AppScope::instance().clear();
    QWidget window;
    window.resize(1200, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    // Waiting for exposure first keeps the window's own appearance out of the opening time, since
    // the clock starts after it.
    if (!QTest::qWaitForWindowExposed(&window)) {
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    auto* page = new MassImportPage(paths, AppScope::instance(), &window);
    layout->addWidget(page);
    // Taken when the groups arrive, not when the wait below next looks.
    qint64 readyNs = 0;
    // The listener holds references to locals of this function, so it is removed right after the
    // wait, before either way out. Zero means not ready yet, so later notifications do not move
    // the time.
    const int listener =
        page->dataController()->addListener([&readyNs, &clock](const MassImportDataState& state) {
            if (readyNs == 0 && state.ready()) {
                readyNs = clock.nsecsElapsed();
            }
        });
    // The wait runs the event loop, which lets the load deliver its results to this thread, and
    // gives up after two minutes.
    const bool ready =
        QTest::qWaitFor([page]() { return page->dataController()->state().ready(); }, 120000);
    page->dataController()->removeListener(listener);
    if (!ready) {
        return result;
    }
    // A second timer leaves out the gap between the groups' arrival and the wait noticing it.
    // Groups at 800 ms, noticed at 810 ms and painted in 40 ms count as 840 ms.
    QElapsedTimer painting;
    painting.start();
    window.repaint();
    result.openMs = static_cast<double>(readyNs + painting.nsecsElapsed()) / 1e6;
    QScrollBar* bar = page->cardList()->verticalScrollBar();
    // A maximum of 90000 gives steps of 300 and 301 frames; one of 6000 gives steps of 120 and 51
    // frames. The lower bound also keeps the step above zero when the list does not scroll, and a
    // single frame is then measured.
    const int step = std::max(120, bar->maximum() / 300);
    for (int value = 0; value <= bar->maximum(); value += step) {
        QElapsedTimer frame;
        frame.start();
        const double cpuAtStartMs = threadCpuMs();
        bar->setValue(value);
        const double builtMs = static_cast<double>(frame.nsecsElapsed()) / 1e6;
        // repaint() paints before it returns, where update() would only ask for a later paint that
        // this timer could miss.
        window.repaint();
        const double paintedMs = static_cast<double>(frame.nsecsElapsed()) / 1e6;
        // Decoded tiles arrive and cards left behind go between frames, as while a person
        // scrolls.
        QCoreApplication::processEvents();
        const double frameMs = static_cast<double>(frame.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuAtStartMs;
        result.frameCpuMs.append(cpuMs);
        // Compared before the frame is appended, so the list holds the earlier frames only. The
        // timer readings are cumulative and are subtracted to get the parts: 12, 30 and 35 ms
        // become 12 built, 18 painted and 5 for events.
        if (result.frameMs.isEmpty() ||
            frameMs > *std::max_element(result.frameMs.cbegin(), result.frameMs.cend())) {
            result.worstParts =
                QStringLiteral("cards built %1 ms, painted %2 ms, events %3 ms; %4 ms of it on "
                               "the window thread's processor time")
                    .arg(builtMs, 0, 'f', 1)
                    .arg(paintedMs - builtMs, 0, 'f', 1)
                    .arg(frameMs - paintedMs, 0, 'f', 1)
                    .arg(cpuMs, 0, 'f', 1);
        }
        result.frameMs.append(frameMs);
    }
    // Deleted while its window still exists, which also takes it out of the window's children, so
    // the window does not delete it again.
    delete page;
    return result;
}

} // namespace

int runPageBenchmark(int groupCount, int runs)
{
    QTextStream out(stdout);
    QTemporaryDir dir;
    testing::LegacyImportEnvironment env(dir.filePath(QStringLiteral("prefs.ini")));
    // One grouping object is shared by both use cases and the folder writer, so split names
    // inserted after the registration are still seen by the page.
    auto grouping = std::make_shared<ScriptedGroupingService>();
    sl().registerSingleton<LoadAndGroupLocalMediaUseCase>(
        std::make_shared<LoadAndGroupLocalMediaUseCase>(
            std::make_shared<MassImportMediaRepositoryImpl>(), grouping));
    sl().registerSingleton<RegroupAnalyzedMediaUseCase>(
        std::make_shared<RegroupAnalyzedMediaUseCase>(grouping));
    AppThemeData::apply(qApp);
    const QDir root(dir.path());
    const QStringList many =
        writeSplitFolder(root, QStringLiteral("many"), groupCount, grouping.get());
    const QStringList few = writeSplitFolder(root, QStringLiteral("few"), 100, grouping.get());

    QList<double> manyMs;
    QList<double> fewMs;
    QList<double> openRatios;
    QList<double> worstFrameMs;
    QList<double> fewWorstFrameMs;
    QList<double> frameRatios;
    QList<double> allFramesMs;
    QList<double> worstFrameCpuMs;
    QStringList loads;
    for (int run = 0; run < runs; ++run) {
        // Both sizes are opened back to back so that each ratio compares two measurements taken
        // under similar load.
        const PageRun small = openAndScroll(few);
        const PageRun large = openAndScroll(many);
        if (small.openMs < 0 || large.openMs < 0 || small.frameMs.isEmpty() ||
            large.frameMs.isEmpty()) {
            out << "the page did not open\n";
            return 1;
        }
        fewMs.append(small.openMs);
        manyMs.append(large.openMs);
        // 900 ms against 300 ms gives 3. The median is later taken over these ratios, which is not
        // the same as dividing the two medians.
        openRatios.append(large.openMs / small.openMs);
        fewWorstFrameMs.append(*std::max_element(small.frameMs.cbegin(), small.frameMs.cend()));
        worstFrameMs.append(*std::max_element(large.frameMs.cbegin(), large.frameMs.cend()));
        frameRatios.append(worstFrameMs.last() / fewWorstFrameMs.last());
        // This appends the single frames, so the median frame is taken over the frames of all
        // runs, while the worst frame has one value per run.
        allFramesMs.append(large.frameMs);
        // The largest processor time may belong to another frame than the slowest one, which may
        // have spent its time waiting.
        worstFrameCpuMs.append(
            *std::max_element(large.frameCpuMs.cbegin(), large.frameCpuMs.cend()));
        loads.append(bench::loadAverage());
        out << "run " << run + 1 << " (load " << loads.last() << "): " << groupCount
            << " groups open in " << large.openMs << " ms, 100 groups in " << small.openMs
            << " ms; worst frame " << worstFrameMs.last() << " ms over " << large.frameMs.size()
            << " frames (" << large.worstParts << "; 100 groups: " << fewWorstFrameMs.last()
            << " ms)\n";
        out.flush();
    }
    out << "\nmedians over " << runs << " runs\n"
        << "  page open, " << groupCount << " groups: " << bench::median(manyMs)
        << " ms  (the aim is 2000 ms or less)\n"
        << "  floor, page open with 100 groups: " << bench::median(fewMs) << " ms\n"
        << "  open / floor, median of the runs' ratios: " << bench::median(openRatios) << "\n"
        << "  worst scroll frame of a run: " << bench::median(worstFrameMs)
        << " ms  (the aim is 50 ms or less; median frame " << bench::median(allFramesMs) << " ms)\n"
        << "  most processor time of the window's thread in one frame: "
        << bench::median(worstFrameCpuMs) << " ms\n"
        << "  floor, worst frame with 100 groups: " << bench::median(fewWorstFrameMs) << " ms\n"
        << "  worst frame / floor, median of the runs' ratios: " << bench::median(frameRatios)
        << "\n"
        << "  load per run: " << loads.join(QStringLiteral(" | ")) << "\n";
    return 0;
}

} // namespace orvanta
