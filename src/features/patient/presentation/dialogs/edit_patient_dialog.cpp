/*
 * Sets up the names dialog for an existing patient and refuses names already borne by another one.
 * The edited patient's id is kept only for that check.
 */
#include "src/features/patient/presentation/dialogs/edit_patient_dialog.h"

namespace orvanta {

EditPatientDialog::EditPatientDialog(QWidget* host, const QString& initialFirstName,
                                     const QString& initialLastName, SubmitAction onSubmit,
                                     ListedPatients listedPatients, const QString& editedPatientId)
    : PatientNamesDialog(host, kTitle, initialFirstName, initialLastName, std::move(onSubmit),
                         std::move(listedPatients))
    , m_editedPatientId(editedPatientId)
{
    setObjectName(QStringLiteral("EditPatientDialog"));
}

std::optional<QString> EditPatientDialog::refusal(const QString& firstName,
                                                  const QString& lastName) const
{
    // Passing the id leaves the patient's own entry out of the lookup, so submitting unchanged
    // names is not reported as a duplicate of itself.
    if (isNameListed(listedPatients(), firstName, lastName, m_editedPatientId)) {
        return kDuplicateError;
    }
    return std::nullopt;
}

} // namespace orvanta
