/*
 * Switches the patient list between loading, error and loaded views with two nested stacks. The
 * outer stack picks the state; the inner one picks grid or empty view, so the app bar stays in
 * place when a search matches nothing. setValue rebuilds the index from a new list, while a filter
 * or sort change only calls updateShown, which queries the existing index again. User actions
 * leave through the callbacks in m_actions.
 */
#include "src/features/patient/presentation/widgets/patient_list_section_state_layout.h"

#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"
#include "src/features/patient/presentation/widgets/patient_list_app_bar.h"
#include "src/features/patient/presentation/widgets/patient_list_section_data.h"
#include "src/features/patient/presentation/widgets/patient_list_section_empty.h"
#include "src/features/patient/presentation/widgets/patient_list_section_error.h"
#include "src/features/patient/presentation/widgets/patient_list_section_loading.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvanta {

namespace {
// Calling an empty std::function throws std::bad_function_call, so an action left unset is skipped
// here and its control simply does nothing.
template <typename F, typename... Args> void call(const F& action, Args&&... args)
{
    if (action) {
        action(std::forward<Args>(args)...);
    }
}
} // namespace

PatientListSectionStateLayout::PatientListSectionStateLayout(
    std::shared_ptr<PatientListFilterState> filter, std::shared_ptr<PatientListSortState> sort,
    PatientListSectionActions actions, QWidget* parent)
    : QWidget(parent)
    , m_filter(std::move(filter))
    , m_sort(std::move(sort))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("PatientListSectionStateLayout"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_states = new QStackedWidget(this);
    layout->addWidget(m_states);

    m_loading = new PatientListSectionLoading(m_states);
    m_error = new PatientListSectionError([this]() { call(m_actions.refresh); }, m_states);

    m_loaded = new QWidget(m_states);
    m_loaded->setObjectName(QStringLiteral("PatientListSectionLoaded"));
    auto* column = new QVBoxLayout(m_loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = new PatientListAppBar(
        m_filter, m_sort, [this]() { call(m_actions.refresh); },
        [this]() { call(m_actions.addPatient); }, m_loaded);
    column->addWidget(m_appBar);
    m_loadedContent = new QStackedWidget(m_loaded);
    m_grid = new PatientListSectionData(m_loadedContent);
    m_empty = new PatientListSectionEmpty(m_loadedContent);
    m_loadedContent->addWidget(m_grid);
    m_loadedContent->addWidget(m_empty);
    // The stretch of 1 gives the content the height that the app bar leaves over.
    column->addWidget(m_loadedContent, 1);

    m_states->addWidget(m_loading);
    m_states->addWidget(m_error);
    m_states->addWidget(m_loaded);

    connect(m_grid, &PatientListSectionData::patientClicked, this,
            [this](const PatientEntity& patient) { call(m_actions.openPatient, patient); });
    connect(m_grid, &PatientListSectionData::patientContextMenuRequested, this,
            [this](const PatientEntity& patient, const QPoint& globalPos) {
                call(m_actions.showContextMenu, patient, globalPos);
            });

    // These subscriptions come after the views are built because updateShown uses the grid and the
    // inner stack.
    m_filterSubscription = StateSubscription(m_filter, [this](const QString&) { updateShown(); });
    m_sortSubscription =
        StateSubscription(m_sort, [this](PatientListSortOption) { updateShown(); });
    m_states->setCurrentWidget(m_loading);
}

void PatientListSectionStateLayout::setValue(const Value& value)
{
    // Loading is tested first and so wins over an error. Both early returns leave m_index and
    // m_shown as they were, so shownPatients still gives the previous list meanwhile.
    if (value.isLoading()) {
        m_states->setCurrentWidget(m_loading);
        return;
    }
    if (value.hasError()) {
        m_error->setError(value.errorPtr());
        m_states->setCurrentWidget(m_error);
        return;
    }
    // The cards are brought up to date before the loaded view comes to the front, so the previous
    // list is not displayed in between.
    m_index = ShownPatientsIndex(value.value());
    updateShown();
    m_states->setCurrentWidget(m_loaded);
}

QWidget* PatientListSectionStateLayout::currentView() const
{
    QWidget* state = m_states->currentWidget();
    // The loaded state is only a container, so the answer is the view in front inside it.
    if (state == m_loaded) {
        return m_loadedContent->currentWidget();
    }
    return state;
}

// Touches the inner stack only, so a search or order change during loading or after an error does
// not bring the loaded view forward. With three patients and a search matching none, m_shown is
// empty: the grid is emptied too and m_empty is put in front.
void PatientListSectionStateLayout::updateShown()
{
    m_shown = m_index.shown(m_filter->state(), m_sort->state());
    m_grid->setPatients(m_shown);
    m_loadedContent->setCurrentWidget(m_shown.isEmpty() ? static_cast<QWidget*>(m_empty)
                                                        : static_cast<QWidget*>(m_grid));
}

} // namespace orvanta
