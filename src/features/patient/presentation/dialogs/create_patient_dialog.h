#pragma once

#include "src/features/patient/presentation/dialogs/patient_names_dialog.h"

namespace orvanta {

// "Nouveau patient" (or the title it is given), with optional prefilled names. Refuses empty
// names and a name that the patient list already holds before anything is sent.
class CreatePatientDialog : public PatientNamesDialog {
    Q_OBJECT
public:
    static inline const QString kDefaultTitle = QStringLiteral("Nouveau patient");
    static inline const QString kRequiredError = QStringLiteral("Le nom et le prénom sont requis.");
    static inline const QString kFailureError =
        QStringLiteral("Une erreur est survenue lors de la création du patient");

    CreatePatientDialog(QWidget* host, SubmitAction onSubmit, ListedPatients listedPatients,
                        const std::optional<QString>& initialFirstName = std::nullopt,
                        const std::optional<QString>& initialLastName = std::nullopt,
                        const std::optional<QString>& title = std::nullopt);

protected:
    std::optional<QString> refusal(const QString& firstName,
                                   const QString& lastName) const override;
    QString failureText() const override { return kFailureError; }
};

} // namespace orvanta
