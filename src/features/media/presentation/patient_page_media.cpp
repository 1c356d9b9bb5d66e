/*
 * Installs the callables through which PatientDetailPage builds its picture list and runs import,
 * download, deletion and the clearing of the comparison set. The list section is built per
 * patient, and its slideshow request becomes a SlideshowPage route that starts from the tapped
 * tile. No state is kept here: the list and the comparison set come from AppScope, the media
 * controller from the service locator at the time of the call.
 */
#include "src/features/media/presentation/patient_page_media.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/sections/media_list_section_state.h"
#include "src/features/media/presentation/media_list/widgets/media_group_widget.h"
#include "src/features/media/presentation/slideshow/pages/slideshow_page.h"
#include "src/features/patient/presentation/pages/patient_detail_page.h"

namespace orvanta {

namespace {
// The patient, selection and ids are taken by value, so the coroutine frame owns them while the
// download is suspended, even if the caller's copies are gone. The kind "raw" picks the originals;
// every other string falls through to the previews.
QCoro::Task<bool> downloadSelected(QWidget* context, PatientEntity patient,
                                   QList<MediaEntity> selection, QString userId, QString kind)
{
    std::shared_ptr<MediaController> controller = sl().get<MediaController>();
    if (kind == QLatin1String("raw")) {
        const bool done =
            co_await controller->downloadSelectedMediaRaws(context, patient, selection, userId);
        co_return done;
    }
    const bool done =
        co_await controller->downloadSelectedMediaPreviews(context, patient, selection, userId);
    co_return done;
}

// Takes its arguments by value for the same reason as downloadSelected(). The result of the
// controller is handed back unchanged, and an exception reaches whoever awaits the task.
QCoro::Task<bool> deleteSelected(QWidget* context, PatientEntity patient,
                                 QList<MediaEntity> selection, QString userId)
{
    std::shared_ptr<MediaController> controller = sl().get<MediaController>();
    const bool done = co_await controller->deleteSelectedMedias(
        context, patient, AppScope::instance(), selection, userId);
    co_return done;
}
// The thumbnail of the tile that shows the patient's picture at index, if it is on screen.
MediaThumbnailWidget* tileAt(QWidget* section, const PatientEntity& patient, int index)
{
    const MediaListValue list =
        AppScope::instance().read(mediaListNotifierProvider(), patient.id)->state();
    // hasData() comes first, so value() is not reached without data. With 5 pictures, index 4
    // passes and index 5 gives no tile.
    if (!list.hasData() || index < 0 || index >= list.value().size()) {
        return nullptr;
    }
    // Tiles are matched by picture id, since findChildren() follows the widget tree and not the
    // order of the list.
    const QString id = list.value().at(index).id;
    for (MediaWidget* tile : section->findChildren<MediaWidget*>()) {
        if (tile->media().id == id && tile->isVisible()) {
            return tile->thumbnail();
        }
    }
    // Without a tile the slideshow still opens, only without the flying picture.
    return nullptr;
}
} // namespace

void installPatientPageMedia()
{
    // Starts from the hooks already installed, so those not assigned below keep their value. The
    // changes are made on a local copy and count only once setMediaHooks() gets it back.
    PatientPageMediaHooks hooks = PatientDetailPage::mediaHooks();
    hooks.mediaListSection = [](const PatientEntity& patient, QWidget* parent) -> QWidget* {
        // The comparison set holds one patient's pictures: another patient's page empties it.
        AppScope::instance().read(mediaComparisonProvider())->showPatient(patient.id);
        auto* section = new MediaListSectionState(patient, parent);
        // The body shows the page's copy of the patient, as edited from the page.
        if (auto* page = qobject_cast<PatientDetailPage*>(parent)) {
            // The section is the receiver, so the connection ends with either object. Under a
            // parent of another type the section keeps the patient it was built with.
            QObject::connect(page, &PatientDetailPage::patientChanged, section,
                             &MediaListSectionState::setPatient);
        }
        // A picture tile opens the slideshow on it (the index slot is set already).
        QObject::connect(section, &MediaListSectionState::slideshowRequested, section,
                         [section](const PatientEntity& shownPatient, int index) {
                             // tileAt() is evaluated before open() runs, while the list is still
                             // the page in front and its tiles are visible.
                             fireAndForget(
                                 SlideshowPage::open(section, shownPatient, index,
                                                     tileAt(section, shownPatient, index)));
                         });
        return section;
    };
    hooks.importMedias = [](QWidget* context, PatientEntity patient) {
        return MediaImportProgressDialog::showImportFlow(context, patient, AppScope::instance());
    };
    hooks.downloadSelected = &downloadSelected;
    hooks.deleteSelected = &deleteSelected;
    hooks.clearComparisonSet = []() {
        AppScope::instance().read(mediaComparisonProvider())->clear();
    };
    PatientDetailPage::setMediaHooks(hooks);
}

} // namespace orvanta
