#pragma once

#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/state/shown_patients_index.h"

#include <QList>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;

namespace orvanta {

class PatientListAppBar;
class PatientListFilterState;
class PatientListSectionData;
class PatientListSectionEmpty;
class PatientListSectionError;
class PatientListSectionLoading;
class PatientListSortState;

// What the patient list's views do when the user acts.
struct PatientListSectionActions {
    // "Réessayer" and the reload button.
    std::function<void()> refresh;
    std::function<void()> addPatient;
    std::function<void(const PatientEntity& patient)> openPatient;
    std::function<void(const PatientEntity& patient, const QPoint& globalPos)> showContextMenu;
};

// The patient list for one state of the list: loading, failed (message and "Réessayer"), or
// loaded: the app bar over the cards of the shown patients, or over "Aucun patient n'a été
// trouvé" when none is left. The shown patients follow the list, the search text and the order.
class PatientListSectionStateLayout : public QWidget {
    Q_OBJECT
public:
    using Value = AsyncValue<QList<PatientEntity>>;

    PatientListSectionStateLayout(std::shared_ptr<PatientListFilterState> filter,
                                  std::shared_ptr<PatientListSortState> sort,
                                  PatientListSectionActions actions, QWidget* parent);

    void setValue(const Value& value);
    // The patients in the grid, in its order.
    const ShownPatients& shownPatients() const { return m_shown; }

    PatientListSectionLoading* loadingView() const { return m_loading; }
    PatientListSectionError* errorView() const { return m_error; }
    QWidget* loadedView() const { return m_loaded; }
    PatientListAppBar* appBar() const { return m_appBar; }
    PatientListSectionData* grid() const { return m_grid; }
    PatientListSectionEmpty* emptyView() const { return m_empty; }
    // The view in front: one of the above.
    QWidget* currentView() const;

private:
    void updateShown();

    std::shared_ptr<PatientListFilterState> m_filter;
    std::shared_ptr<PatientListSortState> m_sort;
    PatientListSectionActions m_actions;
    ShownPatientsIndex m_index;
    ShownPatients m_shown;
    QStackedWidget* m_states = nullptr;
    QStackedWidget* m_loadedContent = nullptr;
    PatientListSectionLoading* m_loading = nullptr;
    PatientListSectionError* m_error = nullptr;
    QWidget* m_loaded = nullptr;
    PatientListAppBar* m_appBar = nullptr;
    PatientListSectionData* m_grid = nullptr;
    PatientListSectionEmpty* m_empty = nullptr;
    StateSubscription m_filterSubscription;
    StateSubscription m_sortSubscription;
};

} // namespace orvanta
