/*
 * Orders patients by name or by date of last change. Each sort tests its comparison for a negative
 * answer inside std::stable_sort, so patients that compare equal keep their previous relative
 * order.
 */
#include "src/features/patient/domain/utils/patient_utility.h"

#include <algorithm>

namespace orvanta {

namespace {
int compareCodeUnits(const QString& a, const QString& b)
{
    const qsizetype length = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t left = a.at(i).unicode();
        const char16_t right = b.at(i).unicode();
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    // The shared prefix is equal here, so length decides and the shorter string goes first: "ann"
    // against "anna" gives -1.
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}
} // namespace

int PatientUtility::compareAlphabetically(const PatientEntity& a, const PatientEntity& b)
{
    const int byFullName = compareCodeUnits(a.fullName().toLower(), b.fullName().toLower());
    if (byFullName != 0) {
        return byFullName;
    }
    // Reached on equal full names alone; the first name breaks the tie.
    return compareCodeUnits(a.firstName.toLower(), b.firstName.toLower());
}

QList<PatientEntity>& PatientUtility::sortAlphabetically(QList<PatientEntity>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const PatientEntity& a, const PatientEntity& b) {
        return compareAlphabetically(a, b) < 0;
    });
    return list;
}

int PatientUtility::compareByLastModifiedDate(const PatientEntity& a, const PatientEntity& b)
{
    // Milliseconds since the epoch compare instants, whatever time zone each date carries.
    const qint64 left = a.lastModifiedDate.toMSecsSinceEpoch();
    const qint64 right = b.lastModifiedDate.toMSecsSinceEpoch();
    if (left == right) {
        return 0;
    }
    // Newest first: 2000 in a against 1000 in b gives -1, which puts a ahead.
    return right < left ? -1 : 1;
}

QList<PatientEntity>& PatientUtility::sortByLastModifiedDate(QList<PatientEntity>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const PatientEntity& a, const PatientEntity& b) {
        return compareByLastModifiedDate(a, b) < 0;
    });
    return list;
}

} // namespace orvanta
