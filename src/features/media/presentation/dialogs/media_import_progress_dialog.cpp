/*
 * Carries picked files through an import while a panel shows how far it has come. showImportFlow()
 * is the outer step: it picks the files, wraps the controller call as an Import and hands it to
 * run(), which opens the dialog, awaits the import and closes the dialog again. Progress travels
 * back through a callback into showProgress(), which swaps in a new panel for each report. The
 * result then decides between refreshing the patient's list and showing the errors.
 */
#include "src/features/media/presentation/dialogs/media_import_progress_dialog.h"

#include "platform/async/fire_and_forget.h"
#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/core/presentation/media_import_result_helper.h"
#include "src/core/presentation/snackbar_controller.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/application/mobile_media_service.h"
#include "src/features/media/presentation/controllers/media_controller.h"
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"

#include <QPointer>
#include <QVBoxLayout>

namespace orvanta {

MediaImportProgressDialog::MediaImportProgressDialog(QWidget* context, Import import)
    : ScrimDialog(context ? context->window() : nullptr)
    , m_import(std::move(import))
{
    setObjectName(QStringLiteral("MediaImportProgressDialog"));
    card()->setStyleSheet(
        QStringLiteral("QWidget#DialogCard { background: white; border-radius: 28px; }"));
    auto* inner = new QVBoxLayout(card());
    inner->setContentsMargins(24, 24, 24, 24);
    // A total of 0 gives the panel its preparing look, and the card has content before it is sized
    // below.
    showProgress(0, 0, std::nullopt);
    // As wide as the panel and as tall as its wrapped title needs at that width.
    setCentredCard(0, QWIDGETSIZE_MAX);
}

void MediaImportProgressDialog::showProgress(int done, int total,
                                             const std::optional<QString>& fileName)
{
    MediaImportProgressWidget::Fields fields;
    fields.title = kTitle;
    fields.preparingMessage = kPreparing;
    // Without a known total the counts stay unset, which also avoids dividing by zero. With 3 of
    // 12 files done, progress is 0.25.
    if (total > 0) {
        fields.progress = static_cast<double>(done) / total;
        fields.processedCount = done;
        fields.totalCount = total;
    }
    fields.currentFileName = fileName;
    auto* panel = new MediaImportProgressWidget(fields, card());
    if (m_panel) {
        // replaceWidget() hands back the old layout item, which the caller owns, hence the delete.
        // The old panel widget is not freed by that and is released separately through the event
        // loop.
        delete card()->layout()->replaceWidget(m_panel, panel);
        m_panel->deleteLater();
    } else {
        card()->layout()->addWidget(panel);
    }
    m_panel = panel;
}

QCoro::Task<std::optional<MediaImportResult>> MediaImportProgressDialog::run(QWidget* context,
                                                                             Import import)
{
    // The dialog may be destroyed together with its parent window during the await, so it is
    // checked again before it is closed.
    QPointer<MediaImportProgressDialog> dialog = new MediaImportProgressDialog(context, import);
    dialog->open();
    std::optional<MediaImportResult> result;
    try {
        // The callback holds its own guarded copy, so a progress report that arrives after the
        // dialog is gone does nothing.
        QPointer<MediaImportProgressDialog> shown = dialog;
        QCoro::Task<MediaImportResult> running =
            import([shown](int done, int total, const std::optional<QString>& name) {
                if (shown) {
                    shown->showProgress(done, total, name);
                }
            });
        result = co_await running;
    } catch (...) {
        reportUnhandledError(std::current_exception());
    }
    // Reached after success and failure alike. Closing goes through done() because reject() is
    // overridden to do nothing.
    if (dialog) {
        dialog->done(QDialog::Accepted);
        dialog->deleteLater();
    }
    co_return result;
}

QCoro::Task<> MediaImportProgressDialog::showImportFlow(QWidget* context, PatientEntity patient,
                                                        AppScope& scope)
{
    // Guards the page across the file chooser and the import; it is tested after each of them
    // before any message is shown on it.
    QPointer<QWidget> page(context);
    const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
    std::shared_ptr<MediaController> controller = sl().get<MediaController>();
    const std::optional<QList<PickedFile>> picked = co_await MobileMediaService::pickFiles(context);
    if (!picked || picked->isEmpty() || !page) {
        co_return;
    }
    try {
        // The import keeps only the address of the scope, so the scope must outlive this whole
        // flow.
        AppScope* scopePointer = &scope;
        const QList<PickedFile> files = *picked;
        // Kept in a local: a lambda made inside the awaited expression would be destroyed twice.
        const Import import = [controller, files, patient, scopePointer, userId](auto progress) {
            return controller->importMediaFromPlatformFiles(files, patient, *scopePointer, userId,
                                                            progress);
        };
        const std::optional<MediaImportResult> result = co_await run(page, import);
        // No result means run() has already reported the error, so nothing more is shown here.
        if (!page || !result) {
            co_return;
        }
        // One error is enough for the result dialog, even if other files succeeded: 4 imported and
        // 1 failed shows the dialog, 5 imported and none failed shows the toast. No success and no
        // error shows nothing.
        if (result->errors.isEmpty() && result->successCount > 0) {
            SnackbarController::showMessageSnackbar(
                page, result->successCount == 1
                          ? QStringLiteral("Photo ajoutée avec succès")
                          : QString::number(result->successCount) +
                                QStringLiteral(" photos ajoutées avec succès"));
            // Set before the refresh, so the date is already waiting when the reloaded list comes
            // in. This slot is keyed by the whole patient, the list by the patient's id.
            scope.read(mediaListScrollDateProvider(), patient)->setState(result->lastMediaDate);
            std::shared_ptr<MediaListNotifier> list =
                scope.read(mediaListNotifierProvider(), patient.id);
            co_await list->refresh();
        } else if (!result->errors.isEmpty()) {
            MediaImportResultHelper::showResultDialog(page, patient, scope, *result);
        }
    } catch (...) {
        if (page) {
            SnackbarController::showErrorSnackbar(page, std::current_exception());
        }
    }
}

} // namespace orvanta
