#pragma once

#include "src/features/patient/presentation/dialogs/patient_names_dialog.h"

namespace orvanta {

// "Editer le patient", filled with the patient's names. Empty names go to the server, which
// decides; a name that another listed patient bears is refused before anything is sent (the
// edited patient itself, named by editedPatientId, does not count).
class EditPatientDialog : public PatientNamesDialog {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Editer le patient");
    static inline const QString kFailureError =
        QStringLiteral("Une erreur est survenue lors de la mise à jour du patient");

    EditPatientDialog(QWidget* host, const QString& initialFirstName,
                      const QString& initialLastName, SubmitAction onSubmit,
                      ListedPatients listedPatients, const QString& editedPatientId);

protected:
    std::optional<QString> refusal(const QString& firstName,
                                   const QString& lastName) const override;
    QString failureText() const override { return kFailureError; }

private:
    QString m_editedPatientId;
};

} // namespace orvanta
