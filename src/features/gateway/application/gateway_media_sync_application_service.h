#pragma once

#include "platform/time/clock.h"
#include "src/core/utils/repeated_failure.h"
#include "src/features/gateway/domain/entities/gateway_entities.h"

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

namespace orvanta {

class ApiServerConfig;
class AppScope;
class FiledCameraFilesStore;
class GatewayHeartbeatController;
class GetCurrentIdUseCase;
class IApiServerRepository;
class IGatewayRepository;
class ILogRepository;
class MediaApplicationService;
class PatientCurrentController;
struct HeartbeatSlots;

// One pass of the camera picture sync: the camera's pictures, oldest first, go to the patient
// whose page is open, each deleted from the gateway once the server has filed it. A picture
// filed whose delete failed is only deleted by later passes, never uploaded again (with a store,
// also after a restart); a picture the server refuses waits longer and longer between tries and
// is logged once, and so does a file the client itself refuses: a name the upload cannot carry,
// a picture or video type other than JPEG, a RAW or video name listed without a type, or a
// size the listing gives that can never be filed, all refused before any download, a download
// larger than the client carries, or one that is not a JPEG (never filed, never deleted from the
// gateway). A failure met at every pass is logged when it starts and when it ends. Passes never
// overlap: one started while another runs waits for it. Logs to "gateway.log"; fails only when
// the gateway cannot give its info or its file list.
class GatewayMediaSyncApplicationService {
public:
    static constexpr qint64 kFirstRefusalDelayMs = 5'000;
    static constexpr qint64 kLongestRefusalDelayMs = 300'000;

    GatewayMediaSyncApplicationService(
        std::shared_ptr<IGatewayRepository> gatewayRepository,
        std::shared_ptr<IApiServerRepository> apiServerRepository,
        std::shared_ptr<ApiServerConfig> apiServerConfig,
        std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
        std::shared_ptr<GatewayHeartbeatController> gatewayHeartbeatController,
        std::shared_ptr<PatientCurrentController> patientCurrentController,
        std::shared_ptr<MediaApplicationService> mediaApplicationService,
        std::shared_ptr<Clock> clock = Clock::system(),
        std::shared_ptr<FiledCameraFilesStore> filedStore = nullptr);

    QCoro::Task<> execute(AppScope& scope, std::shared_ptr<HeartbeatSlots> heartbeats);

    // What passes remember between them.
    struct Memory {
        bool passUnderWay = false;
        // Why the last pass ended early, so that a repeated reason is logged once.
        QString lastEarlyEnd;
        // Filed on the server, not yet deleted from the gateway.
        QSet<CameraFileEntity> filedNotDeleted;
        struct Refusal {
            qint64 nextTryMs = 0;
            qint64 delayMs = 0;
        };
        QHash<CameraFileEntity, Refusal> refused;
        // Files whose last pass failed, and the listing when it could not be read.
        QHash<CameraFileEntity, RepeatedFailure> failing;
        RepeatedFailure listing;
    };

private:
    std::shared_ptr<IGatewayRepository> m_gatewayRepository;
    std::shared_ptr<IApiServerRepository> m_apiServerRepository;
    std::shared_ptr<ApiServerConfig> m_apiServerConfig;
    std::shared_ptr<GetCurrentIdUseCase> m_getCurrentIdUseCase;
    std::shared_ptr<GatewayHeartbeatController> m_gatewayHeartbeatController;
    std::shared_ptr<PatientCurrentController> m_patientCurrentController;
    std::shared_ptr<MediaApplicationService> m_mediaApplicationService;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<FiledCameraFilesStore> m_filedStore;
    std::shared_ptr<ILogRepository> m_log;
    std::shared_ptr<Memory> m_memory = std::make_shared<Memory>();
};

} // namespace orvanta
