#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/dialogs/patient_names_dialog.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace orvanta {

// The entries of the shared patient list at this moment: its patients when loaded, none while
// it is loading, failed or not built yet.
QList<PatientEntity> listedPatientsNow();

// Shows the creation dialog over the window of context, modal and not closed by a click
// outside; answers the created patient, or none when the user cancels.
QCoro::Task<std::optional<PatientEntity>>
showCreatePatientDialog(QWidget* context, PatientNamesDialog::SubmitAction onSubmit,
                        std::optional<QString> initialFirstName = std::nullopt,
                        std::optional<QString> initialLastName = std::nullopt,
                        std::optional<QString> title = std::nullopt);

// Gives the patient controller its dialogs: creation, edit and deletion confirmation (the
// deletion counts the patient's pictures with the media use case).
void installPatientDialogs();

} // namespace orvanta
