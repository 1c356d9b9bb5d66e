#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>

namespace orvanta {

// The two orders patients are listed in. Comparisons answer negative, zero or positive.
class PatientUtility {
public:
    // Lower-cased full names, then lower-cased first names, compared code unit by code unit
    // (no collation: "é" sorts after "z").
    static int compareAlphabetically(const PatientEntity& a, const PatientEntity& b);
    // Sorts the list in place and answers it.
    static QList<PatientEntity>& sortAlphabetically(QList<PatientEntity>& list);

    // The later instant first.
    static int compareByLastModifiedDate(const PatientEntity& a, const PatientEntity& b);
    static QList<PatientEntity>& sortByLastModifiedDate(QList<PatientEntity>& list);
};

} // namespace orvanta
