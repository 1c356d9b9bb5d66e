#pragma once

#include <QList>
#include <QString>

namespace orvanta {

// The two orders of the patient list, in the order the sort menu lists them.
enum class PatientListSortOption {
    alphabetical,
    recent,
};

// "PatientListSortOption." followed by the value's name.
QString textOf(PatientListSortOption option);
// The sort menu's label: "Ordre alphabétique", "Patients récents".
QString labelFor(PatientListSortOption option);
QList<PatientListSortOption> allPatientListSortOptions();

} // namespace orvanta
