/*
 * Imports, downloads, deletes and updates a patient's pictures as coroutines, between the dialogs
 * and the use cases and service given to the constructor. Preview and raw downloads share one
 * path, told apart by a Form value that decides what fetch loads. Failures are treated
 * differently: an import collects them per file, a batch download logs them and goes on, while a
 * single download and a batch deletion log and rethrow. An AppScope passed in by reference must
 * outlive the awaited task, and so must the controller while an import or batch runs.
 */
#include "src/features/media/presentation/controllers/media_controller.h"

#include "platform/state/app_scope.h"
#include "platform/storage/file_name_cleaner.h"
#include "platform/widgets/card_dialog.h"
#include "platform/widgets/scrim_dialog.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/error_display_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/core/services/file_system_service.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/application/media_application_service.h"
#include "src/features/media/domain/constants/media_constants.h"
#include "src/features/media/domain/usecases/download_media_preview_use_case.h"
#include "src/features/media/domain/usecases/download_media_raw_use_case.h"
#include "src/features/media/domain/utils/picture_file_reader.h"
#include "src/features/media/presentation/dialogs/delete_media_dialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>

namespace orvanta {

namespace {

// Holds the one folder chooser shared by the whole process. It is returned by reference so that
// the setter can replace it, and while it is empty the real dialog is used.
MediaController::FolderChooser& folderChooserSlot()
{
    static MediaController::FolderChooser chooser;
    return chooser;
}

MediaController::SaveChooser& saveChooserSlot()
{
    static MediaController::SaveChooser chooser;
    return chooser;
}

// The guarded pointer is taken by value and so lives in the coroutine frame. It turns null if the
// dialog is destroyed during the wait, for instance together with its parent widget.
QCoro::Task<std::optional<QString>> runFileDialog(QPointer<QFileDialog> dialog)
{
    QCoro::Task<int> running = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await std::move(running);
    // The dialog is deleted later: it still answers here.
    if (result != QDialog::Accepted || !dialog || dialog->selectedFiles().isEmpty() ||
        dialog->selectedFiles().constFirst().isEmpty()) {
        co_return std::nullopt;
    }
    co_return dialog->selectedFiles().constFirst();
}

QCoro::Task<std::optional<QString>> chooseFolder(QWidget* context)
{
    // A chooser that has been set replaces the dialog entirely, and its nullopt also means
    // cancelled.
    if (folderChooserSlot()) {
        const std::optional<QString> chosen = co_await folderChooserSlot()(context);
        co_return chosen;
    }
    QPointer<QFileDialog> dialog = new QFileDialog(context);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    const std::optional<QString> chosen = co_await runFileDialog(dialog);
    co_return chosen;
}

QCoro::Task<std::optional<QString>> chooseSavePath(QWidget* context, QString title,
                                                   QString proposedName)
{
    if (saveChooserSlot()) {
        const std::optional<QString> chosen =
            co_await saveChooserSlot()(context, title, proposedName);
        co_return chosen;
    }
    QPointer<QFileDialog> dialog = new QFileDialog(context, title);
    // In save mode Qt's dialog asks before accepting an existing file, so the path returned may be
    // one the user agreed to replace.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(proposedName);
    const std::optional<QString> chosen = co_await runFileDialog(dialog);
    co_return chosen;
}

// Replaces the file at path as a whole or throws. QSaveFile writes to a temporary file and only
// commit puts it in place, so after a failure an earlier file of that name keeps its content. A
// short write counts as a failure and is never committed.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
}

// Writes a file of a name nobody holds: created only if absent (never replacing a file that
// came in between), removed again when its write fails. False when the name was taken.
bool writeWholeNew(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // The link test catches a symbolic link whose target is missing: exists follows links and
        // would report nothing there. Any other failure, such as a missing folder, must throw,
        // because false makes the caller try the next name and no name would ever succeed.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            return false;
        }
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
    }
    // Flushing brings out errors that buffered writes have not reported yet, such as a full disk.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The message is taken before close, which clears it. Closing comes before removal because
        // Windows does not delete an open file. The removed file is surely the one created above,
        // since NewOnly refuses an existing one.
        const QString error = file.errorString();
        file.close();
        QFile::remove(path);
        throw std::runtime_error(
            QStringLiteral("cannot write %1: %2").arg(path, error).toStdString());
    }
    return true;
}

// Judges by the extension alone, without opening the file: "a.jpg" and "a.jpeg" pass, "a.png" does
// not.
bool isJpegName(const QString& name)
{
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().toLower() == QLatin1String("image/jpeg");
}

// The deletion of the dialog: the user id of the moment it runs.
QCoro::Task<> deleteWithCurrentUser(std::shared_ptr<MediaApplicationService> service,
                                    MediaEntity media, PatientEntity patient, AppScope* scope)
{
    // The other arguments are held by value in the coroutine frame, so they outlast the lambda
    // that starts this. The scope is only a pointer and must still exist when the deletion runs.
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    co_await service->deleteMedia(media, patient, *scope, userId);
}

std::shared_ptr<ILogRepository> logger()
{
    return sl().get<ILogRepository>();
}
} // namespace

MediaController::MediaController(std::shared_ptr<DownloadMediaRawUseCase> downloadRaw,
                                 std::shared_ptr<DownloadMediaPreviewUseCase> downloadPreview,
                                 std::shared_ptr<MediaApplicationService> mediaService)
    : m_downloadRaw(std::move(downloadRaw))
    , m_downloadPreview(std::move(downloadPreview))
    , m_mediaService(std::move(mediaService))
{}

// Hands back the task of chooseSavePath, whose frame owns the moved strings. The context widget is
// only pointed to.
QCoro::Task<std::optional<QString>> MediaController::askSavePath(QWidget* context, QString title,
                                                                 QString proposedName)
{
    return chooseSavePath(context, std::move(title), std::move(proposedName));
}

// Throws std::runtime_error when the file cannot be written completely.
void MediaController::writeFile(const QString& path, const QByteArray& bytes)
{
    writeWhole(path, bytes);
}

void MediaController::setFolderChooserForTesting(FolderChooser chooser)
{
    folderChooserSlot() = std::move(chooser);
}

void MediaController::setSaveChooserForTesting(SaveChooser chooser)
{
    saveChooserSlot() = std::move(chooser);
}

// With the suffix ".jpg", both "scan" and "scan.jpg" give "scan.jpg": an ending already there is
// cut off first, so it is not doubled. The stem is cleaned on its own before the suffix is added,
// since ".." with a suffix would no longer clean to nothing.
QString MediaController::proposedFileName(const MediaEntity& media)
{
    const QString suffix =
        QLatin1Char('.') + MediaConstants::getExtensionFromMimeType(media.mimeType);
    const QString name =
        media.name.endsWith(suffix) ? media.name.chopped(suffix.size()) : media.name;
    // A name that cleans to nothing (".." for one) is "image".
    return cleanFileName(cleanFileName(name) + suffix);
}

// Handles the files strictly one after the other, and a file that fails does not stop the next.
// Each refusal or failed upload adds an entry with its path to the errors, so successes and errors
// together add up to the number of paths.
QCoro::Task<MediaImportResult>
MediaController::importMediaFromFiles(QStringList paths, ProgressCallback progress,
                                      PatientEntity patient, AppScope& scope, QString userId)
{
    MediaImportResult result;
    if (paths.isEmpty()) {
        co_return result;
    }
    const int total = static_cast<int>(paths.size());
    // Capturing by reference holds across the awaits because progress is a parameter kept in the
    // coroutine frame. An empty callback is allowed.
    const auto report = [&progress](int done, int all, const std::optional<QString>& name) {
        if (progress) {
            progress(done, all, name);
        }
    };
    // For files a and b the calls are (0, 2, none), (0, 2, a), (1, 2, a), (1, 2, b), (2, 2, b) and
    // (2, 2, none). The count also advances for refused files.
    report(0, total, std::nullopt);
    for (int i = 0; i < total; ++i) {
        const QString path = paths[i];
        const QString name = QFileInfo(path).fileName();
        report(i, total, name);
        // The cheap checks come first, so a missing file or one with another extension is never
        // read into memory.
        if (!QFileInfo::exists(path)) {
            result.errors.append({path, kFileNotFound});
        } else if (!isJpegName(name)) {
            result.errors.append({path, kUnsupportedType});
        } else {
            // Read just before its upload and dropped after it: one file in memory at a time.
            PictureFileRead file = PictureFileReader::read(path);
            if (!file.ok()) {
                result.errors.append({path, *file.refusal});
            } else {
                try {
                    // The bytes are moved into the upload, so file.bytes must not be used after
                    // this call.
                    const MediaEntity uploaded = co_await m_mediaService->uploadMedia(
                        std::move(file.bytes), name, patient, scope, userId);
                    ++result.successCount;
                    // Keeps the date of the latest successful upload; later failures leave it as
                    // it is.
                    result.lastMediaDate = uploaded.lastModifiedDate;
                } catch (...) {
                    result.errors.append(
                        {path, ErrorDisplayHelper::getErrorMessage(std::current_exception())});
                }
            }
        }
        report(i + 1, total, name);
    }
    report(total, total, std::nullopt);
    co_return result;
}

QCoro::Task<MediaImportResult>
MediaController::importMediaFromPlatformFiles(QList<PickedFile> files, PatientEntity patient,
                                              AppScope& scope, QString userId,
                                              ProgressCallback onProgress)
{
    // Picked files without a path are left out silently: they appear neither in the progress total
    // nor in the errors.
    QStringList paths;
    for (const PickedFile& file : files) {
        if (!file.path.isEmpty()) {
            paths.append(file.path);
        }
    }
    // With nothing left, the result is empty and the progress callback is not called at all.
    if (paths.isEmpty()) {
        co_return MediaImportResult{};
    }
    const MediaImportResult result =
        co_await importMediaFromFiles(paths, std::move(onProgress), patient, scope, userId);
    co_return result;
}

// Loads the bytes in the form asked for and lets errors through, since both download paths handle
// them in their own way.
QCoro::Task<QByteArray> MediaController::fetch(MediaEntity media, QString patientId, QString userId,
                                               Form form)
{
    if (form == Form::Raw) {
        const QByteArray bytes = co_await m_downloadRaw->execute(media, patientId, userId);
        co_return bytes;
    }
    const QByteArray bytes = co_await m_downloadPreview->execute(media, patientId, userId);
    co_return bytes;
}

QCoro::Task<bool> MediaController::downloadMediaPreview(QWidget* context, MediaEntity media,
                                                        PatientEntity patient, QString userId)
{
    const bool saved = co_await downloadOne(context, media, patient, userId, Form::Preview);
    co_return saved;
}

QCoro::Task<bool> MediaController::downloadMediaRaw(QWidget* context, MediaEntity media,
                                                    PatientEntity patient, QString userId)
{
    const bool saved = co_await downloadOne(context, media, patient, userId, Form::Raw);
    co_return saved;
}

// Returns true once the file is written and false when the user cancels the save dialog; every
// failure is thrown.
QCoro::Task<bool> MediaController::downloadOne(QWidget* context, MediaEntity media,
                                               PatientEntity patient, QString userId, Form form)
{
    try {
        const QString proposed = proposedFileName(media);
        // The bytes are loaded before the path is asked, so a failed download never opens the
        // dialog, and a cancel discards what was loaded.
        const QByteArray bytes = co_await fetch(media, patient.id, userId, form);
        const QString title = form == Form::Raw ? QStringLiteral("Télécharger l'image raw")
                                                : QStringLiteral("Télécharger l'image preview");
        const std::optional<QString> path = co_await chooseSavePath(context, title, proposed);
        if (!path) {
            co_return false;
        }
        // Replaces an existing file at the chosen path, unlike the batch download, which picks a
        // free name.
        writeWhole(*path, bytes);
        co_return true;
    } catch (...) {
        // The error is logged here and still reaches the caller, who has to tell the user.
        logger()->logError(QStringLiteral("Error downloading media: ") + media.name,
                           std::current_exception());
        throw;
    }
}

QCoro::Task<bool> MediaController::downloadSelectedMediaPreviews(QWidget* context,
                                                                 PatientEntity patient,
                                                                 QList<MediaEntity> medias,
                                                                 QString userId)
{
    const bool written = co_await downloadSelected(context, patient, medias, userId, Form::Preview);
    co_return written;
}

QCoro::Task<bool> MediaController::downloadSelectedMediaRaws(QWidget* context,
                                                             PatientEntity patient,
                                                             QList<MediaEntity> medias,
                                                             QString userId)
{
    const bool written = co_await downloadSelected(context, patient, medias, userId, Form::Raw);
    co_return written;
}

QCoro::Task<bool> MediaController::downloadSelected(QWidget* context, PatientEntity patient,
                                                    QList<MediaEntity> medias, QString userId,
                                                    Form form)
{
    if (medias.isEmpty()) {
        co_return false;
    }
    // The page may be closed during the long waits below. The downloads then go on, and only the
    // messages and the opening of the folder are dropped.
    QPointer<QWidget> page(context);
    std::optional<QString> folder;
    try {
        // The folder is asked once, before anything is loaded, so a cancel costs no download.
        folder = co_await chooseFolder(context);
    } catch (...) {
        logger()->logError(QStringLiteral("Error in batch download"), std::current_exception());
        throw;
    }
    if (!folder) {
        co_return false;
    }
    // A name already in the folder, or written before in this batch, gets a number: no file
    // replaces another. The name is chosen once the bytes are in, and the file is created only
    // if nothing holds that name by then.
    QSet<QString> namesWritten;
    int written = 0;
    for (int i = 0; i < medias.size(); ++i) {
        const MediaEntity media = medias[i];
        try {
            // Loaded outside the naming loop, so a name that turns out to be taken costs another
            // try at writing but no second download.
            const QByteArray bytes = co_await fetch(media, patient.id, userId, form);
            // A name taken by a file written meanwhile is passed over for the next free one.
            QString name;
            do {
                name = freeFileNameIn(*folder, proposedFileName(media), namesWritten);
                // Stored in lower case because "Scan.jpg" and "scan.jpg" are one file on some file
                // systems. The name is recorded before the write, so one that was refused is not
                // offered again and the loop moves on.
                namesWritten.insert(name.toLower());
            } while (!writeWholeNew(QDir(*folder).filePath(name), bytes));
            ++written;
        } catch (...) {
            // Held in a variable because both the log and the message need it. The loop then
            // continues with the next picture.
            const std::exception_ptr failure = std::current_exception();
            logger()->logError(QStringLiteral("Error downloading media ") + media.name, failure);
            if (page) {
                SnackbarController::showErrorSnackbar(
                    page, failure,
                    QStringLiteral("Erreur lors du téléchargement de ") + media.name);
            }
        }
    }
    // The folder is opened only when it received at least one file from this batch.
    if (written > 0 && page) {
        co_await FileSystemService::openDirectoryInFileManager(*folder);
    }
    // Partial success counts as success: with five pictures and two failures this is true. It is
    // false only when no file was written.
    co_return written > 0;
}

QCoro::Task<bool> MediaController::deleteMediaWithConfirmation(QWidget* context, MediaEntity media,
                                                               PatientEntity patient,
                                                               AppScope& scope)
{
    // The callback captures the service instead of the controller, so the deletion does not depend
    // on this object still being there.
    std::shared_ptr<MediaApplicationService> service = m_mediaService;
    AppScope* scopePointer = &scope;
    // The deletion is handed to the dialog as a callback that reads the user id when it is called.
    // The dialog's answer becomes the result, and the scope behind the pointer must outlive the
    // dialog.
    auto* dialog =
        new DeleteMediaDialog(context, media, patient, [service, media, patient, scopePointer]() {
            return deleteWithCurrentUser(service, media, patient, scopePointer);
        });
    const int answer = co_await dialog->showAndWait();
    co_return answer == QDialog::Accepted;
}

QCoro::Task<bool> MediaController::deleteSelectedMedias(QWidget* context, PatientEntity patient,
                                                        AppScope& scope, QList<MediaEntity> medias,
                                                        QString userId)
{
    // An empty selection opens no dialog and counts as nothing deleted.
    if (medias.isEmpty()) {
        co_return false;
    }
    auto* dialog = new CardDialog(context, QStringLiteral("Supprimer les médias sélectionnés"));
    dialog->setObjectName(QStringLiteral("DeleteSelectedMediasDialog"));
    dialog->setDismissible(false);
    dialog->addText(QStringLiteral("Êtes-vous sûr de vouloir supprimer ") +
                    QString::number(medias.size()) +
                    QStringLiteral(" média(s) ? Cette action est irréversible."));
    QPushButton* cancel = dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->setCancelButton(cancel);
    // The cancel button is also the default one, so confirming the irreversible step takes a
    // deliberate choice of the other button.
    dialog->setDefaultButton(cancel);
    dialog->addButton(QStringLiteral("Supprimer"), QDialog::Accepted,
                      CardDialog::ButtonStyle::Danger);
    const int answer = co_await dialog->showAndWait();
    // Any answer other than Accepted leaves all pictures untouched.
    if (answer != QDialog::Accepted) {
        co_return false;
    }
    // Deletes one at a time and stops at the first failure, with no rollback: if the third of five
    // fails, the first two are gone and the last two were not tried. After an exception the caller
    // therefore cannot assume that the selection is unchanged.
    for (const MediaEntity& media : medias) {
        try {
            co_await m_mediaService->deleteMedia(media, patient, scope, userId);
        } catch (...) {
            logger()->logError(QStringLiteral("Error deleting selected medias"),
                               std::current_exception());
            throw;
        }
    }
    co_return true;
}

QCoro::Task<> MediaController::uploadEditedMedia(QByteArray bytes, MediaEntity media,
                                                 PatientEntity patient, AppScope& scope,
                                                 QString userId)
{
    // Errors are neither logged nor translated here; they reach whoever awaits this task.
    co_await m_mediaService->uploadEditedMedia(bytes, media, patient, scope, userId);
}

} // namespace orvanta
