/*
 * Runs the whole chain from permission to patient: load the settings, capture and crop, write the
 * crop to a file, read its text, match it. Each stage has its own try block, so its handler knows
 * which step to log before passing the same exception on. Conditions found between the stages,
 * such as a refused permission or blank text, are thrown outside those blocks and are not logged
 * here. The crop passes to the text reader by path, and the file is removed before any result or
 * failure of that reading is acted on.
 */
#include "src/features/image_processing/external_source_capture/domain/usecases/match_patient_from_capture_ocr_use_case.h"

#include "engine/platform_exception.h"
#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/external_source_capture/domain/exceptions/capture_ocr_exception.h"
#include "src/features/image_processing/external_source_capture/domain/exceptions/file_system_exception.h"
#include "src/features/image_processing/ocr/domain/utils/ocr_name_cleaner.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <exception>

namespace orvanta {

namespace {

// Tells the log helpers which stage failed; it affects the wording only, not the exception the
// caller receives.
enum class Step { Permission, LoadConfig, Capture, WriteTempImage, Ocr, Match };

// An empty result means the step has no wording of its own for a PlatformException, and messageFor
// then uses otherMessage.
QString platformPrefix(Step step)
{
    switch (step) {
    case Step::Permission:
        return QStringLiteral("OCR permission PlatformException code=");
    case Step::LoadConfig:
        return QStringLiteral("OCR load config PlatformException code=");
    case Step::Capture:
        return QStringLiteral("OCR capture PlatformException code=");
    case Step::Ocr:
        return QStringLiteral("OCR PlatformException code=");
    case Step::WriteTempImage:
    case Step::Match:
        break;
    }
    return QString();
}

QString otherMessage(Step step)
{
    switch (step) {
    case Step::Permission:
        return QStringLiteral("OCR permission error");
    case Step::LoadConfig:
        return QStringLiteral("OCR load config error");
    case Step::Capture:
        return QStringLiteral("OCR capture error");
    case Step::WriteTempImage:
        return QStringLiteral("OCR write temp image error");
    case Step::Ocr:
        return QStringLiteral("OCR error");
    case Step::Match:
        return QStringLiteral("OCR DB match error");
    }
    return QString();
}

// Rethrows the stored failure only to sort it by type; nothing leaves this function as an
// exception from that. A type that does not belong to the given step drops out of its handler and
// gets the step's general message.
QString messageFor(Step step, std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformException& e) {
        // For Step::Ocr and a code "busy" the log reads "OCR PlatformException code=busy".
        if (!platformPrefix(step).isEmpty()) {
            return platformPrefix(step) + e.code();
        }
    } catch (const TargetAppNotRunningException&) {
        if (step == Step::Capture) {
            return QStringLiteral("OCR target app not running");
        }
    } catch (const FileSystemException&) {
        if (step == Step::WriteTempImage) {
            return QStringLiteral("OCR write temp image FileSystemException");
        }
    } catch (...) {
    }
    return otherMessage(step);
}

// Called inside a handler: logs the failure being handled.
void logStepFailure(Step step)
{
    // Outside a handler this would be null, which std::rethrow_exception in messageFor does not
    // accept.
    const std::exception_ptr failure = std::current_exception();
    sl().get<ILogRepository>()->logError(messageFor(step, failure), failure, currentStackTrace());
}

void writeCaptureFile(const QString& folder, const QString& path, const QByteArray& png)
{
    // mkpath also succeeds for a folder that exists, so the owner-only rights are set again on
    // each run, before the picture is written into it.
    if (!QDir().mkpath(folder) ||
        !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner)) {
        throw FileSystemException(QStringLiteral("Cannot create the capture folder"), folder,
                                  QStringLiteral("mkdir failed"));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw FileSystemException(QStringLiteral("Cannot open file"), path, file.errorString());
    }
    // A short write counts as a failure, and flushing here brings out errors held back by
    // buffering before the file is handed to the text reader.
    if (file.write(png) != png.size() || !file.flush()) {
        throw FileSystemException(QStringLiteral("Cannot write file"), path, file.errorString());
    }
    file.close();
}

} // namespace

MatchPatientFromCaptureOcrUseCase::MatchPatientFromCaptureOcrUseCase(
    std::shared_ptr<HasScreenCapturePermissionUseCase> hasPermission,
    std::shared_ptr<LoadTargetAppUseCase> loadTargetApp,
    std::shared_ptr<LoadCaptureAreaUseCase> loadCaptureArea,
    std::shared_ptr<CaptureAndCropUseCase> captureAndCrop,
    std::shared_ptr<GetRawOcrTextUseCase> getRawOcrText,
    std::shared_ptr<MatchPatientFromOcrTextUseCase> matchPatient, QString captureFolder)
    : m_hasPermission(std::move(hasPermission))
    , m_loadTargetApp(std::move(loadTargetApp))
    , m_loadCaptureArea(std::move(loadCaptureArea))
    , m_captureAndCrop(std::move(captureAndCrop))
    , m_getRawOcrText(std::move(getRawOcrText))
    , m_matchPatient(std::move(matchPatient))
    , m_captureFolder(captureFolder.isEmpty() ? defaultCaptureFolder() : std::move(captureFolder))
{}

QString MatchPatientFromCaptureOcrUseCase::defaultCaptureFolder()
{
    // writableLocation returns an empty string when the platform has no such place; that is the
    // cue for the cache folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    }
    return QDir(base).filePath(QStringLiteral("orvanta-capture"));
}

QCoro::Task<MatchPatientFromCaptureOcrResult>
MatchPatientFromCaptureOcrUseCase::execute(QList<PatientEntity> patients)
{
    bool permitted = false;
    try {
        permitted = co_await m_hasPermission->execute();
    } catch (...) {
        logStepFailure(Step::Permission);
        throw;
    }
    // A plain "no" is an answer, not a fault of the permission check, so it is thrown outside the
    // try block and skips the log.
    if (!permitted) {
        throw ScreenCapturePermissionDeniedException();
    }

    std::optional<TargetAppEntity> target;
    std::optional<CaptureAreaEntity> area;
    try {
        target = co_await m_loadTargetApp->execute();
        area = co_await m_loadCaptureArea->execute();
    } catch (...) {
        logStepFailure(Step::LoadConfig);
        throw;
    }
    // Both settings are needed: a target without an area stops here too, before any window is
    // captured.
    if (!target || !area) {
        throw CaptureTargetNotConfiguredException();
    }

    std::optional<QByteArray> cropped;
    try {
        cropped = co_await m_captureAndCrop->execute(*target, *area);
    } catch (...) {
        logStepFailure(Step::Capture);
        throw;
    }
    if (!cropped) {
        throw CaptureFailedException();
    }

    // The name is fixed, so each run truncates the file at the same path; runs sharing a folder
    // must not overlap.
    const QString path = QDir(m_captureFolder).filePath(QString::fromLatin1(kCaptureFileName));
    try {
        writeCaptureFile(m_captureFolder, path, *cropped);
    } catch (...) {
        logStepFailure(Step::WriteTempImage);
        throw;
    }

    std::optional<QString> text;
    // Holds the failure instead of rethrowing in the handler, so that the removal below runs on
    // both outcomes.
    std::exception_ptr ocrFailure;
    try {
        text = co_await m_getRawOcrText->execute(path);
    } catch (...) {
        ocrFailure = std::current_exception();
        logStepFailure(Step::Ocr);
    }
    // The crop is only needed while it is read.
    QFile::remove(path);
    if (ocrFailure) {
        std::rethrow_exception(ocrFailure);
    }
    // Text made only of spaces or line breaks counts as no text and never reaches the matching.
    if (!text || text->trimmed().isEmpty()) {
        throw OcrReturnedEmptyTextException();
    }

    MatchPatientFromCaptureOcrResult result;
    try {
        // Matching gets the raw text, not the cleaned hint.
        result.patient = m_matchPatient->executeWithPatients(*text, patients);
    } catch (...) {
        logStepFailure(Step::Match);
        throw;
    }
    // Filled whether or not a patient matched, so the caller still has the recognised text to
    // show.
    result.hint = OcrNameCleaner::cleanHint(*text);
    co_return result;
}

} // namespace orvanta
