/*
 * Builds a page of buttons and turns each click into a coroutine that is started with
 * fireAndForget(). Most handlers give run() a lambda that looks up its service, awaits the call
 * and returns a content builder; run() puts the builder or the exception into an Outcome and hands
 * that to TestUserstory::present(). Handlers that need a camera file go through runWithPath(),
 * which asks for the path and then calls run() itself. The two heartbeat handlers have nothing to
 * await and fill their Outcome directly. The page can be deleted while a call is pending, so run()
 * and runWithPath() watch it through a QPointer.
 */
#include "src/developer_pages/page_test_gateway.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/developer_pages/custom_divider.h"
#include "src/developer_pages/gateway_debug_widgets.h"
#include "src/developer_pages/test_formatters.h"
#include "src/developer_pages/test_page_column.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/connectivity/presentation/state/heartbeat_slots.h"
#include "src/features/gateway/application/gateway_media_sync_application_service.h"
#include "src/features/gateway/data/datasources/i_gateway_remote_data_source.h"
#include "src/features/gateway/domain/usecases/gateway_use_cases.h"

#include <QDebug>
#include <QPointer>

#include <chrono>

namespace orvanta {

namespace {
using Content = TestUserstory::ContentBuilder;

// Microseconds since the epoch. timedDownload() uses only the difference of two readings, never a
// reading by itself.
qint64 nowMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One camera-to-server sync pass; an early end without failure is "Done" as well.
QCoro::Task<Content> syncPass(AppScope* scope, std::shared_ptr<HeartbeatSlots> heartbeats)
{
    const auto service = sl().get<GatewayMediaSyncApplicationService>();
    // The heartbeats parameter is this coroutine's own share, so moving it on leaves the page's
    // m_heartbeats untouched. The scope is passed by reference and has to live until the pass
    // ends.
    QCoro::Task<> pass = service->execute(*scope, std::move(heartbeats));
    // An exception from the pass is rethrown here, before "Done" is built, and reaches the catch
    // in run().
    co_await std::move(pass);
    co_return TestUserstory::text(QStringLiteral("Done"));
}

// Downloads one camera file from the data source, prints the time it took and returns a builder
// for the picture. The path is taken by value so that it lives in this coroutine's frame for the
// whole download; a reference to the calling lambda's parameter would dangle once that lambda has
// returned. A download that throws prints no time.
QCoro::Task<Content> timedDownload(QString path, bool legacy)
{
    // The shared pointer stays in the coroutine frame and keeps the data source alive across the
    // co_await.
    const std::shared_ptr<IGatewayRemoteDataSource> source = sl().get<IGatewayRemoteDataSource>();
    // Read after the lookup and before the call, because a QCoro task starts running as soon as it
    // is called. The lookup is therefore not part of the measured time.
    const qint64 startUs = nowMicroseconds();
    QCoro::Task<QByteArray> download =
        legacy ? source->legacyDownloadCameraFile(path) : source->downloadCameraFile(path);
    const QByteArray bytes = co_await std::move(download);
    // The second clock reading is an argument of this call, so the time ends before the picture
    // builder is made. noquote() keeps qDebug() from putting the line in quotation marks.
    qDebug().noquote() << PageTestGateway::downloadTimeLine(
        legacy ? QStringLiteral("Legacy downloaded camera file in ")
               : QStringLiteral("Downloaded camera file in "),
        nowMicroseconds() - startUs);
    co_return GatewayDebugRows::picture(bytes);
}
} // namespace

// A null heartbeats falls back to heartbeatSlots(). The scope is kept as a reference and must
// outlive the page.
PageTestGateway::PageTestGateway(AppScope& scope, QWidget* parent,
                                 std::shared_ptr<HeartbeatSlots> heartbeats)
    : TitledPage(QStringLiteral("Gateway tests"), parent)
    , m_scope(scope)
    , m_heartbeats(heartbeats ? std::move(heartbeats) : heartbeatSlots())
{
    setObjectName(QStringLiteral("PageTestGateway"));
    m_column = new TestPageColumn(this);
    setBody(m_column);
    TestPageColumn* c = m_column;
    // Turns a handler's member pointer into a click callback. The inner lambda copies this and the
    // pointer and does not refer to the helper, so it stays valid after the constructor has
    // returned. A click has nobody to await the task, hence fireAndForget().
    const auto on = [this](QCoro::Task<> (PageTestGateway::*handler)()) {
        return [this, handler]() {
            fireAndForget((this->*handler)());
        };
    };
    c->addHeading(QStringLiteral("Services"));
    c->addButton(QStringLiteral("Sync gateway media"),
                 on(&PageTestGateway::onServiceSyncGatewayMediaClicked));
    c->addWidget(new CustomDivider(c));
    c->addButton(QStringLiteral("Get gateway heartbeat"),
                 on(&PageTestGateway::onServiceGetGatewayHeartbeatClicked));
    c->addButton(QStringLiteral("Set gateway heartbeat"),
                 on(&PageTestGateway::onServiceSetGatewayHeartbeatClicked));
    c->addHeading(QStringLiteral("Use cases"));
    c->addButton(QStringLiteral("Get gateway info"),
                 on(&PageTestGateway::onUsecaseGetGatewayInfoClicked));
    c->addWidget(new CustomDivider(c));
    c->addButton(QStringLiteral("Get latest log file"),
                 on(&PageTestGateway::onUsecaseGetLatestLogFileClicked));
    c->addButton(QStringLiteral("Get log files"),
                 on(&PageTestGateway::onUsecaseGetLogFilesClicked));
    c->addWidget(new CustomDivider(c));
    c->addButton(QStringLiteral("Get camera files"),
                 on(&PageTestGateway::onUsecaseGetCameraFilesClicked));
    c->addButton(QStringLiteral("Download camera file"),
                 on(&PageTestGateway::onUsecaseDownloadCameraFileClicked));
    c->addButton(QStringLiteral("Legacy download camera file"),
                 on(&PageTestGateway::onUsecaseLegacyDownloadCameraFileClicked));
    c->addButton(QStringLiteral("Delete camera file"),
                 on(&PageTestGateway::onUsecaseDeleteCameraFileClicked));
    c->addSpacing(TestPageColumn::kGroupSpacingPx);
    c->addHeading(QStringLiteral("Data source"));
    // The captions from here on repeat those under "Use cases"; only the heading and the bound
    // handler tell them apart, so a changed caption or handler has to be matched with the right
    // group.
    c->addButton(QStringLiteral("Get gateway info"),
                 on(&PageTestGateway::onDataSourceGetGatewayInfoClicked));
    c->addWidget(new CustomDivider(c));
    c->addButton(QStringLiteral("Get latest log file"),
                 on(&PageTestGateway::onDataSourceGetLatestLogFileClicked));
    c->addButton(QStringLiteral("Get log files"),
                 on(&PageTestGateway::onDataSourceGetLogFilesClicked));
    c->addWidget(new CustomDivider(c));
    c->addButton(QStringLiteral("Get camera files"),
                 on(&PageTestGateway::onDataSourceGetCameraFilesClicked));
    c->addButton(QStringLiteral("Download camera file"),
                 on(&PageTestGateway::onDataSourceDownloadCameraFileClicked));
    c->addButton(QStringLiteral("Legacy download camera file"),
                 on(&PageTestGateway::onDataSourceLegacyDownloadCameraFileClicked));
    c->addButton(QStringLiteral("Delete camera file"),
                 on(&PageTestGateway::onDataSourceDeleteCameraFileClicked));
}

// The integer division drops the fraction: 1999 microseconds give "1ms" and 999 give "0ms".
QString PageTestGateway::downloadTimeLine(const QString& prefix, qint64 elapsedMicroseconds)
{
    return prefix + QString::number(elapsedMicroseconds / 1000) + QStringLiteral("ms");
}

// Takes the work by value, so the callable and its captures live in this coroutine's frame until
// the awaited task has ended.
QCoro::Task<> PageTestGateway::run(Work work)
{
    // Becomes null when the page is destroyed during the co_await, so present() is not given a
    // dangling page.
    QPointer<QWidget> self(this);
    TestUserstory::Outcome outcome;
    // Covers the call of work() as well as the co_await, so an exception thrown before the task
    // exists is caught like one thrown while it runs.
    try {
        QCoro::Task<Content> task = work();
        outcome.content = co_await std::move(task);
    } catch (...) {
        // Keeps the exception alive beyond the catch block, so that success and failure both go
        // through the one present() call below.
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(self, outcome);
}

QCoro::Task<> PageTestGateway::runWithPath(PathWork work)
{
    QPointer<PageTestGateway> self(this);
    // Lives in the coroutine frame, and so for as long as the dialog is awaited.
    TestUserstory prompt;
    // Using this is fine up to the first suspension; after the co_await below the code goes
    // through self.
    QCoro::Task<std::optional<QString>> ask = prompt.showPromptDialog(this, kPathPromptTitle);
    const std::optional<QString> answer = co_await std::move(ask);
    const std::optional<QString> path = TestFormatters::promptedText(answer);
    // run() is a member function, so the page has to be tested for having been deleted while the
    // dialog was open. In that case nothing runs, even if a path was entered.
    if (!path || !self) {
        co_return;
    }
    const QString fullPath = *path;
    // Fits the one-argument PathWork to the no-argument Work that run() expects: with fullPath
    // "/dcim/a.jpg", bound() calls work("/dcim/a.jpg"). Both values are captured by copy because
    // run() keeps the callable in its own frame.
    Work bound = [work, fullPath]() {
        return work(fullPath);
    };
    QCoro::Task<> task = self->run(std::move(bound));
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onServiceSyncGatewayMediaClicked()
{
    // The lambda gets the scope's address and its own share of the slots instead of this, so the
    // pass does not reach through a page that may be deleted while it runs.
    AppScope* scope = &m_scope;
    std::shared_ptr<HeartbeatSlots> heartbeats = m_heartbeats;
    Work work = [scope, heartbeats]() {
        return syncPass(scope, heartbeats);
    };
    QCoro::Task<> task = run(std::move(work));
    co_await std::move(task);
}

// Nothing here suspends, so the handler finishes within the click and can pass this to present()
// without a QPointer. The co_return makes the body a coroutine, which gives it the signature the
// click helper in the constructor takes.
QCoro::Task<> PageTestGateway::onServiceGetGatewayHeartbeatClicked()
{
    TestUserstory::Outcome outcome;
    try {
        const std::optional<GatewayHeartbeatStatus> status =
            sl().get<GatewayHeartbeatController>()->getHeartbeatStatus(*m_heartbeats);
        // An empty status is a valid answer and is shown as "null", not as an error.
        outcome.content = status ? GatewayDebugRow::content(*status)
                                 : TestUserstory::text(QStringLiteral("null"));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(this, outcome);
    co_return;
}

// Stores a fixed sample in the same m_heartbeats that the getter above reads. Unless the page was
// given its own slots, these are the ones from heartbeatSlots().
QCoro::Task<> PageTestGateway::onServiceSetGatewayHeartbeatClicked()
{
    TestUserstory::Outcome outcome;
    try {
        const GatewayInfoEntity info{QStringLiteral("tmpCameraName"),
                                     QStringLiteral("tmpGatewayName")};
        sl().get<GatewayHeartbeatController>()->setHeartbeatStatus(info, *m_heartbeats);
        outcome.content = TestUserstory::text(QStringLiteral("Done"));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    TestUserstory::present(this, outcome);
    co_return;
}

QCoro::Task<> PageTestGateway::onUsecaseGetGatewayInfoClicked()
{
    // The lambda is a coroutine and would reach any capture through the closure object, so it
    // captures nothing and keeps what it needs in locals. useCase is one of them and holds the use
    // case until the read is done.
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto useCase = sl().get<GetGatewayInfoUseCase>();
        QCoro::Task<GatewayInfoEntity> read = useCase->execute();
        const GatewayInfoEntity info = co_await std::move(read);
        co_return GatewayDebugRow::content(info);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseGetLatestLogFileClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto useCase = sl().get<GetLatestLogFileUseCase>();
        QCoro::Task<LogFileEntity> read = useCase->execute();
        const LogFileEntity file = co_await std::move(read);
        co_return GatewayDebugRow::content(file);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseGetLogFilesClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto useCase = sl().get<GetLogFilesUseCase>();
        QCoro::Task<QList<LogFileEntity>> read = useCase->execute();
        const QList<LogFileEntity> files = co_await std::move(read);
        // An empty list is passed on like any other; this handler has no case of its own for it.
        co_return GatewayDebugRows::fileList(files);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseGetCameraFilesClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto useCase = sl().get<GetCameraFilesUseCase>();
        QCoro::Task<QList<CameraFileEntity>> read = useCase->execute();
        const QList<CameraFileEntity> files = co_await std::move(read);
        co_return GatewayDebugRows::fileList(files);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseDownloadCameraFileClicked()
{
    // The path comes by value, so this coroutine owns a copy that stays valid while the download
    // is awaited.
    QCoro::Task<> task = runWithPath([](QString path) -> QCoro::Task<Content> {
        const auto useCase = sl().get<DownloadCameraFileUseCase>();
        QCoro::Task<QByteArray> download = useCase->fromPath(path);
        const QByteArray bytes = co_await std::move(download);
        co_return GatewayDebugRows::picture(bytes);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseLegacyDownloadCameraFileClicked()
{
    // Differs from the handler above only in the use case it looks up. Neither prints a time; the
    // timed downloads are the ones on the data source.
    QCoro::Task<> task = runWithPath([](QString path) -> QCoro::Task<Content> {
        const auto useCase = sl().get<LegacyDownloadCameraFileUseCase>();
        QCoro::Task<QByteArray> download = useCase->fromPath(path);
        const QByteArray bytes = co_await std::move(download);
        co_return GatewayDebugRows::picture(bytes);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onUsecaseDeleteCameraFileClicked()
{
    // The path prompt is the only question this page asks: once a path is entered, the deletion is
    // started.
    QCoro::Task<> task = runWithPath([](QString path) -> QCoro::Task<Content> {
        const auto useCase = sl().get<DeleteCameraFileUseCase>();
        QCoro::Task<> remove = useCase->fromPath(path);
        co_await std::move(remove);
        // The deletion returns no value, so reaching this line without an exception is what "Done"
        // reports.
        co_return TestUserstory::text(QStringLiteral("Done"));
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceGetGatewayInfoClicked()
{
    // Asks the data source directly and so gets a model where the use case gives an entity;
    // content() accepts both.
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto source = sl().get<IGatewayRemoteDataSource>();
        QCoro::Task<GatewayInfoModel> read = source->getGatewayInfo();
        const GatewayInfoModel info = co_await std::move(read);
        co_return GatewayDebugRow::content(info);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceGetLatestLogFileClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto source = sl().get<IGatewayRemoteDataSource>();
        QCoro::Task<LogFileModel> read = source->getLatestLogFile();
        const LogFileModel file = co_await std::move(read);
        co_return GatewayDebugRow::content(file);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceGetLogFilesClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto source = sl().get<IGatewayRemoteDataSource>();
        QCoro::Task<QList<LogFileModel>> read = source->getLogFiles();
        const QList<LogFileModel> files = co_await std::move(read);
        co_return GatewayDebugRows::fileList(files);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceGetCameraFilesClicked()
{
    QCoro::Task<> task = run([]() -> QCoro::Task<Content> {
        const auto source = sl().get<IGatewayRemoteDataSource>();
        QCoro::Task<QList<CameraFileModel>> read = source->getCameraFiles();
        const QList<CameraFileModel> files = co_await std::move(read);
        co_return GatewayDebugRows::fileList(files);
    });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceDownloadCameraFileClicked()
{
    QCoro::Task<> task =
        runWithPath([](QString path) { return timedDownload(std::move(path), false); });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceLegacyDownloadCameraFileClicked()
{
    QCoro::Task<> task =
        runWithPath([](QString path) { return timedDownload(std::move(path), true); });
    co_await std::move(task);
}

QCoro::Task<> PageTestGateway::onDataSourceDeleteCameraFileClicked()
{
    QCoro::Task<> task = runWithPath([](QString path) -> QCoro::Task<Content> {
        const auto source = sl().get<IGatewayRemoteDataSource>();
        QCoro::Task<> remove = source->deleteCameraFile(path);
        co_await std::move(remove);
        co_return TestUserstory::text(QStringLiteral("Done"));
    });
    co_await std::move(task);
}

} // namespace orvanta
