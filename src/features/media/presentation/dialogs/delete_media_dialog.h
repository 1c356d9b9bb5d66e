#pragma once

#include "platform/widgets/card_dialog.h"
#include "src/features/media/domain/entities/media_entity.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace orvanta {

class ProgressRing;

// "Suppression": the question, the picture's thumbnail and, after a failed try, the error. It
// closes with Accepted once the deletion succeeded; a failure leaves it open for another try.
// Neither a click outside nor Escape closes it.
class DeleteMediaDialog : public CardDialog {
    Q_OBJECT
public:
    using DeleteAction = std::function<QCoro::Task<>()>;
    static inline const QString kFailureText =
        QStringLiteral("Une erreur est survenue lors de la suppression de l'image");

    DeleteMediaDialog(QWidget* context, MediaEntity media, PatientEntity patient,
                      DeleteAction action);

    bool isDeleting() const { return m_deleting; }
    QString errorText() const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* deleteButton() const { return m_delete; }

private:
    QCoro::Task<> runDeletion();
    void render();

    MediaEntity m_media;
    PatientEntity m_patient;
    DeleteAction m_action;
    bool m_deleting = false;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_delete = nullptr;
    ProgressRing* m_ring = nullptr;
};

} // namespace orvanta
