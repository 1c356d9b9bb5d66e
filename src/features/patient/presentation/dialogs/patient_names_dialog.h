#pragma once

#include "platform/widgets/scrim_dialog.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QLabel;
class QPushButton;
class QToolButton;

namespace orvanta {

class ElidedLabel;
class ProgressRing;

// The layout and the submission shared by the create and the edit dialogs: a title with a button
// that swaps the two names, "Nom" (last name) over "Prénom" (first name), a red error line when
// there is one, "Annuler" and "Valider". While the action runs everything is disabled and
// "Valider" shows a small ring. The action's failure keeps the dialog open with the typed names
// and the dialog's French error line. A click outside or Escape does not close it.
class PatientNamesDialog : public ScrimDialog {
    Q_OBJECT
public:
    // Runs the server operation with the trimmed first and last names; answers the patient.
    using SubmitAction =
        std::function<QCoro::Task<PatientEntity>(QString firstName, QString lastName)>;
    // The entries of the shared patient list at this moment (none while it is not loaded).
    using ListedPatients = std::function<QList<PatientEntity>()>;

    static inline const QString kSwapTooltip = QStringLiteral("Inverser nom et prénom");
    static inline const QString kDuplicateError =
        QStringLiteral("Un patient avec ce nom existe déjà.");

    QString title() const;
    QLineEdit* lastNameField() const { return m_lastName; }
    QLineEdit* firstNameField() const { return m_firstName; }
    QToolButton* swapButton() const { return m_swap; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* submitButton() const { return m_submit; }
    QLabel* errorLabel() const { return m_error; }
    // The error line, empty when none is shown.
    QString errorText() const;
    bool isBusy() const { return m_busy; }
    // Whether "Valider" shows its ring instead of its label.
    bool isSubmitShowingProgress() const;
    // The patient the action answered, once the dialog closed with it.
    const std::optional<PatientEntity>& result() const { return m_result; }

    // "Valider".
    void submit();
    void swapNames();

    // Whether a listed patient other than the one with exceptId bears this name: lower-cased
    // last name, one blank, first name, against each listed patient's lower-cased full name.
    static bool isNameListed(const QList<PatientEntity>& listed, const QString& firstName,
                             const QString& lastName, const QString& exceptId = QString());

protected:
    PatientNamesDialog(QWidget* host, const QString& title, const QString& firstName,
                       const QString& lastName, SubmitAction onSubmit,
                       ListedPatients listedPatients);

    // A reason to refuse the trimmed names before anything is sent, or none.
    virtual std::optional<QString> refusal(const QString& firstName,
                                           const QString& lastName) const = 0;
    // The error line when the action fails.
    virtual QString failureText() const = 0;

    QList<PatientEntity> listedPatients() const;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QCoro::Task<> run();
    void setBusy(bool busy);
    void setError(const QString& text);

    SubmitAction m_onSubmit;
    ListedPatients m_listedPatients;
    ElidedLabel* m_title = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_firstName = nullptr;
    QToolButton* m_swap = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_submit = nullptr;
    ProgressRing* m_submitRing = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_errorGap = nullptr;
    bool m_busy = false;
    std::optional<PatientEntity> m_result;
};

} // namespace orvanta
