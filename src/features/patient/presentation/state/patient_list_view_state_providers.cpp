/*
 * Defines the two process-lifetime providers behind the patient list's search text and order. Each
 * is a function-local static, built on the first call and returned by reference, so callers share
 * one provider object whose address stays the same.
 */
#include "src/features/patient/presentation/state/patient_list_filter_state.h"
#include "src/features/patient/presentation/state/patient_list_sort_state.h"

namespace orvanta {

const Provider<PatientListFilterState>& patientListFilterStateProvider()
{
    // Sign-out keeps the search text and the order.
    static const Provider<PatientListFilterState> provider(
        QStringLiteral("patientListFilter"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<PatientListFilterState>(); });
    return provider;
}

const Provider<PatientListSortState>& patientListSortStateProvider()
{
    static const Provider<PatientListSortState> provider(
        QStringLiteral("patientListSort"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<PatientListSortState>(); });
    return provider;
}

} // namespace orvanta
