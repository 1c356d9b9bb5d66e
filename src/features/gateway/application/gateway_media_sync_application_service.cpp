/*
 * Moves camera files from the gateway to the server in passes that take turns. A pass first copies
 * the services it needs, then goes through a chain of checks (user, gateway info, patient, server,
 * file list), and a check that stops it stores its reason in Memory. The files that remain are
 * downloaded, uploaded and deleted one after another, and one file's failure does not stop the
 * next. Memory is the state the passes share, and the small functions before the constructor read
 * and update it, mostly together with the log lines that depend on it.
 */
#include "src/features/gateway/application/gateway_media_sync_application_service.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "platform/http/http_body_codec.h"
#include "platform/http/http_exception.h"
#include "platform/image/picture_limits.h"
#include "src/core/di/service_locator.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/config/api_server_config.h"
#include "src/features/api_server/domain/exceptions/api_server_exception.h"
#include "src/features/api_server/domain/repositories/i_api_server_repository.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/connectivity/application/heartbeat_controllers.h"
#include "src/features/gateway/data/storage/filed_camera_files_store.h"
#include "src/features/gateway/domain/entities/camera_file_filing.h"
#include "src/features/gateway/domain/repositories/i_gateway_repository.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/patient/application/patient_current_controller.h"

#include <QCoroTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>

namespace orvanta {

namespace {

using Memory = GatewayMediaSyncApplicationService::Memory;

// A waiting pass looks at the flag again at this interval; nothing queues the waiters, so
// whichever wakes first after the flag clears goes next.
constexpr std::chrono::milliseconds kOverlapPollInterval{20};

// Clears the pass flag however the pass ends.
struct PassUnderWay {
    explicit PassUnderWay(std::shared_ptr<Memory> memory)
        : m_memory(std::move(memory))
    {
        // Set without a test: the caller must have just seen the flag false, with no suspension in
        // between, or two passes would run at once.
        m_memory->passUnderWay = true;
    }
    ~PassUnderWay() { m_memory->passUnderWay = false; }
    // A copy would clear the flag at its own end while the pass it was copied from still runs.
    PassUnderWay(const PassUnderWay&) = delete;
    PassUnderWay& operator=(const PassUnderWay&) = delete;

private:
    // Shared, so that the destructor still has a flag to clear when the service was destroyed
    // during the pass.
    std::shared_ptr<Memory> m_memory;
};

// True when the pass ends early for another reason than the previous one did.
bool isNewEarlyEnd(Memory& memory, const QString& reason)
{
    // Only a difference from the stored reason gives true: ends for patient, patient, server give
    // true, false, true.
    const bool changed = memory.lastEarlyEnd != reason;
    memory.lastEarlyEnd = reason;
    return changed;
}

// Writes down what is filed and not deleted; the passes go on from memory when it cannot.
void keepFiled(const Memory& memory, const std::shared_ptr<FiledCameraFilesStore>& store,
               ILogRepository& log)
{
    // The whole set is handed over at each save, not just the change. Without a store it lives in
    // memory only.
    if (store && !store->save(memory.filedNotDeleted)) {
        log.logWarning(QStringLiteral("Couldn't save the filed camera files to ") +
                       store->filePath());
    }
}

// The files of the list only: what left the gateway is forgotten (a failing one with a line
// that says so). True when a filed file was.
bool forgetFilesGone(Memory& memory, const QList<CameraFileEntity>& files, ILogRepository& log)
{
    const QSet<CameraFileEntity> present(files.cbegin(), files.cend());
    const qsizetype filedBefore = memory.filedNotDeleted.size();
    memory.filedNotDeleted.intersect(present);
    // erase returns the entry after the removed one, so the loop moves exactly one step either
    // way; advancing an erased iterator would be invalid.
    for (auto it = memory.refused.begin(); it != memory.refused.end();) {
        it = present.contains(it.key()) ? std::next(it) : memory.refused.erase(it);
    }
    for (auto it = memory.failing.begin(); it != memory.failing.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        log.logInfo(QStringLiteral("Camera file ") + it.key().fullPath +
                    QStringLiteral(" left the camera") +
                    RepeatedFailure::afterPassesText(it->failedPasses()));
        it = memory.failing.erase(it);
    }
    // intersect can only remove, so an equal size means an unchanged set. The other two maps don't
    // count here, because the store saves only this set.
    return memory.filedNotDeleted.size() != filedBefore;
}

// Ends the failure of a file that went through.
void forgetFailure(Memory& memory, const CameraFileEntity& file, ILogRepository& log)
{
    // Most files have no failure on record and give no line. Removing the entry lets a later
    // failure of the same file start from a fresh RepeatedFailure.
    const auto it = memory.failing.find(file);
    if (it == memory.failing.end()) {
        return;
    }
    log.logInfo(QStringLiteral("Processed ") + file.fullPath +
                RepeatedFailure::afterPassesText(it->failedPasses()));
    memory.failing.erase(it);
}

// The file is due again at nextTryMs itself: first refused at 1000, it still waits at 5999 and is
// tried at 6000. The entry outlives the wait, because rememberRefusal doubles the delay it holds.
bool isWaitingAfterRefusal(const Memory& memory, const CameraFileEntity& file, qint64 nowMs)
{
    const auto it = memory.refused.constFind(file);
    return it != memory.refused.cend() && nowMs < it->nextTryMs;
}

// Remembers a refusal; true when the file had not been refused before.
bool rememberRefusal(Memory& memory, const CameraFileEntity& file, qint64 nowMs)
{
    const auto it = memory.refused.constFind(file);
    const bool first = it == memory.refused.cend();
    // The waits run 5, 10, 20, 40, 80, 160 and then 300 s, as 320 is cut to the longest delay.
    // They start over only after an upload succeeds or the file leaves the listing.
    const qint64 delayMs =
        first
            ? GatewayMediaSyncApplicationService::kFirstRefusalDelayMs
            : std::min(it->delayMs * 2, GatewayMediaSyncApplicationService::kLongestRefusalDelayMs);
    memory.refused.insert(file, Memory::Refusal{nowMs + delayMs, delayMs});
    return first;
}

// An exception_ptr shows no type, so it is thrown again and caught by type. The pointer must not
// be null, as std::rethrow_exception requires.
bool isHttpFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The download was given up because the file is larger than a download may carry.
bool isRefusedForItsSize(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException& failure) {
        return failure.isAnswerTooLarge();
    } catch (...) {
        return false;
    }
}

// Any other exception from an upload counts as a plain failure, which sets no wait: the file is
// tried again at the next pass.
bool isServerRefusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiServerException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

GatewayMediaSyncApplicationService::GatewayMediaSyncApplicationService(
    std::shared_ptr<IGatewayRepository> gatewayRepository,
    std::shared_ptr<IApiServerRepository> apiServerRepository,
    std::shared_ptr<ApiServerConfig> apiServerConfig,
    std::shared_ptr<GetCurrentIdUseCase> getCurrentIdUseCase,
    std::shared_ptr<GatewayHeartbeatController> gatewayHeartbeatController,
    std::shared_ptr<PatientCurrentController> patientCurrentController,
    std::shared_ptr<MediaApplicationService> mediaApplicationService, std::shared_ptr<Clock> clock,
    std::shared_ptr<FiledCameraFilesStore> filedStore)
    : m_gatewayRepository(std::move(gatewayRepository))
    , m_apiServerRepository(std::move(apiServerRepository))
    , m_apiServerConfig(std::move(apiServerConfig))
    , m_getCurrentIdUseCase(std::move(getCurrentIdUseCase))
    , m_gatewayHeartbeatController(std::move(gatewayHeartbeatController))
    , m_patientCurrentController(std::move(patientCurrentController))
    , m_mediaApplicationService(std::move(mediaApplicationService))
    , m_clock(std::move(clock))
    , m_filedStore(std::move(filedStore))
    , m_log(sl().get<ILogRepository>(QStringLiteral("gatewayLog")))
{
    // Loaded before any pass can run: a pass starting from an empty set would upload these files
    // again, and its next save would overwrite their record.
    if (m_filedStore) {
        m_memory->filedNotDeleted = m_filedStore->load();
    }
}

// The scope is held by reference across every suspension, so the caller must keep it alive until
// the task ends. The heartbeats are shared and kept by the coroutine, but must not be null.
QCoro::Task<>
GatewayMediaSyncApplicationService::execute(AppScope& scope,
                                            std::shared_ptr<HeartbeatSlots> heartbeats)
{
    // The service may leave the locator during a pass: the pass keeps what it uses.
    const auto gateway = m_gatewayRepository;
    const auto apiServer = m_apiServerRepository;
    const auto config = m_apiServerConfig;
    const auto getCurrentId = m_getCurrentIdUseCase;
    const auto heartbeat = m_gatewayHeartbeatController;
    const auto currentPatient = m_patientCurrentController;
    const auto media = m_mediaApplicationService;
    const auto clock = m_clock;
    const auto filedStore = m_filedStore;
    const auto log = m_log;
    // From here on only these locals are used and no member, since the service may be gone after
    // any co_await.
    const auto memory = m_memory;

    // Tested again after each sleep, because another waiter may have taken the flag first.
    while (memory->passUnderWay) {
        co_await QCoro::sleepFor(kOverlapPollInterval);
    }
    const PassUnderWay passUnderWay(memory);

    QString userId;
    try {
        userId = getCurrentId->execute();
    } catch (...) {
        if (isNewEarlyEnd(*memory, QStringLiteral("user"))) {
            log->logError(QStringLiteral("Failed to get user ID"), std::current_exception(),
                          currentStackTrace());
        }
        co_return;
    }

    GatewayInfoEntity info;
    try {
        info = co_await gateway->getGatewayInfo();
    } catch (...) {
        // The pass fails; once the gateway answers again, its states are logged anew.
        memory->lastEarlyEnd = QStringLiteral("gateway");
        throw;
    }
    // A missing name and a blank one both mean no camera, and the heartbeat is then not renewed
    // although the gateway answered.
    if (!info.cameraName || info.cameraName->trimmed().isEmpty()) {
        if (isNewEarlyEnd(*memory, QStringLiteral("camera"))) {
            log->logDebug(QStringLiteral("No camera detected"));
        }
        co_return;
    }
    log->logInfo(QStringLiteral("Camera ") + *info.cameraName + QStringLiteral(" detected"));
    heartbeat->setHeartbeatStatus(info, *heartbeats);

    // A first look only, which spares the requests below; the patient that gets the pictures is
    // read again for each file.
    if (!currentPatient->getCurrentPatient(scope)) {
        if (isNewEarlyEnd(*memory, QStringLiteral("patient"))) {
            log->logDebug(QStringLiteral("No current patient selected"));
        }
        co_return;
    }
    // Ends without a log line, but stores the reason so that a different one counts as new next
    // time.
    if (!config->serverIp()) {
        memory->lastEarlyEnd = QStringLiteral("server address");
        co_return;
    }
    // Only whether the status call throws matters, not what it answers. It comes before the
    // listing, so nothing is downloaded while the server cannot be reached.
    bool serverAnswered = false;
    std::exception_ptr serverError;
    try {
        co_await apiServer->getStatus();
        serverAnswered = true;
    } catch (...) {
        serverError = std::current_exception();
    }
    if (!serverAnswered) {
        if (isNewEarlyEnd(*memory, QStringLiteral("server"))) {
            log->logWarning(QStringLiteral("Couldn't reach API Server"), serverError);
        }
        co_return;
    }

    QList<CameraFileEntity> files;
    std::exception_ptr listingFailure;
    try {
        files = co_await gateway->getCameraFiles();
    } catch (...) {
        listingFailure = std::current_exception();
    }
    if (listingFailure) {
        memory->lastEarlyEnd = QStringLiteral("gateway");
        // The client's interceptor logs failed requests; a listing that does not read is ours.
        const bool requestFailed = isHttpFailure(listingFailure);
        // failed() stands first so that failed requests are counted too; with the operands
        // swapped, && would skip it for them.
        if (memory->listing.failed(describeException(listingFailure)) && !requestFailed) {
            log->logError(QStringLiteral("Couldn't read the camera files: ") +
                              describeException(listingFailure),
                          listingFailure, currentStackTrace());
        }
        std::rethrow_exception(listingFailure);
    }
    if (const std::optional<int> failures = memory->listing.succeeded()) {
        log->logInfo(QStringLiteral("Camera files read again") +
                     RepeatedFailure::afterPassesText(*failures));
    }
    // Must stay after the failure check above: with the empty list a failed listing leaves, every
    // filed file would be forgotten and later uploaded again.
    if (forgetFilesGone(*memory, files, *log)) {
        keepFiled(*memory, filedStore, *log);
    }
    if (files.isEmpty()) {
        if (isNewEarlyEnd(*memory, QStringLiteral("files"))) {
            log->logDebug(QStringLiteral("No files to download from the camera"));
        }
        co_return;
    }
    const qint64 nowMs = clock->nowMs();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const CameraFileEntity& file) {
                                   return isWaitingAfterRefusal(*memory, file, nowMs);
                               }),
                files.end());
    if (files.isEmpty()) {
        // Every file waits after a refusal, already logged.
        memory->lastEarlyEnd = QStringLiteral("refused");
        co_return;
    }
    // Stable, so that files with equal dates keep the order in which the gateway listed them.
    std::stable_sort(
        files.begin(), files.end(),
        [](const CameraFileEntity& a, const CameraFileEntity& b) { return a.date < b.date; });
    // Once a pass reaches its files, an earlier reason counts as new again if it returns.
    memory->lastEarlyEnd.clear();
    log->logInfo(QStringLiteral("Found ") + QString::number(files.size()) +
                 QStringLiteral(" files to download from the camera"));

    for (const CameraFileEntity& file : files) {
        // Read anew for each file, because the open page can change during the previous transfer.
        // This file's upload is given the copy taken here.
        const std::optional<PatientEntity> patient = currentPatient->getCurrentPatient(scope);
        if (!patient) {
            if (isNewEarlyEnd(*memory, QStringLiteral("patient"))) {
                log->logDebug(QStringLiteral("No current patient selected"));
            }
            co_return;
        }
        log->logDebug(QStringLiteral("Processing ") + file.fullPath);
        QElapsedTimer stopwatch;
        stopwatch.start();
        std::exception_ptr failure;
        // These flags tell which step threw, as the type alone does not decide: an answer that is
        // too large is a refusal during the download, but a plain failure during the delete.
        bool downloading = false;
        bool uploading = false;
        bool refusedHere = false;
        try {
            if (!memory->filedNotDeleted.contains(file)) {
                // The part after the last slash: /a/b/c.jpg gives c.jpg, and a path without a
                // slash is taken whole.
                const QString fileName = file.fullPath.section(QLatin1Char('/'), -1);
                if (!multipartCanCarry(fileName)) {
                    // The upload could never carry it: it waits as a server refusal would.
                    refusedHere = true;
                    throw FormatException("The camera file's name holds a line break");
                }
                // A RAW, a video or a file no download can carry, told by the listing: it waits
                // as a refused one, never downloaded whole only to be refused.
                if (const std::optional<QString> reason = reasonNeverFiled(file)) {
                    refusedHere = true;
                    throw FormatException(reason->toStdString());
                }
                downloading = true;
                QByteArray bytes = co_await gateway->downloadCameraFile(file.fullPath);
                downloading = false;
                // A transfer can outlast the 15 s after which a heartbeat counts as old, so it is
                // renewed after the download and again after the upload.
                heartbeat->setHeartbeatStatus(info, *heartbeats);
                // A JPEG starts with its marker; an HTML page answered 200 does not. Not a
                // picture we file: it waits as a refused one, not downloaded at every pass.
                if (!looksLikeJpeg(bytes.left(16))) {
                    refusedHere = true;
                    throw FormatException("The downloaded camera file is not a JPEG picture");
                }
                uploading = true;
                co_await media->uploadMedia(std::move(bytes), fileName, *patient, scope, userId);
                uploading = false;
                memory->refused.remove(file);
                // Recorded and saved before the delete is tried: if that throws, the next pass
                // finds the file here and goes straight to the delete.
                memory->filedNotDeleted.insert(file);
                keepFiled(*memory, filedStore, *log);
                heartbeat->setHeartbeatStatus(info, *heartbeats);
            }
            co_await gateway->deleteCameraFile(file.fullPath);
            // Reached only when the delete did not throw; dropping the entry earlier would bring a
            // second upload after a failed delete.
            if (memory->filedNotDeleted.remove(file)) {
                keepFiled(*memory, filedStore, *log);
            }
            forgetFailure(*memory, file, *log);
        } catch (...) {
            failure = std::current_exception();
        }
        // Written for failed files as well, so it tells the time spent and not that the file went
        // through.
        log->logInfo(QStringLiteral("Processed ") + file.fullPath + QStringLiteral(" in ") +
                     QString::number(stopwatch.elapsed()) + QStringLiteral("ms"));
        if (!failure) {
            continue;
        }
        const bool refused = refusedHere || (downloading && isRefusedForItsSize(failure)) ||
                             (uploading && isServerRefusal(failure));
        // The call sets or doubles the wait at each refusal, logged or not. The clock is read
        // again because transfers may have taken long since the filter above.
        if (refused && !rememberRefusal(*memory, file, clock->nowMs())) {
            // Logged at its first refusal.
            continue;
        }
        // The operator creates the entry at a file's first failure.
        if (!refused && !memory->failing[file].failed(describeException(failure))) {
            // Logged when this failure started.
            continue;
        }
        log->logError(QStringLiteral("Exception while looping through camera files, at file: ") +
                          file.fullPath + QStringLiteral(": ") + describeException(failure),
                      failure, currentStackTrace());
    }
}

} // namespace orvanta
