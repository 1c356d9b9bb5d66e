#pragma once

#include "src/core/presentation/media_import_result.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/media/domain/utils/picture_file_reader.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class AppScope;
class DownloadMediaPreviewUseCase;
class DownloadMediaRawUseCase;
class MediaApplicationService;

// The picture actions of a patient's page and of the slideshow: importing files, downloading
// one picture or a selection, deleting, and sending a retouched picture back. One controller
// per action; it keeps nothing between calls.
class MediaController {
public:
    // Files done, files in all, the file in hand.
    using ProgressCallback =
        std::function<void(int done, int total, const std::optional<QString>& fileName)>;
    // The folder or save path the user chooses; none when cancelled. Tests replace them.
    using FolderChooser = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
    using SaveChooser = std::function<QCoro::Task<std::optional<QString>>(
        QWidget* context, QString title, QString proposedName)>;

    static inline const QString kFileNotFound = PictureFileReader::kFileNotFound;
    static inline const QString kUnsupportedType = PictureFileReader::kUnsupportedType;

    MediaController(std::shared_ptr<DownloadMediaRawUseCase> downloadRaw,
                    std::shared_ptr<DownloadMediaPreviewUseCase> downloadPreview,
                    std::shared_ptr<MediaApplicationService> mediaService);

    QCoro::Task<MediaImportResult> importMediaFromFiles(QStringList paths,
                                                        ProgressCallback progress,
                                                        PatientEntity patient, AppScope& scope,
                                                        QString userId);
    QCoro::Task<MediaImportResult> importMediaFromPlatformFiles(QList<PickedFile> files,
                                                                PatientEntity patient,
                                                                AppScope& scope, QString userId,
                                                                ProgressCallback onProgress = {});

    QCoro::Task<bool> downloadMediaPreview(QWidget* context, MediaEntity media,
                                           PatientEntity patient, QString userId);
    QCoro::Task<bool> downloadMediaRaw(QWidget* context, MediaEntity media, PatientEntity patient,
                                       QString userId);
    QCoro::Task<bool> downloadSelectedMediaPreviews(QWidget* context, PatientEntity patient,
                                                    QList<MediaEntity> medias, QString userId);
    QCoro::Task<bool> downloadSelectedMediaRaws(QWidget* context, PatientEntity patient,
                                                QList<MediaEntity> medias, QString userId);

    QCoro::Task<bool> deleteMediaWithConfirmation(QWidget* context, MediaEntity media,
                                                  PatientEntity patient, AppScope& scope);
    QCoro::Task<bool> deleteSelectedMedias(QWidget* context, PatientEntity patient, AppScope& scope,
                                           QList<MediaEntity> medias, QString userId);
    QCoro::Task<> uploadEditedMedia(QByteArray bytes, MediaEntity media, PatientEntity patient,
                                    AppScope& scope, QString userId);

    // The proposed file name of a downloaded picture: its name, a point and the extension of
    // its type (the name alone when it already ends so), cleaned as one file name.
    static QString proposedFileName(const MediaEntity& media);

    // The save dialog titled title, proposing the name: the chosen path, none when cancelled.
    static QCoro::Task<std::optional<QString>> askSavePath(QWidget* context, QString title,
                                                           QString proposedName);
    // Writes the whole file through QSaveFile, replacing a file there; throws when it cannot.
    static void writeFile(const QString& path, const QByteArray& bytes);

    static void setFolderChooserForTesting(FolderChooser chooser);
    static void setSaveChooserForTesting(SaveChooser chooser);

private:
    enum class Form { Preview, Raw };
    QCoro::Task<bool> downloadOne(QWidget* context, MediaEntity media, PatientEntity patient,
                                  QString userId, Form form);
    QCoro::Task<bool> downloadSelected(QWidget* context, PatientEntity patient,
                                       QList<MediaEntity> medias, QString userId, Form form);
    QCoro::Task<QByteArray> fetch(MediaEntity media, QString patientId, QString userId, Form form);

    std::shared_ptr<DownloadMediaRawUseCase> m_downloadRaw;
    std::shared_ptr<DownloadMediaPreviewUseCase> m_downloadPreview;
    std::shared_ptr<MediaApplicationService> m_mediaService;
};

} // namespace orvanta
