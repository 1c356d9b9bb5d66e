#pragma once

#include "platform/widgets/scrim_dialog.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvanta {

class ProgressRing;
class WrappingLabel;

// "Suppression": asks whether to delete the patient together with its pictures, counted when
// the dialog opens (a failed count says 0). "Supprimer" runs the delete action and closes with
// Accepted on success; a failure keeps the dialog open with its red line. "Annuler" answers
// Rejected. A click outside or Escape does not close it.
class DeletePatientDialog : public ScrimDialog {
    Q_OBJECT
public:
    using DeleteAction = std::function<QCoro::Task<>()>;
    // The number of the patient's pictures.
    using PictureCounter = std::function<QCoro::Task<int>(QString patientId, QString userId)>;

    static inline const QString kTitle = QStringLiteral("Suppression");
    static inline const QString kFailureError =
        QStringLiteral("Une erreur est survenue lors de la suppression du patient");

    DeletePatientDialog(QWidget* host, const PatientEntity& patient, const QString& userId,
                        DeleteAction onDelete, PictureCounter countPictures);

    // "Êtes-vous sûr de vouloir supprimer le patient NAME ainsi que ses N photos ?"
    static QString questionFor(const PatientEntity& patient, int pictureCount);

    const PatientEntity& patient() const { return m_patient; }
    // None while counting.
    const std::optional<int>& pictureCount() const { return m_pictureCount; }
    WrappingLabel* questionLabel() const { return m_question; }
    QString questionText() const;
    QLabel* errorLabel() const { return m_error; }
    QString errorText() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }
    bool isBusy() const { return m_busy; }
    // Whether "Supprimer" shows its ring instead of its label.
    bool isDeleteShowingProgress() const;

    void confirmDelete();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    QCoro::Task<> count();
    QCoro::Task<> runDelete();
    void render();

    PatientEntity m_patient;
    QString m_userId;
    DeleteAction m_onDelete;
    PictureCounter m_countPictures;
    std::optional<int> m_pictureCount;
    bool m_countStarted = false;
    bool m_busy = false;
    ProgressRing* m_countRing = nullptr;
    WrappingLabel* m_question = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_delete = nullptr;
    ProgressRing* m_deleteRing = nullptr;
};

} // namespace orvanta
