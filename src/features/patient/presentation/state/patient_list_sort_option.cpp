/*
 * Maps each order of the patient list to a fixed identifier and to a French menu label, and lists
 * the orders for the menu. Both switches name the enumerators without a default, and a value
 * outside them falls through to an empty string.
 */
#include "src/features/patient/presentation/state/patient_list_sort_option.h"

namespace orvanta {

QString textOf(PatientListSortOption option)
{
    switch (option) {
    case PatientListSortOption::alphabetical:
        return QStringLiteral("PatientListSortOption.alphabetical");
    case PatientListSortOption::recent:
        return QStringLiteral("PatientListSortOption.recent");
    }
    return {};
}

QString labelFor(PatientListSortOption option)
{
    switch (option) {
    case PatientListSortOption::alphabetical:
        return QStringLiteral("Ordre alphabétique");
    case PatientListSortOption::recent:
        return QStringLiteral("Patients récents");
    }
    return {};
}

QList<PatientListSortOption> allPatientListSortOptions()
{
    return {PatientListSortOption::alphabetical, PatientListSortOption::recent};
}

} // namespace orvanta
