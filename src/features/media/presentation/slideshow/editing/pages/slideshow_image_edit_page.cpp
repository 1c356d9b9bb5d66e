/*
 * Hosts the image editor on a picture and turns its two callbacks into a save and a close. A save
 * copies the original's EXIF into the edited bytes, uploads them, evicts the cached copies and
 * reloads the patient's list, in that order, then closes the route with true. The editor's close
 * request is judged by three flags: m_saving, m_keepOpen and m_closedAfterSave. They are what lets
 * a failed save keep the page open and a successful one close it just once.
 */
#include "src/features/media/presentation/slideshow/editing/pages/slideshow_image_edit_page.h"

#include "platform/image/exif_writer.h"
#include "platform/image/network_image_cache.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/log/domain/repositories/i_log_repository.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/slideshow/editing/pages/media_editing_page.h"
#include "src/features/media/presentation/widgets/image_editor_widget.h"

#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace orvanta {

SlideshowImageEditPage::SlideshowImageEditPage(QByteArray pictureBytes, MediaEntity media,
                                               PatientEntity patient, QWidget* parent)
    : QWidget(parent)
    , m_media(std::move(media))
    , m_patient(std::move(patient))
    , m_originalBytes(pictureBytes)
{
    setObjectName(QStringLiteral("SlideshowImageEditPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Both callbacks are held by the editor and go through this guarded pointer, so a call that
    // comes after the page is destroyed does nothing.
    QPointer<SlideshowImageEditPage> self(this);
    // The bytes may be moved away here because m_originalBytes took its copy in the initializer
    // list.
    m_editor = new ImageEditorWidget(
        std::move(pictureBytes),
        [self](QByteArray edited) -> QCoro::Task<> {
            if (self) {
                // The save is awaited, so the editor's callback completes only when the upload and
                // the reload are over.
                QCoro::Task<> saving = self->handleImageEditingComplete(std::move(edited));
                co_await std::move(saving);
            }
        },
        [self]() {
            if (self) {
                self->handleCloseRequest();
            }
        },
        this);
    column->addWidget(m_editor);
}

void SlideshowImageEditPage::handleCloseRequest()
{
    // A save in progress decides itself whether the page closes.
    if (m_saving) {
        return;
    }
    // Works once per failed save: the first close request clears the flag and leaves the page
    // open, the next one closes it.
    if (m_keepOpen) {
        m_keepOpen = false;
        return;
    }
    // handleImageEditingComplete() has already closed the route with true; a second close from
    // here would carry no result.
    if (m_closedAfterSave) {
        return;
    }
    MediaEditingPage::closeRouteOf(this);
}

QCoro::Task<> SlideshowImageEditPage::handleImageEditingComplete(QByteArray edited)
{
    // Tested and set before the first suspension, so a second completion cannot start an upload
    // beside the first.
    if (m_saving) {
        co_return;
    }
    QPointer<SlideshowImageEditPage> self(this);
    m_saving = true;
    // These copies live in the coroutine frame. The eviction and the reload still need them after
    // the upload, when the page and its members may be gone.
    const MediaEntity media = m_media;
    const PatientEntity patient = m_patient;
    std::exception_ptr failure;
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        const std::shared_ptr<MediaController> controller = sl().get<MediaController>();
        // The retouch replaces the server's copy: it keeps the capture date, the camera and
        // the rest of the original's EXIF.
        const QByteArray saved = ExifWriter::withExifOf(m_originalBytes, edited);
        QCoro::Task<> uploading =
            controller->uploadEditedMedia(saved, media, patient, AppScope::instance(), userId);
        co_await std::move(uploading);
        // Evicting before the upload would let the old picture be fetched and cached again. It
        // also has to precede the reload, so that the refreshed list does not draw from the old
        // copies.
        QCoro::Task<> evicting = invalidateMediaCache(media, patient.id, userId);
        co_await std::move(evicting);
        const std::shared_ptr<MediaListNotifier> list =
            AppScope::instance().read(mediaListNotifierProvider(), patient.id);
        QCoro::Task<> reloading = list->refresh();
        co_await std::move(reloading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The page went away during the save. The steps above have run without it, and there is no
    // widget left to report on.
    if (!self) {
        co_return;
    }
    // Cleared on both outcomes, so that the user can save again after a failure and the next close
    // request is judged by the other two flags.
    m_saving = false;
    if (failure) {
        // The edits stay in the editor: its close request that follows is swallowed.
        m_keepOpen = true;
        SnackbarController::showErrorSnackbar(this, failure);
        co_return;
    }
    SnackbarController::showMessageSnackbar(this, kSavedMessage);
    // Set before the route closes, so that a close request from the editor during or after the
    // closing is already ignored.
    m_closedAfterSave = true;
    MediaEditingPage::closeRouteOf(this, true);
}

// Static and with parameters by value: it needs no page, so it runs to its end even if the page is
// destroyed meanwhile.
QCoro::Task<> SlideshowImageEditPage::invalidateMediaCache(MediaEntity media, QString patientId,
                                                           QString userId)
{
    // Errors are logged and not rethrown. Otherwise a cache problem after a finished upload would
    // be reported as a failed save.
    try {
        const std::shared_ptr<GetMediaUrlUseCase> urls = sl().get<GetMediaUrlUseCase>();
        const QStringList addresses = {urls->getThumbnailUrl(media, patientId, userId),
                                       urls->getPreviewUrl(media, patientId, userId),
                                       urls->getRawUrl(media, patientId, userId)};
        NetworkImageCache* cache = NetworkImageCache::instance();
        // The three evictions run together.
        std::vector<QCoro::Task<>> evictions;
        // A QCoro task starts running when it is created, so all three removals are under way
        // before the first is awaited below.
        for (const QString& address : addresses) {
            evictions.push_back(cache->removeFile(address));
        }
        for (QCoro::Task<>& eviction : evictions) {
            co_await std::move(eviction);
        }
        // Comes last, so that pictures decoded while the files were being removed are dropped too.
        NetworkImageCache::instance()->clearMemory();
    } catch (...) {
        try {
            sl().get<ILogRepository>()->logError(QStringLiteral("Error invalidating media cache"),
                                                 std::current_exception());
        } catch (...) {
            // Nothing to log to.
        }
    }
}

} // namespace orvanta
