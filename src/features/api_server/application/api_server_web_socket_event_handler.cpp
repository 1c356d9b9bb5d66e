/*
 * Applies events from the practice server's WebSocket to what is on screen: the patient list, the
 * current patient, the picture list, the slideshow and the snack bars. handleEvent() drops this
 * workstation's own events and sends the rest by type to one handler for patients and three for
 * pictures, which change the lists before they tell the user. Some handlers wait for a dialog or a
 * loading list; the channel generation noted on arrival is compared afterwards, so a sign-out in
 * between ends the work. Window, navigator, patient page and image cache are reached through
 * process-wide slots.
 */
#include "src/features/api_server/application/api_server_web_socket_event_handler.h"

#include "platform/async/stack_trace.h"
#include "platform/navigation/navigator.h"
#include "platform/widgets/material_icons.h"
#include "src/app/main_app.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/core/services/device_id_service.h"
#include "src/features/api_server/application/api_server_web_socket_service.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/api_server/presentation/widgets/patient_deleted_dialog.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/mappers/media_model_to_entity_mapper.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"
#include "src/features/media/presentation/slideshow/providers/slideshow_provider.h"
#include "src/features/patient/application/patient_current_controller.h"
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QPainter>
#include <QPointer>
#include <QUrl>

namespace orvanta {

namespace {
const QString kPrefix = QStringLiteral("ApiServerWebSocketEventHandler: ");
const QColor kBlue(0x22, 0x74, 0xB5);
const QColor kRed(0xF4, 0x43, 0x36);
constexpr int kSlideshowMoveMs = 250;

// The slot is a function static, made on first use and returned by reference, so that the setter
// can replace it. The default uses the navigator as the widget for snack bars and dialogs. The
// three slots below work the same way.
ApiServerWebSocketEventHandler::ContextProvider& contextProvider()
{
    static ApiServerWebSocketEventHandler::ContextProvider provider = []() -> QWidget* {
        return navigatorKeyState();
    };
    return provider;
}
// Empty until set; until then the button "Voir le patient" does nothing.
ApiServerWebSocketEventHandler::PatientPageOpener& patientPageOpener()
{
    static ApiServerWebSocketEventHandler::PatientPageOpener opener;
    return opener;
}
// Empty until set; handleMediaUpdated() then skips the eviction.
ApiServerWebSocketEventHandler::ImageCacheEvictor& imageCacheEvictor()
{
    static ApiServerWebSocketEventHandler::ImageCacheEvictor evictor;
    return evictor;
}
ApiServerWebSocketEventHandler::NavigatorProvider& navigatorProvider()
{
    static ApiServerWebSocketEventHandler::NavigatorProvider provider = []() -> Navigator* {
        return navigatorKeyState();
    };
    return provider;
}

// Null when the provider was replaced by an empty one or has no navigator to give, so callers must
// check the result.
Navigator* rootNavigator()
{
    return navigatorProvider() ? navigatorProvider()() : nullptr;
}

// Changes at every sign-out: what was received for one user never reaches the next one's
// screens.
quint64 channelGeneration()
{
    // Without a registered service the value is 0 at both ends of a comparison, so nothing is
    // taken for a sign-out.
    return sl().isRegistered<ApiServerWebSocketService>()
               ? sl().get<ApiServerWebSocketService>()->channelGeneration()
               : 0;
}

// Null when there is no widget to show anything on; the snack bar methods then return without a
// message.
QWidget* currentContext()
{
    return contextProvider() ? contextProvider()() : nullptr;
}

QString capitalised(const QString& name)
{
    if (name.isEmpty()) {
        return name;
    }
    // Everything after the first letter is lowered, also behind a hyphen or a space: "ANNE-MARIE"
    // becomes "Anne-marie".
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QIcon iconBadge(const QString& name, const QColor& colour)
{
    // The 24 pixel icon is centred on the 48 pixel disc: (48 - 24) / 2 = 12 on both axes.
    QPixmap badge(48, 48);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xF5, 0xF5, 0xF5));
    painter.drawEllipse(badge.rect());
    painter.drawPixmap(12, 12, MaterialIcons::pixmap(name, 24, colour));
    painter.end();
    return QIcon(badge);
}

// Opens the patient only while the user who received the event is signed in: after a sign-out
// it would show that user's patient to whoever comes next.
std::function<void()> openAction(const PatientEntity& patient)
{
    // The patient and the generation are copied when the snack bar is built, since the button may
    // be pressed much later. Built at generation 3 and pressed at 4, the action does nothing.
    return [patient, generation = channelGeneration()]() {
        if (generation == channelGeneration() && patientPageOpener()) {
            patientPageOpener()(patient);
        }
    };
}
} // namespace

// Last name first: "MARTIN" and "anne" give "Martin Anne". The space is added even when one of the
// names is empty.
QString formatPatientNameForSnackbar(const PatientEntity& patient)
{
    return capitalised(patient.lastName) + QLatin1Char(' ') + capitalised(patient.firstName);
}

// Takes effect for later lookups, also in a handler that is waiting, because the slot is read anew
// each time. An empty provider turns the snack bars off.
void ApiServerWebSocketEventHandler::setContextProvider(ContextProvider provider)
{
    contextProvider() = std::move(provider);
}

void ApiServerWebSocketEventHandler::setPatientPageOpener(PatientPageOpener opener)
{
    patientPageOpener() = std::move(opener);
}

void ApiServerWebSocketEventHandler::setImageCacheEvictor(ImageCacheEvictor evictor)
{
    imageCacheEvictor() = std::move(evictor);
}

void ApiServerWebSocketEventHandler::setNavigatorProvider(NavigatorProvider provider)
{
    navigatorProvider() = std::move(provider);
}

// The services are looked up once, and the handler keeps these instances for its whole life; they
// must be registered before it is created.
ApiServerWebSocketEventHandler::ApiServerWebSocketEventHandler()
    : m_log(sl().get<ILogRepository>())
    , m_currentPatient(sl().get<PatientCurrentController>())
    , m_deviceIds(sl().get<DeviceIdService>())
    , m_mediaUrls(sl().get<GetMediaUrlUseCase>())
    , m_currentId(sl().get<GetCurrentIdUseCase>())
{}

// Entry point for one event. The event is taken by value because the coroutine may be suspended
// long after the caller's copy is gone; scope is a reference and must outlive the handling. Errors
// end in the log and do not reach the caller.
QCoro::Task<> ApiServerWebSocketEventHandler::handleEvent(WebSocketEventEntity event,
                                                          AppScope& scope)
{
    const auto log = m_log;
    // Read before the first wait, so that it belongs to the user for whom the event arrived.
    const quint64 generation = channelGeneration();
    std::exception_ptr failure;
    QString stack;
    try {
        // The change was made on this workstation, so the user is not told of it again. An event
        // without a device id is handled like a foreign one.
        if (event.deviceId && *event.deviceId == m_deviceIds->getDeviceId()) {
            co_return;
        }
        switch (event.type) {
        case WebSocketEventType::PatientCreated:
        case WebSocketEventType::PatientUpdated:
        case WebSocketEventType::PatientDeleted:
            co_await handlePatientEvent(event, scope, generation);
            break;
        case WebSocketEventType::PatientOpened:
            // Opening a patient elsewhere changes nothing here; the event is only checked for its
            // data.
            if (!event.patient) {
                log->logWarning(kPrefix +
                                QStringLiteral("patient_opened event missing patient data"));
            }
            break;
        case WebSocketEventType::PatientClosed:
            break;
        case WebSocketEventType::MediaUploaded:
            co_await handleMediaUploaded(event, scope, generation);
            break;
        case WebSocketEventType::MediaUpdated:
            co_await handleMediaUpdated(event, scope, generation);
            break;
        case WebSocketEventType::MediaDeleted:
            co_await handleMediaDeleted(event, scope, generation);
            break;
        }
    } catch (...) {
        // Noted here, where the exception is current and the stack can be taken, and logged after
        // the block.
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    if (failure) {
        log->logException(kPrefix + QStringLiteral("Error handling event ") +
                              WebSocketEventTypeConverter::toJson(event.type),
                          failure, stack);
    }
}

// Builds the message with a red icon for a deletion and a blue one otherwise. Errors are logged
// and swallowed, so the caller's remaining steps still run, such as clearing a deleted current
// patient.
void ApiServerWebSocketEventHandler::showPatientSnackbar(QWidget* context,
                                                         const PatientEntity& patient,
                                                         const QString& subMessage,
                                                         const QString& icon, bool deletion,
                                                         bool withOpenAction)
{
    if (!context) {
        return;
    }
    try {
        MessageSnackbarOptions options;
        options.subMessage = subMessage;
        options.icon = iconBadge(icon, deletion ? kRed : kBlue);
        if (withOpenAction) {
            options.actionLabel = QStringLiteral("Voir le patient");
            options.onActionPressed = openAction(patient);
        }
        SnackbarController::showMessageSnackbar(context, formatPatientNameForSnackbar(patient),
                                                options);
    } catch (...) {
        m_log->logError(kPrefix + QStringLiteral("Error showing snackbar"),
                        std::current_exception());
    }
}

// Brings the patient list up to date, then the current patient where it is the one concerned, then
// shows the snack bar. Only the deletion of the open patient waits, for the user to close the
// dialog.
QCoro::Task<> ApiServerWebSocketEventHandler::handlePatientEvent(WebSocketEventEntity event,
                                                                 AppScope& scope,
                                                                 quint64 generation)
{
    const QString wire = WebSocketEventTypeConverter::toJson(event.type);
    const auto log = m_log;
    const auto current = m_currentPatient;
    if (!event.patient) {
        log->logWarning(kPrefix + wire + QStringLiteral(" event missing patient data"));
        co_return;
    }
    const auto list = scope.read(patientListNotifierProvider());
    // A patient event that meets a loading list is dropped whole: no message, and no change to the
    // current patient. The picture handlers differ, as they pass the change to a loading list.
    if (list->state().isLoading()) {
        log->logInfo(kPrefix + QStringLiteral("Ignoring ") + wire +
                     QStringLiteral(" - patientList is loading"));
        co_return;
    }
    std::exception_ptr failure;
    QString stack;
    try {
        const PatientEntity patient = PatientModelToEntityMapper::map(*event.patient);
        const std::optional<PatientEntity> open = current->getCurrentPatient(scope);
        // False when no patient is open. It also decides the button: there is no offer to open a
        // patient who is open already.
        const bool isOpen = open && open->id == patient.id;
        QWidget* context = currentContext();
        if (event.type == WebSocketEventType::PatientCreated) {
            list->addPatient(patient);
            showPatientSnackbar(context, patient, QStringLiteral("Patient créé"),
                                QStringLiteral("person_add"), false, !isOpen);
        } else if (event.type == WebSocketEventType::PatientUpdated) {
            list->updatePatient(patient);
            // The current patient is held apart from the list, so it needs the new data as well.
            if (isOpen) {
                current->setCurrentPatient(patient, scope);
            }
            showPatientSnackbar(context, patient, QStringLiteral("Patient modifié"),
                                QStringLiteral("edit"), false, !isOpen);
        } else {
            // Removed before the dialog opens, so the list is already right while the user has yet
            // to answer.
            list->removePatient(patient);
            // The dialog is for a user who has the deleted patient open. For another patient, or
            // without a window, the handling goes straight on to the message.
            if (isOpen && context) {
                QPointer<PatientDeletedDialog> dialog = new PatientDeletedDialog(context->window());
                // Both flags are shared with the dialog's slots, which may run after this
                // coroutine has ended.
                auto closed = std::make_shared<AsyncWakeup>();
                auto gone = std::make_shared<bool>(false);
                QObject::connect(dialog, &QDialog::finished, dialog,
                                 [closed]() { closed->notify(); });
                // A dialog that goes unanswered goes with its window (the end of the program,
                // when no later turn of the event loop may come): the handling ends now.
                QObject::connect(dialog, &QObject::destroyed, [closed, gone]() {
                    *gone = true;
                    // The flag is set before the wake, so the resumed code finds it true and
                    // leaves without touching the dialog, the scope or the navigator.
                    closed->notifyNow();
                });
                dialog->open();
                co_await closed->wait();
                if (*gone) {
                    co_return;
                }
                if (dialog) {
                    // The dialog's destruction later runs the second slot once more; it touches
                    // only the shared flags, which it keeps alive itself.
                    dialog->deleteLater();
                }
                // A changed generation means that another session may be on screen; its pages must
                // not be popped, nor the old patient's name shown there.
                if (generation != channelGeneration()) {
                    // Signed out meanwhile: the login page is shown, nothing more to do.
                    co_return;
                }
                if (Navigator* navigator = rootNavigator()) {
                    const QList<QWidget*> pages = navigator->pages();
                    if (!pages.isEmpty()) {
                        // The first page is compared by address. With three pages open, the two
                        // above it are closed and the first one stays.
                        QWidget* first = pages.constFirst();
                        navigator->popUntil([first](QWidget* page) { return page == first; });
                    }
                }
            }
            // The widget is asked for again, because the one from before the dialog may be gone by
            // now.
            showPatientSnackbar(currentContext(), patient, QStringLiteral("Patient supprimé"),
                                QStringLiteral("person_off"), true, false);
            if (isOpen) {
                // Comes after the pops, so the pages being closed still have their current patient
                // until then.
                current->resetCurrentPatient(scope);
            }
        }
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    if (failure) {
        log->logException(kPrefix + QStringLiteral("Error in ") + wire, failure, stack);
    }
}

// Tries the version with a thumbnail first and falls back to a plain icon when there is no picture
// data or the thumbnail version fails. As in showPatientSnackbar(), errors are logged and do not
// reach the caller.
void ApiServerWebSocketEventHandler::showMediaSnackbar(QWidget* context, bool deletion,
                                                       const std::optional<MediaEntity>& media,
                                                       const PatientEntity& patient,
                                                       const QString& subMessage,
                                                       const QString& userId, bool withOpenAction)
{
    if (!context) {
        return;
    }
    try {
        const QString title = formatPatientNameForSnackbar(patient);
        // Stays empty unless a button is wanted; both forms of the snack bar get the same label
        // and action.
        std::optional<QString> actionLabel;
        std::function<void()> action;
        if (withOpenAction) {
            actionLabel = QStringLiteral("Voir le patient");
            action = openAction(patient);
        }
        if (media) {
            try {
                const QString thumbnail = m_mediaUrls->getThumbnailUrl(*media, patient.id, userId);
                SnackbarController::showMessageSnackbarWithThumbnail(
                    context, title, subMessage, thumbnail, actionLabel, action);
                // Leaves here on success, so that the icon version below does not add a second
                // message.
                return;
            } catch (...) {
                // No return after the log: the message still appears, with the icon in place of
                // the thumbnail.
                m_log->logException(kPrefix + QStringLiteral("Error building media thumbnail url"),
                                    std::current_exception(), currentStackTrace());
            }
        }
        MessageSnackbarOptions options;
        options.subMessage = subMessage;
        options.icon = deletion ? iconBadge(QStringLiteral("hide_image"), kRed)
                                : iconBadge(QStringLiteral("image"), kBlue);
        options.actionLabel = actionLabel;
        options.onActionPressed = action;
        SnackbarController::showMessageSnackbar(context, title, options);
    } catch (...) {
        m_log->logError(kPrefix + QStringLiteral("Error showing snackbar"),
                        std::current_exception());
    }
}

// Finds the picture list that an event can be applied to. The result is null when the patient has
// no list, or when the list holds no data and is not loading, as after a failed load. A loading
// list is accepted, and the callers then go through waitForAnswer().
std::shared_ptr<MediaListNotifier>
ApiServerWebSocketEventHandler::pictureList(AppScope& scope, const QString& patientId,
                                            const QString& wire) const
{
    // Uses peek() and checks for null, as there may be no list for this patient.
    auto list = scope.peek(mediaListNotifierProvider(), patientId);
    if (!list || (!list->state().hasData() && !list->state().isLoading())) {
        m_log->logInfo(kPrefix + QStringLiteral("Ignoring ") + wire +
                       QStringLiteral(" - mediaList is loading or not initialized"));
        return nullptr;
    }
    return list;
}

// Suspends until a loading list has its answer. True means that the list has data and the same
// user is still signed in; only then may the caller move the slideshow or show a message. The list
// is held by shared pointer, so it lives through the wait.
QCoro::Task<bool>
ApiServerWebSocketEventHandler::waitForAnswer(std::shared_ptr<MediaListNotifier> list,
                                              quint64 generation, QString wire) const
{
    const auto log = m_log;
    auto answered = std::make_shared<AsyncWakeup>();
    // Subscribed before the state is tested, so that a change after the test still wakes the loop.
    StateSubscription subscription(list, [answered](const MediaListValue& value) {
        if (!value.isLoading()) {
            answered->notify();
        }
    });
    // Tested again after each wake: the list may have started to load anew by the time the
    // coroutine resumes. A list that is not loading is not waited for at all.
    while (list->state().isLoading() && generation == channelGeneration()) {
        co_await answered->wait();
    }
    // Checked before the data: after a sign-out the result is false whatever the list holds, and
    // nothing is logged.
    if (generation != channelGeneration()) {
        co_return false;
    }
    if (!list->state().hasData()) {
        log->logInfo(kPrefix + QStringLiteral("Ignoring ") + wire +
                     QStringLiteral(" - mediaList is loading or not initialized"));
        co_return false;
    }
    co_return true;
}

// Brings a running slideshow to the given picture. The picture must already be in the list, since
// its position there becomes the page number.
void ApiServerWebSocketEventHandler::moveSlideshowTo(AppScope& scope, const MediaListNotifier& list,
                                                     const MediaEntity& media)
{
    const auto controller = scope.read(slideshowPageControllerProvider())->state();
    if (!controller || !list.state().hasData()) {
        return;
    }
    // The search compares whole entries, not ids alone; if no entry equals the picture, the
    // slideshow stays where it is.
    const qsizetype index = list.state().value().indexOf(media);
    if (index < 0) {
        return;
    }
    scope.read(slideshowCurrentIndexStateProvider())->setState(static_cast<int>(index));
    // The controller can remain in its slot without a view; then only the stored index changes and
    // nothing is animated.
    if (controller->hasClients()) {
        controller->animateToPage(static_cast<int>(index), kSlideshowMoveMs);
    }
}

// Corrects the slideshow after a removal. It expects the list as it is after the removal, but
// removedIndex as it was before; calling it earlier would make the count one too high.
void ApiServerWebSocketEventHandler::keepSlideshowOnAPicture(AppScope& scope,
                                                             const MediaListNotifier& list,
                                                             qsizetype removedIndex)
{
    const auto controller = scope.read(slideshowPageControllerProvider())->state();
    if (!controller || !list.state().hasData()) {
        return;
    }
    const auto indexSlot = scope.read(slideshowCurrentIndexStateProvider());
    const int shown = indexSlot->state();
    const int count = static_cast<int>(list.state().value().size());
    if (count == 0) {
        // The slot keeps the last slideshow's controller after its view is gone: only a
        // slideshow on screen closes, never the page (an editor, a comparison) shown instead.
        Navigator* navigator = rootNavigator();
        if (controller->hasClients() && navigator && navigator->canPop() &&
            qobject_cast<SlideshowPage*>(navigator->currentPage())) {
            navigator->pop();
        }
        return;
    }
    // Showing index 3 of 5: removing 1 gives 2, the same picture one place earlier. Removing 3
    // keeps 3, where the next picture has moved up. Showing the last index 4 and removing it
    // leaves 4 pictures, so 4 >= 4 gives 3. A removal behind the shown picture changes nothing.
    int next = shown;
    if (removedIndex < shown) {
        next = shown - 1;
    } else if (removedIndex == shown && shown >= count) {
        next = std::max(0, shown - 1);
    }
    indexSlot->setState(next);
    if (controller->hasClients()) {
        controller->animateToPage(next, kSlideshowMoveMs);
    }
}

// For a patient who is not open, only a message with a button is shown. For the open one, the
// picture goes into the list, the slideshow moves to it and the message has no button.
QCoro::Task<> ApiServerWebSocketEventHandler::handleMediaUploaded(WebSocketEventEntity event,
                                                                  AppScope& scope,
                                                                  quint64 generation)
{
    const auto log = m_log;
    if (!event.patient || !event.media) {
        log->logWarning(kPrefix +
                        QStringLiteral("media_uploaded event missing patient or media data"));
        co_return;
    }
    const PatientEntity patient = PatientModelToEntityMapper::map(*event.patient);
    const MediaEntity media = MediaModelToEntityMapper::map(*event.media);
    const QString userId = m_currentId->execute();
    const std::optional<PatientEntity> open = m_currentPatient->getCurrentPatient(scope);
    // The lists of other patients are left alone, even if one exists.
    if (!open || open->id != patient.id) {
        showMediaSnackbar(currentContext(), false, media, patient,
                          QStringLiteral("Photo ajoutée au patient"), userId, true);
        co_return;
    }
    const QString wire = QStringLiteral("media_uploaded");
    const auto list = pictureList(scope, patient.id, wire);
    if (!list) {
        co_return;
    }
    std::exception_ptr failure;
    QString stack;
    try {
        // On a loading list the change is replayed onto the answer.
        const bool loading = list->state().isLoading();
        // The loading state was read just before this call, so the choice below rests on the list
        // as the event found it.
        list->addMedia(media);
        bool shown = true;
        if (loading) {
            QCoro::Task<bool> answer = waitForAnswer(list, generation, wire);
            // False after a sign-out or a load that brought no data; the slideshow and the message
            // are then both skipped.
            shown = co_await std::move(answer);
        }
        if (shown) {
            // Needs the picture in the list, so it comes after the addition and, for a loading
            // list, after the answer.
            moveSlideshowTo(scope, *list, media);
            showMediaSnackbar(currentContext(), false, media, patient,
                              QStringLiteral("Photo ajoutée au patient"), userId, false);
        }
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    if (failure) {
        log->logException(kPrefix + QStringLiteral("Error in ") + wire, failure, stack);
    }
}

// First drops the cached images, then replaces the entry in the open patient's list. The eviction
// comes before the test for the open patient, because the old image may be cached for other
// patients too.
QCoro::Task<> ApiServerWebSocketEventHandler::handleMediaUpdated(WebSocketEventEntity event,
                                                                 AppScope& scope,
                                                                 quint64 generation)
{
    const auto log = m_log;
    if (!event.patient || !event.media) {
        log->logWarning(kPrefix +
                        QStringLiteral("media_updated event missing patient or media data"));
        co_return;
    }
    const PatientEntity patient = PatientModelToEntityMapper::map(*event.patient);
    const MediaEntity media = MediaModelToEntityMapper::map(*event.media);
    const QString userId = m_currentId->execute();
    const std::optional<PatientEntity> open = m_currentPatient->getCurrentPatient(scope);
    // The retouched picture's old copies go from the cache wherever it is shown next.
    if (imageCacheEvictor()) {
        // The thumbnail, the preview and the raw image have separate addresses, and each must go.
        // The block has its own handler, so an address that cannot be built is logged and the list
        // is still updated.
        try {
            imageCacheEvictor()(m_mediaUrls->getThumbnailUrl(media, patient.id, userId));
            imageCacheEvictor()(m_mediaUrls->getPreviewUrl(media, patient.id, userId));
            imageCacheEvictor()(m_mediaUrls->getRawUrl(media, patient.id, userId));
        } catch (...) {
            log->logException(kPrefix + QStringLiteral("Error in media_updated"),
                              std::current_exception(), currentStackTrace());
        }
    }
    if (!open || open->id != patient.id) {
        showMediaSnackbar(currentContext(), false, media, patient,
                          QStringLiteral("Photo retouchée"), userId, true);
        co_return;
    }
    const QString wire = QStringLiteral("media_updated");
    const auto list = pictureList(scope, patient.id, wire);
    if (!list) {
        co_return;
    }
    std::exception_ptr failure;
    QString stack;
    try {
        // Three cases: a loading list gets the change and is waited for, an empty one is left
        // alone without a message, and a filled one is updated at once.
        bool shown = true;
        if (list->state().isLoading()) {
            // Replayed onto the answer: the entry with the picture's id is replaced.
            list->updateMedia(media, media);
            QCoro::Task<bool> answer = waitForAnswer(list, generation, wire);
            shown = co_await std::move(answer);
            // The list is read only if the wait succeeded, as the test on the left guards the
            // access to its value.
            shown = shown && !list->state().value().isEmpty();
        } else if (list->state().value().isEmpty()) {
            shown = false;
        } else {
            // Starts as the new picture itself, so that updateMedia() gets a valid entry even when
            // no id matches; the loading case passes the same pair.
            MediaEntity old = media;
            for (const MediaEntity& entry : list->state().value()) {
                if (entry.id == media.id) {
                    old = entry;
                    break;
                }
            }
            list->updateMedia(old, media);
        }
        if (shown) {
            showMediaSnackbar(currentContext(), false, media, patient,
                              QStringLiteral("Photo retouchée"), userId, false);
        }
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    if (failure) {
        log->logException(kPrefix + QStringLiteral("Error in ") + wire, failure, stack);
    }
}

// Removes the picture from the open patient's list and keeps the slideshow on a remaining one. The
// id is required, while the picture's own data is optional and serves the thumbnail in the
// message.
QCoro::Task<> ApiServerWebSocketEventHandler::handleMediaDeleted(WebSocketEventEntity event,
                                                                 AppScope& scope,
                                                                 quint64 generation)
{
    const auto log = m_log;
    if (!event.patient || !event.mediaId) {
        log->logWarning(kPrefix + QStringLiteral("media_deleted event missing patient or mediaId"));
        co_return;
    }
    const PatientEntity patient = PatientModelToEntityMapper::map(*event.patient);
    const QString userId = m_currentId->execute();
    std::optional<MediaEntity> media;
    // Without this data the message falls back to the icon, unless the list below supplies the
    // entry.
    if (event.media) {
        media = MediaModelToEntityMapper::map(*event.media);
    }
    const std::optional<PatientEntity> open = m_currentPatient->getCurrentPatient(scope);
    if (!open || open->id != patient.id) {
        showMediaSnackbar(currentContext(), true, media, patient,
                          QStringLiteral("Photo supprimée du patient"), userId, true);
        co_return;
    }
    const QString wire = QStringLiteral("media_deleted");
    const auto list = pictureList(scope, patient.id, wire);
    if (!list) {
        co_return;
    }
    std::exception_ptr failure;
    QString stack;
    try {
        // The id arrives percent-encoded, while the list is searched for the plain form: "a%2Fb"
        // is looked up as "a/b".
        const QString decoded = QUrl::fromPercentEncoding(event.mediaId->toUtf8());
        bool shown = true;
        if (list->state().isLoading()) {
            // Replayed onto the answer: every entry with that id goes.
            MediaEntity gone = media.value_or(MediaEntity{});
            // The id decides what is removed, so an otherwise empty entry will do when the event
            // brought no picture data.
            gone.id = decoded;
            list->removeMedia(gone);
            QCoro::Task<bool> answer = waitForAnswer(list, generation, wire);
            shown = co_await std::move(answer);
        } else {
            // A copy from before the removal; the index found in it is the one that
            // keepSlideshowOnAPicture() expects.
            const QList<MediaEntity> medias = list->state().value();
            qsizetype removedIndex = -1;
            for (qsizetype i = 0; i < medias.size(); ++i) {
                if (medias.at(i).id == decoded) {
                    removedIndex = i;
                    break;
                }
            }
            // A picture missing from the list is only logged; the message is still shown, because
            // the server did delete it.
            if (removedIndex < 0) {
                log->logWarning(kPrefix + QStringLiteral("Media with id ") + *event.mediaId +
                                QStringLiteral(" (decoded: ") + decoded +
                                QStringLiteral(") not found in local list for patient ") +
                                patient.id);
            } else {
                // The list's entry takes the place of the event's data, so the thumbnail can be
                // shown even when the event had none.
                media = medias.at(removedIndex);
                list->removeMedia(*media);
                // Must follow the removal, as it reads the new count from the list.
                keepSlideshowOnAPicture(scope, *list, removedIndex);
            }
        }
        if (shown) {
            // Uses the name of the patient open on this workstation, not the one sent with the
            // event; their ids are equal here.
            showMediaSnackbar(currentContext(), true, media, *open,
                              QStringLiteral("Photo supprimée du patient"), userId, false);
        }
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    if (failure) {
        log->logException(kPrefix + QStringLiteral("Error in ") + wire, failure, stack);
    }
}

} // namespace orvanta
