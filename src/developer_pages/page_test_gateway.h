#pragma once

#include "src/developer_pages/test_userstory.h"
#include "src/features/home/presentation/widgets/titled_page.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

namespace orvanta {

class AppScope;
class TestPageColumn;
struct HeartbeatSlots;

// Drives the camera gateway client by hand, titled "Gateway tests", on three levels: the
// services (one picture sync pass, the heartbeat slot), the use cases (entities) and the data
// source itself (models, with the two downloads timed on the debug console). Every button
// shows its answer or its error on a sheet.
class PageTestGateway : public TitledPage {
    Q_OBJECT
public:
    static inline const QString kPathPromptTitle = QStringLiteral("Full path");

    // heartbeats: the application's heartbeat slots unless given.
    PageTestGateway(AppScope& scope, QWidget* parent,
                    std::shared_ptr<HeartbeatSlots> heartbeats = nullptr);

    TestPageColumn* column() const { return m_column; }

    QCoro::Task<> onServiceSyncGatewayMediaClicked();
    QCoro::Task<> onServiceGetGatewayHeartbeatClicked();
    QCoro::Task<> onServiceSetGatewayHeartbeatClicked();
    QCoro::Task<> onUsecaseGetGatewayInfoClicked();
    QCoro::Task<> onUsecaseGetLatestLogFileClicked();
    QCoro::Task<> onUsecaseGetLogFilesClicked();
    QCoro::Task<> onUsecaseGetCameraFilesClicked();
    QCoro::Task<> onUsecaseDownloadCameraFileClicked();
    QCoro::Task<> onUsecaseLegacyDownloadCameraFileClicked();
    QCoro::Task<> onUsecaseDeleteCameraFileClicked();
    QCoro::Task<> onDataSourceGetGatewayInfoClicked();
    QCoro::Task<> onDataSourceGetLatestLogFileClicked();
    QCoro::Task<> onDataSourceGetLogFilesClicked();
    QCoro::Task<> onDataSourceGetCameraFilesClicked();
    QCoro::Task<> onDataSourceDownloadCameraFileClicked();
    QCoro::Task<> onDataSourceLegacyDownloadCameraFileClicked();
    QCoro::Task<> onDataSourceDeleteCameraFileClicked();

    // The debug console line of a timed download: prefix, whole milliseconds, "ms".
    static QString downloadTimeLine(const QString& prefix, qint64 elapsedMicroseconds);

private:
    using Work = std::function<QCoro::Task<TestUserstory::ContentBuilder>()>;
    using PathWork = std::function<QCoro::Task<TestUserstory::ContentBuilder>(QString path)>;
    // Runs the work and shows what it came to.
    QCoro::Task<> run(Work work);
    // Asks for a camera file's full path first; a cancelled or blank answer runs nothing.
    QCoro::Task<> runWithPath(PathWork work);

    AppScope& m_scope;
    std::shared_ptr<HeartbeatSlots> m_heartbeats;
    TestPageColumn* m_column = nullptr;
};

} // namespace orvanta
