/*
 * Runs the create, edit and delete flows around dialogs that are registered from outside. Each
 * flow takes its dialog function from one store shared by all controllers, wraps the matching
 * service call in a callback, and waits for the dialog's answer. The context menu waits for a
 * choice and then enters the same edit or delete flow. Flows outlive the call that started them,
 * so they hold their own service handle, while the AppScope is only referenced and must stay alive
 * until they end.
 */
#include "src/features/patient/presentation/controllers/patient_controller.h"

#include "src/core/presentation/snackbar_controller.h"
#include "src/features/api_server/data/utils/async_wakeup.h"
#include "src/features/patient/application/patient_application_service.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace orvanta {

namespace {
// Built on first use and then kept for the whole process. Until setDialogs() fills it, its
// functions are empty and the flows end at once with none or false.
PatientDialogs& dialogStore()
{
    static PatientDialogs store;
    return store;
}
} // namespace

QString textForm(PatientContextMenuAction action)
{
    switch (action) {
    case PatientContextMenuAction::Edit:
        return QStringLiteral("PatientContextMenuAction.edit");
    case PatientContextMenuAction::Delete:
        return QStringLiteral("PatientContextMenuAction.delete");
    }
    return QString();
}

PatientController::PatientController(std::shared_ptr<PatientApplicationService> service)
    : m_service(std::move(service))
{}

void PatientController::setDialogs(PatientDialogs dialogs)
{
    dialogStore() = std::move(dialogs);
}

const PatientDialogs& PatientController::dialogs()
{
    return dialogStore();
}

QCoro::Task<std::optional<PatientEntity>>
PatientController::createPatientWithDialog(QWidget* context, AppScope& scope, QString userId)
{
    // A copy, not a reference into the store: setDialogs() may replace the stored function while
    // this flow is waiting.
    const auto show = dialogs().create;
    if (!show) {
        co_return std::nullopt;
    }
    // Taken before the first suspension. From here on the flow no longer touches the controller,
    // which may be gone when the user submits.
    const auto service = m_service;
    AppScope* scopePointer = &scope;
    // The dialog may call this again after a failed attempt, so userId is copied into each service
    // call and stays in the capture for the next one.
    PatientDialogs::Submit submit = [service, scopePointer, userId](QString firstName,
                                                                    QString lastName) {
        return service->addPatient(std::move(firstName), std::move(lastName), *scopePointer,
                                   userId);
    };
    // The dialog's task lives in a local: no temporary may sit inside the co_await.
    QCoro::Task<std::optional<PatientEntity>> shown = show(context, std::move(submit));
    co_return co_await std::move(shown);
}

QCoro::Task<std::optional<PatientEntity>>
PatientController::editPatientWithDialog(QWidget* context, PatientEntity patient, AppScope& scope,
                                         QString userId)
{
    // Forwards to a static coroutine, whose frame holds the service handle and no pointer to this
    // controller.
    return editWithDialog(m_service, context, std::move(patient), scope, std::move(userId));
}

QCoro::Task<std::optional<PatientEntity>>
PatientController::editWithDialog(Service service, QWidget* context, PatientEntity patient,
                                  AppScope& scope, QString userId)
{
    const auto show = dialogs().edit;
    if (!show) {
        co_return std::nullopt;
    }
    // The screen can be destroyed while the dialog is open; the guard then reads null, where the
    // raw context pointer would dangle.
    QPointer<QWidget> guard(context);
    AppScope* scopePointer = &scope;
    PatientDialogs::Submit submit = [service, scopePointer, userId, patient](QString firstName,
                                                                             QString lastName) {
        return service->updatePatient(std::move(firstName), std::move(lastName), patient,
                                      *scopePointer, userId);
    };
    QCoro::Task<std::optional<PatientEntity>> shown = show(context, patient, std::move(submit));
    const std::optional<PatientEntity> updated = co_await std::move(shown);
    // A cancelled edit or a vanished screen gives no toast, yet the updated patient is still
    // returned in the second case.
    if (updated && guard) {
        SnackbarController::showMessageSnackbar(guard, QStringLiteral("Patient mis à jour"));
    }
    co_return updated;
}

QCoro::Task<bool> PatientController::deletePatientWithConfirmation(QWidget* context,
                                                                   PatientEntity patient,
                                                                   AppScope& scope, QString userId)
{
    return deleteWithConfirmation(m_service, context, std::move(patient), scope, std::move(userId));
}

QCoro::Task<bool> PatientController::deleteWithConfirmation(Service service, QWidget* context,
                                                            PatientEntity patient, AppScope& scope,
                                                            QString userId)
{
    const auto show = dialogs().confirmDelete;
    if (!show) {
        co_return false;
    }
    AppScope* scopePointer = &scope;
    PatientDialogs::DeleteAction deleteAction = [service, scopePointer, userId, patient]() {
        return service->deletePatient(patient, *scopePointer, userId);
    };
    QCoro::Task<std::optional<bool>> shown =
        show(context, patient, userId, std::move(deleteAction));
    const std::optional<bool> deleted = co_await std::move(shown);
    // A dialog that closes without an answer counts as not deleted.
    co_return deleted.value_or(false);
}

QCoro::Task<> PatientController::showPatientContextMenu(QWidget* context, PatientEntity patient,
                                                        QPoint globalPosition, AppScope& scope,
                                                        QString userId)
{
    QPointer<QWidget> guard(context);
    if (!guard) {
        co_return;
    }
    const Service service = m_service;
    auto* menu = new QMenu(context);
    menu->setObjectName(QStringLiteral("patientContextMenu"));
    // The menu is a child of the screen; without this attribute each opened menu would stay in
    // memory until the screen itself goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(
        QStringLiteral("QMenu::item { min-height: 48px; padding: 0 24px 0 16px; }"));
    QAction* edit = menu->addAction(QStringLiteral("Editer"));
    QAction* remove = menu->addAction(QStringLiteral("Supprimer"));
    auto wakeup = std::make_shared<AsyncWakeup>();
    // Shared with the two lambdas because the menu can be deleted before this coroutine reads the
    // choice. It stays empty when the menu is dismissed without picking an entry.
    auto chosen = std::make_shared<std::optional<PatientContextMenuAction>>();
    QObject::connect(edit, &QAction::triggered, menu,
                     [chosen]() { *chosen = PatientContextMenuAction::Edit; });
    QObject::connect(remove, &QAction::triggered, menu,
                     [chosen]() { *chosen = PatientContextMenuAction::Delete; });
    // The chosen entry's signal comes after the menu hides; the wake-up resumes a turn later.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [wakeup]() { wakeup->notify(); });
    // Covers a menu destroyed along with its screen without being hidden first; otherwise this
    // coroutine could wait forever.
    QObject::connect(menu, &QObject::destroyed, [wakeup]() { wakeup->notify(); });
    menu->popup(globalPosition);
    co_await wakeup->wait();
    // Both are read after the wait: the screen may have gone in the meantime, and a dismissed menu
    // leaves no choice.
    if (!guard || !*chosen) {
        co_return;
    }
    // The first star reaches the shared optional, the second the action inside it, which the check
    // above has shown to be present.
    if (**chosen == PatientContextMenuAction::Delete) {
        co_await deleteWithConfirmation(service, guard, patient, scope, userId);
    } else {
        co_await editWithDialog(service, guard, patient, scope, userId);
    }
}

} // namespace orvanta
