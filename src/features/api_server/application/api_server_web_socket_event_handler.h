#pragma once

#include "platform/state/app_scope.h"
#include "src/features/api_server/domain/entities/web_socket_event_entity.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class DeviceIdService;
class GetCurrentIdUseCase;
class GetMediaUrlUseCase;
class ILogRepository;
class MediaListNotifier;
class PatientCurrentController;

// Applies a change pushed by another workstation to the patient list, the open patient, its
// picture list and the slideshow, and tells the user with a snack bar (a dialog when the open
// patient was deleted). This workstation's own echoes are ignored.
class ApiServerWebSocketEventHandler {
public:
    // Where snack bars and dialogs go: the root navigator by default; none shows nothing.
    using ContextProvider = std::function<QWidget*()>;
    // Opens a patient's page ("Voir le patient").
    using PatientPageOpener = std::function<void(const PatientEntity& patient)>;
    // Drops one address from the network image cache (memory and disk).
    using ImageCacheEvictor = std::function<void(const QString& address)>;

    static void setContextProvider(ContextProvider provider);
    static void setPatientPageOpener(PatientPageOpener opener);
    static void setImageCacheEvictor(ImageCacheEvictor evictor);

    // Looks up its collaborators in the service locator.
    ApiServerWebSocketEventHandler();

    // Never fails.
    QCoro::Task<> handleEvent(WebSocketEventEntity event, AppScope& scope);

private:
    QCoro::Task<> handlePatientEvent(WebSocketEventEntity event, AppScope& scope);
    // The open patient's picture list when it holds data; otherwise an info line and none.
    std::shared_ptr<MediaListNotifier> loadedPictureList(AppScope& scope, const QString& patientId,
                                                         const QString& wire) const;
    void handleMediaUploaded(const WebSocketEventEntity& event, AppScope& scope);
    void handleMediaUpdated(const WebSocketEventEntity& event, AppScope& scope);
    void handleMediaDeleted(const WebSocketEventEntity& event, AppScope& scope);
    void showMediaSnackbar(QWidget* context, bool deletion, const std::optional<MediaEntity>& media,
                           const PatientEntity& patient, const QString& subMessage,
                           const QString& userId, bool withOpenAction);
    void showPatientSnackbar(QWidget* context, const PatientEntity& patient,
                             const QString& subMessage, const QString& icon, bool deletion,
                             bool withOpenAction);

    std::shared_ptr<ILogRepository> m_log;
    std::shared_ptr<PatientCurrentController> m_currentPatient;
    std::shared_ptr<DeviceIdService> m_deviceIds;
    std::shared_ptr<GetMediaUrlUseCase> m_mediaUrls;
    std::shared_ptr<GetCurrentIdUseCase> m_currentId;
};

// "Martin Zoé" for the last name "MARTIN" and the first name "zoé".
QString formatPatientNameForSnackbar(const PatientEntity& patient);

} // namespace orvanta
