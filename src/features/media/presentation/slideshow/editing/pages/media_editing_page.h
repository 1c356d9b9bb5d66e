#pragma once

#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/media/presentation/slideshow/editing/pages/slideshow_image_edit_page.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace orvanta {

// The retouch page of a slideshow picture: fetches the picture as taken (the raw form), then
// shows the editor on it. A picture that cannot be fetched shows an error toast and closes the
// page without a result. The page closes with true once a retouched picture was saved.
class MediaEditingPage : public QWidget {
    Q_OBJECT
public:
    MediaEditingPage(MediaEntity media, PatientEntity patient, QWidget* parent);

    bool isLoading() const { return m_loading; }
    const std::optional<QByteArray>& pictureBytes() const { return m_bytes; }
    SlideshowImageEditPage* editPage() const { return m_editPage; }

    // Closes the route page that holds widget, when it is the navigator's top page.
    static void closeRouteOf(QWidget* widget, const QVariant& result = {});

private:
    QCoro::Task<> loadImage();
    void showContent();

    MediaEntity m_media;
    PatientEntity m_patient;
    bool m_loading = true;
    std::optional<QByteArray> m_bytes;
    QPointer<QWidget> m_content;
    QPointer<SlideshowImageEditPage> m_editPage;
};

} // namespace orvanta
