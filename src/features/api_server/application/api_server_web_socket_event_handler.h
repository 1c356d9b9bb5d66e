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

class Navigator;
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
    // The root navigator (navigatorKeyState() by default).
    using NavigatorProvider = std::function<Navigator*()>;

    static void setContextProvider(ContextProvider provider);
    static void setNavigatorProvider(NavigatorProvider provider);
    static void setPatientPageOpener(PatientPageOpener opener);
    static void setImageCacheEvictor(ImageCacheEvictor evictor);

    // Looks up its collaborators in the service locator.
    ApiServerWebSocketEventHandler();

    // Never fails.
    QCoro::Task<> handleEvent(WebSocketEventEntity event, AppScope& scope);

private:
    QCoro::Task<> handlePatientEvent(WebSocketEventEntity event, AppScope& scope,
                                     quint64 generation);
    // The open patient's picture list when it holds data or is loading; otherwise an info line
    // and none.
    std::shared_ptr<MediaListNotifier> pictureList(AppScope& scope, const QString& patientId,
                                                   const QString& wire) const;
    // After a change was recorded on a loading list: waits for the load's answer (the change
    // is replayed onto it) and answers whether the list holds data and the user who received
    // the event is still signed in. Logs the info line when the list failed.
    QCoro::Task<bool> waitForAnswer(std::shared_ptr<MediaListNotifier> list, quint64 generation,
                                    QString wire) const;
    QCoro::Task<> handleMediaUploaded(WebSocketEventEntity event, AppScope& scope,
                                      quint64 generation);
    QCoro::Task<> handleMediaUpdated(WebSocketEventEntity event, AppScope& scope,
                                     quint64 generation);
    QCoro::Task<> handleMediaDeleted(WebSocketEventEntity event, AppScope& scope,
                                     quint64 generation);
    void moveSlideshowTo(AppScope& scope, const MediaListNotifier& list, const MediaEntity& media);
    void keepSlideshowOnAPicture(AppScope& scope, const MediaListNotifier& list,
                                 qsizetype removedIndex);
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
