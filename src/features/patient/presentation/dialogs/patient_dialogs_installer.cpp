/*
 * Bridges the patient controller and the dialog classes. Installing fills a PatientDialogs table
 * with coroutines that find the host window, open a dialog over it, wait for the answer and turn
 * it into an optional. Without a host window they answer nullopt and build no dialog. The create
 * and edit dialogs also receive listedPatientsNow as a function, so they read the shared list when
 * they need it.
 */
#include "src/features/patient/presentation/dialogs/patient_dialogs_installer.h"

#include "platform/state/app_scope.h"
#include "src/core/di/service_locator.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/patient/presentation/controllers/patient_controller.h"
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/delete_patient_dialog.h"
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include <QPointer>
#include <QWidget>

namespace orvanta {

namespace {

// A context that is itself a window answers itself, since QWidget::window() does so; a null
// context gives null, which callers take as nothing to show.
QWidget* hostOf(QWidget* context)
{
    return context ? context->window() : nullptr;
}

// The strings come by value because the coroutine's frame must hold them across the wait. An
// exception from the use case passes on to whoever awaits the count.
QCoro::Task<int> countPictures(QString patientId, QString userId)
{
    const auto useCase = sl().get<GetMediasUseCase>();
    QCoro::Task<QList<MediaEntity>> medias = useCase->forPatient(patientId, userId);
    const QList<MediaEntity> list = co_await medias;
    co_return static_cast<int>(list.size());
}

QCoro::Task<std::optional<PatientEntity>> showEdit(QWidget* context, PatientEntity patient,
                                                   PatientDialogs::Submit submit)
{
    QWidget* host = hostOf(context);
    if (!host) {
        co_return std::nullopt;
    }
    // QPointer turns null if the dialog is deleted during the wait, which the check after co_await
    // relies on. The id goes along so that the edited patient can be told apart from the others in
    // the list.
    QPointer<EditPatientDialog> dialog =
        new EditPatientDialog(host, patient.firstName, patient.lastName, std::move(submit),
                              &listedPatientsNow, patient.id);
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await answer;
    if (result != QDialog::Accepted || !dialog) {
        co_return std::nullopt;
    }
    // This result() is the optional patient of the names dialog, not the integer code of QDialog
    // held in the local result.
    co_return dialog->result();
}

// Three answers are possible: nullopt when there is no window to ask in, false when the dialog
// closed without being accepted, true when it was accepted.
QCoro::Task<std::optional<bool>> showDelete(QWidget* context, PatientEntity patient, QString userId,
                                            PatientDialogs::DeleteAction deleteAction)
{
    QWidget* host = hostOf(context);
    if (!host) {
        co_return std::nullopt;
    }
    QPointer<DeletePatientDialog> dialog =
        new DeletePatientDialog(host, patient, userId, std::move(deleteAction), &countPictures);
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await answer;
    // Only the awaited code is read here, so the dialog may already be gone.
    co_return result == QDialog::Accepted;
}

// A function pointer carries no default arguments, so this two-parameter form stands between the
// dialog table and showCreatePatientDialog with its optional names and title.
QCoro::Task<std::optional<PatientEntity>> showCreate(QWidget* context,
                                                     PatientDialogs::Submit submit)
{
    QCoro::Task<std::optional<PatientEntity>> shown =
        showCreatePatientDialog(context, std::move(submit));
    co_return co_await shown;
}

} // namespace

QList<PatientEntity> listedPatientsNow()
{
    // The holder is kept in a local because loaded points into its state; the list is copied out
    // before the holder is released.
    const auto holder = AppScope::instance().peek(patientListNotifierProvider());
    if (!holder) {
        return {};
    }
    const QList<PatientEntity>* loaded = holder->state().valueOrNull();
    return loaded ? *loaded : QList<PatientEntity>();
}

QCoro::Task<std::optional<PatientEntity>>
showCreatePatientDialog(QWidget* context, PatientNamesDialog::SubmitAction onSubmit,
                        std::optional<QString> initialFirstName,
                        std::optional<QString> initialLastName, std::optional<QString> title)
{
    QWidget* host = hostOf(context);
    if (!host) {
        co_return std::nullopt;
    }
    QPointer<CreatePatientDialog> dialog = new CreatePatientDialog(
        host, std::move(onSubmit), &listedPatientsNow, initialFirstName, initialLastName, title);
    QCoro::Task<int> answer = ScrimDialog::openAndAwait(dialog.data());
    const int result = co_await answer;
    // The dialog is deleted later; its result is still at hand in this turn.
    if (result != QDialog::Accepted || !dialog) {
        co_return std::nullopt;
    }
    co_return dialog->result();
}

void installPatientDialogs()
{
    PatientDialogs dialogs;
    dialogs.create = &showCreate;
    dialogs.edit = &showEdit;
    dialogs.confirmDelete = &showDelete;
    PatientController::setDialogs(std::move(dialogs));
}

} // namespace orvanta
