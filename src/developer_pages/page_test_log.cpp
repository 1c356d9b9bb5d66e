/*
 * Gives each button one call on the log feature. The five log buttons run at once through
 * logOver(), which looks up the repository, makes the call and shows a sheet only if something was
 * thrown. The two open buttons are coroutines that run a use case through openOver() and pass the
 * Outcome to TestUserstory::present() whether it failed or not.
 */
#include "src/developer_pages/page_test_log.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/plain_exception.h"
#include "src/developer_pages/test_page_column.h"
#include "src/developer_pages/test_userstory.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/log/domain/usecases/open_latest_log_file_use_case.h"
#include "src/features/log/domain/usecases/open_logs_folder_use_case.h"

#include <QPointer>

namespace orvanta {

namespace {
// Runs a log call; a failure to reach the log goes to the error sheet.
template <typename Call> void logOver(QWidget* page, Call call)
{
    try {
        // The lookup is inside the try too, so a repository that cannot be had is reported like a
        // failed write.
        call(*sl().get<ILogRepository>());
    } catch (...) {
        TestUserstory::showError(page, std::current_exception());
    }
}

// Awaits execute() of the given use case, which has to return a QCoro::Task<>. On success the
// Outcome goes to present() with neither content nor failure set.
template <typename UseCase> QCoro::Task<> openOver(QWidget* page)
{
    // The page may be deleted while the use case runs; self is then null where page would dangle.
    QPointer<QWidget> self(page);
    TestUserstory::Outcome outcome;
    try {
        const std::shared_ptr<UseCase> useCase = sl().get<UseCase>();
        QCoro::Task<> open = useCase->execute();
        co_await std::move(open);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}
} // namespace

PageTestLog::PageTestLog(QWidget* parent)
    : TitledPage(QStringLiteral("Log tests"), parent)
{
    setObjectName(QStringLiteral("PageTestLog"));
    m_column = new TestPageColumn(this);
    setBody(m_column);
    m_column->addButton(QStringLiteral("Log Debug"), [this]() { onLogDebugClicked(); });
    m_column->addButton(QStringLiteral("Log Info"), [this]() { onLogInfoClicked(); });
    m_column->addButton(QStringLiteral("Log Warning"), [this]() { onLogWarningClicked(); });
    m_column->addButton(QStringLiteral("Log Error"), [this]() { onLogErrorClicked(); });
    m_column->addButton(QStringLiteral("Log Exception"), [this]() { onLogExceptionClicked(); });
    m_column->addButton(QStringLiteral("Open logs folder"),
                        [this]() { fireAndForget(onOpenLogsFolderClicked()); });
    m_column->addButton(QStringLiteral("Open latest log file"),
                        [this]() { fireAndForget(onOpenLatestLogFileClicked()); });
}

void PageTestLog::onLogDebugClicked()
{
    logOver(this, [](ILogRepository& log) { log.logDebug(QStringLiteral("Test de log debug")); });
}

void PageTestLog::onLogInfoClicked()
{
    logOver(this, [](ILogRepository& log) { log.logInfo(QStringLiteral("Test de log info")); });
}

void PageTestLog::onLogWarningClicked()
{
    logOver(this,
            [](ILogRepository& log) { log.logWarning(QStringLiteral("Test de log warning")); });
}

void PageTestLog::onLogErrorClicked()
{
    logOver(this, [](ILogRepository& log) { log.logError(QStringLiteral("Test de log error")); });
}

void PageTestLog::onLogExceptionClicked()
{
    // The exception is made and never thrown, so it brings no trace of its own; the one passed
    // along is taken here, at the call.
    logOver(this, [](ILogRepository& log) {
        log.logException(QStringLiteral("Test de log exception"),
                         std::make_exception_ptr(PlainException(QStringLiteral("My Exception"))),
                         currentStackTrace());
    });
}

QCoro::Task<> PageTestLog::onOpenLogsFolderClicked()
{
    // The use case cannot be deduced from the argument, so it is named as the template argument.
    QCoro::Task<> open = openOver<OpenLogsFolderUseCase>(this);
    co_await std::move(open);
}

QCoro::Task<> PageTestLog::onOpenLatestLogFileClicked()
{
    QCoro::Task<> open = openOver<OpenLatestLogFileUseCase>(this);
    co_await std::move(open);
}

} // namespace orvanta
