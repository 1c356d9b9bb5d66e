#pragma once

#include "platform/state/app_scope.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace orvanta {

class PatientApplicationService;

enum class PatientContextMenuAction { Edit, Delete };
// "PatientContextMenuAction.edit", "PatientContextMenuAction.delete".
QString toString(PatientContextMenuAction action);

// The patient dialogs the controller opens over a screen. Each is modal, not closed by a click
// outside, and runs the given action when the user submits; a failing action shows its French
// error line in the dialog, which stays open.
struct PatientDialogs {
    using Submit = std::function<QCoro::Task<PatientEntity>(QString firstName, QString lastName)>;
    using DeleteAction = std::function<QCoro::Task<>()>;

    // The creation dialog (no prefill, default title): the created patient, or none.
    std::function<QCoro::Task<std::optional<PatientEntity>>(QWidget* context, Submit submit)>
        create;
    // The edit dialog filled with the patient's names: the updated patient, or none.
    std::function<QCoro::Task<std::optional<PatientEntity>>(QWidget* context, PatientEntity patient,
                                                            Submit submit)>
        edit;
    // The deletion confirmation: true when deleted, false or none otherwise.
    std::function<QCoro::Task<std::optional<bool>>(QWidget* context, PatientEntity patient,
                                                   QString userId, DeleteAction deleteAction)>
        confirmDelete;
};

// The patient flows the patient list and the patient page start: the dialogs and the context
// menu. A new controller per lookup; it keeps nothing between calls.
class PatientController {
public:
    explicit PatientController(std::shared_ptr<PatientApplicationService> service);

    // The dialogs the flows open (set once by the feature that draws them).
    static void setDialogs(PatientDialogs dialogs);
    static const PatientDialogs& dialogs();

    QCoro::Task<std::optional<PatientEntity>>
    createPatientWithDialog(QWidget* context, AppScope& scope, QString userId);
    // An information toast "Patient mis à jour" follows a successful edit while the screen is
    // still shown.
    QCoro::Task<std::optional<PatientEntity>>
    editPatientWithDialog(QWidget* context, PatientEntity patient, AppScope& scope, QString userId);
    QCoro::Task<bool> deletePatientWithConfirmation(QWidget* context, PatientEntity patient,
                                                    AppScope& scope, QString userId);
    // A pop-up menu at the screen position with "Editer" and "Supprimer"; the chosen entry runs
    // its flow while the screen is still shown. Completes when that flow has ended.
    QCoro::Task<> showPatientContextMenu(QWidget* context, PatientEntity patient,
                                         QPoint globalPosition, AppScope& scope, QString userId);

private:
    // The flows keep their own handle on the service: a caller may drop the controller while
    // a flow waits for the user.
    using Service = std::shared_ptr<PatientApplicationService>;
    static QCoro::Task<std::optional<PatientEntity>>
    editWithDialog(Service service, QWidget* context, PatientEntity patient, AppScope& scope,
                   QString userId);
    static QCoro::Task<bool> deleteWithConfirmation(Service service, QWidget* context,
                                                    PatientEntity patient, AppScope& scope,
                                                    QString userId);

    Service m_service;
};

} // namespace orvanta
