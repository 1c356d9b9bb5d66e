/*
 * Sets up the names dialog for a new patient and decides which names it refuses. The texts and the
 * submit action go to PatientNamesDialog; refusal() answers an error line, or none when the names
 * may be sent.
 */
#include "src/features/patient/presentation/dialogs/create_patient_dialog.h"

namespace orvanta {

CreatePatientDialog::CreatePatientDialog(QWidget* host, SubmitAction onSubmit,
                                         ListedPatients listedPatients,
                                         const std::optional<QString>& initialFirstName,
                                         const std::optional<QString>& initialLastName,
                                         const std::optional<QString>& title)
    : PatientNamesDialog(host, title.value_or(kDefaultTitle), initialFirstName.value_or(QString()),
                         initialLastName.value_or(QString()), std::move(onSubmit),
                         std::move(listedPatients))
{
    setObjectName(QStringLiteral("CreatePatientDialog"));
}

std::optional<QString> CreatePatientDialog::refusal(const QString& firstName,
                                                    const QString& lastName) const
{
    // Checked before the list lookup, so a missing name gets the "required" message, never the
    // duplicate one.
    if (firstName.isEmpty() || lastName.isEmpty()) {
        return kRequiredError;
    }
    if (isNameListed(listedPatients(), firstName, lastName)) {
        return kDuplicateError;
    }
    return std::nullopt;
}

} // namespace orvanta
