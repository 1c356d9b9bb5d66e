/*
 * Puts two analysis back ends behind one interface: the second runs only if the first throws,
 * after that failure has been logged.
 */
#include "src/features/image_processing/analysis/data/datasources/fallback_image_analysis_router_impl.h"

#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <exception>

namespace orvanta {

FallbackImageAnalysisRouterImpl::FallbackImageAnalysisRouterImpl(
    std::shared_ptr<IImageAnalysisDataSource> native,
    std::shared_ptr<IImageAnalysisDataSource> portable)
    : m_native(std::move(native))
    , m_portable(std::move(portable))
{}

QCoro::Task<ImageSplitAnalysisResult>
FallbackImageAnalysisRouterImpl::analyze(QString path, ImageSplitThresholds thresholds)
{
    std::exception_ptr nativeFailure;
    QString stackTrace;
    try {
        // The arguments are passed on without a move, because the second attempt needs them again.
        co_return co_await m_native->analyze(path, thresholds);
    } catch (...) {
        // C++ forbids co_await inside a catch handler, so the exception is stored and the second
        // attempt runs after the block.
        nativeFailure = std::current_exception();
        stackTrace = currentStackTrace();
    }
    const std::shared_ptr<ILogRepository> log = sl().get<ILogRepository>();
    log->logError(QStringLiteral("FallbackImageAnalysisRouterImpl: failed to analyze image ") +
                      path,
                  nativeFailure, stackTrace);
    // A failure here is not caught and reaches the caller.
    co_return co_await m_portable->analyze(path, thresholds);
}

} // namespace orvanta
