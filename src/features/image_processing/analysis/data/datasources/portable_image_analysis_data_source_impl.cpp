/*
 * Runs the analysis on a private worker thread while the calling coroutine waits on a future, then
 * converts the returned map.
 */
#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_data_source_impl.h"

#include "src/features/image_processing/analysis/data/datasources/portable_image_analysis_worker.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

PortableImageAnalysisDataSourceImpl::PortableImageAnalysisDataSourceImpl()
    : m_worker(std::make_unique<QThreadPool>())
{
    // With a single thread, analyses queue up and run one after another.
    m_worker->setMaxThreadCount(1);
}

PortableImageAnalysisDataSourceImpl::~PortableImageAnalysisDataSourceImpl()
{
    // Blocks until queued and running analyses have finished, before the members are destroyed.
    m_worker->waitForDone();
}

std::shared_ptr<PortableImageAnalysisDataSourceImpl> PortableImageAnalysisDataSourceImpl::shared()
{
    // Built on the first call; the static share keeps it alive until the program ends.
    static const auto kInstance = std::make_shared<PortableImageAnalysisDataSourceImpl>();
    return kInstance;
}

QCoro::Task<ImageSplitAnalysisResult>
PortableImageAnalysisDataSourceImpl::analyze(QString path, ImageSplitThresholds thresholds)
{
    const QVariantMap arguments = thresholds.toArguments(path);
    // The task gets its own copy of the arguments.
    QFuture<QVariantMap> running =
        QtConcurrent::run(m_worker.get(), &runPortableImageAnalysis, arguments);
    const QVariantMap answer = co_await running;
    co_return ImageSplitAnalysisResult::fromMap(answer);
}

} // namespace orvanta
