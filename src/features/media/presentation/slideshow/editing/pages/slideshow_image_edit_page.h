#pragma once

#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QWidget>

namespace orvanta {

class ImageEditorWidget;

// The editor on a slideshow picture. "Sauvegarder" sends the edited picture in place of the
// stored one, drops every cached copy of its three forms, reloads the patient's list and closes
// the page with true. While a save runs, further saves and close requests are ignored; a failed
// save is reported and keeps the editor open with its edits, so the user can save again.
class SlideshowImageEditPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kSavedMessage = QStringLiteral("Image retouchée sauvegardée");

    SlideshowImageEditPage(QByteArray pictureBytes, MediaEntity media, PatientEntity patient,
                           QWidget* parent);

    ImageEditorWidget* editor() const { return m_editor; }
    bool isSaving() const { return m_saving; }
    bool keepsOpen() const { return m_keepOpen; }

    // The editor's completion: uploads the edited picture (ignored while a save runs).
    QCoro::Task<> handleImageEditingComplete(QByteArray edited);
    // The editor's close request.
    void handleCloseRequest();

    // Drops the picture's thumbnail, preview and raw copies from the image cache (stored files
    // and decoded pictures), then every decoded picture in memory. Never fails.
    static QCoro::Task<> invalidateMediaCache(MediaEntity media, QString patientId, QString userId);

private:
    MediaEntity m_media;
    PatientEntity m_patient;
    // The picture as the server holds it: its EXIF goes into the saved retouch.
    QByteArray m_originalBytes;
    ImageEditorWidget* m_editor = nullptr;
    bool m_saving = false;
    bool m_keepOpen = false;
    bool m_closedAfterSave = false;
};

} // namespace orvanta
