#pragma once

#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QPoint>
#include <QWidget>

#include <memory>

namespace orvanta {

class PatientListNotifier;
class PatientListSectionStateLayout;
struct PatientListSectionActions;

// The home page's body: the signed-in user's patient list as the shared list holder has it,
// with its search, order, reload and creation; a card opens the patient's page.
class PatientListSectionState : public QWidget {
    Q_OBJECT
public:
    explicit PatientListSectionState(QWidget* parent);
    ~PatientListSectionState() override;

    PatientListSectionStateLayout* layoutView() const { return m_layout; }

    // Pushes the patient's page over the navigator that holds context (fade route); completes
    // when that page is closed.
    static QCoro::Task<> openPatientPage(QWidget* context, PatientEntity patient);

    // What the list's controls do on a screen that shows it: "Réessayer" reloads the shared
    // list, the add button creates a patient and opens its page, a card opens its patient's
    // page and a right click shows the patient's menu; failures are shown as toasts.
    static PatientListSectionActions actionsFor(QWidget* context);

private:
    static QCoro::Task<> refresh(QWidget* context);
    static QCoro::Task<> addPatient(QWidget* context);
    static QCoro::Task<> showContextMenu(QWidget* context, PatientEntity patient, QPoint globalPos);

    std::shared_ptr<PatientListNotifier> m_notifier;
    PatientListSectionStateLayout* m_layout = nullptr;
    StateSubscription m_subscription;
};

} // namespace orvanta
