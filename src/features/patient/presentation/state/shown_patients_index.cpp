/*
 * Sorts a patient list once in both orders, then answers each search by filtering one of the
 * prepared orders. The constructor computes lower-cased names and time stamps and sorts positions
 * rather than patients, and lay() packs the names of each order into one string. shown() scans
 * that string and returns the matching positions with a shared pointer to the list, so a result
 * stays valid after the index is gone.
 */
#include "src/features/patient/presentation/state/shown_patients_index.h"

#include <QStringView>

#include <algorithm>
#include <numeric>

namespace orvanta {

QList<PatientEntity> ShownPatients::toList() const
{
    QList<PatientEntity> result;
    result.reserve(size());
    // A default-constructed object has a null m_patients but also no positions, so the pointer is
    // not dereferenced.
    for (int position : m_positions) {
        result.append((*m_patients)[position]);
    }
    return result;
}

// Holds an empty list rather than a null pointer, so patients() can dereference it; with no
// positions, shown() does not read the empty starts.
ShownPatientsIndex::ShownPatientsIndex()
    : m_patients(std::make_shared<const QList<PatientEntity>>())
{}

ShownPatientsIndex::ShownPatientsIndex(QList<PatientEntity> patients)
    : m_patients(std::make_shared<const QList<PatientEntity>>(std::move(patients)))
{
    const QList<PatientEntity>& list = *m_patients;
    const int count = static_cast<int>(list.size());
    QStringList lowerFullNames;
    QStringList lowerFirstNames;
    lowerFullNames.reserve(count);
    lowerFirstNames.reserve(count);
    std::vector<qint64> dateMs;
    dateMs.reserve(count);
    for (const PatientEntity& patient : list) {
        lowerFullNames.append(patient.fullName().toLower());
        lowerFirstNames.append(patient.firstName.toLower());
        dateMs.push_back(patient.lastModifiedDate.toMSecsSinceEpoch());
    }

    const auto alphabeticalLess = [&](int a, int b) {
        const int byFullName = lowerFullNames[a].compare(lowerFullNames[b]);
        if (byFullName != 0) {
            return byFullName < 0;
        }
        return lowerFirstNames[a].compare(lowerFirstNames[b]) < 0;
    };
    std::vector<int> alphabetical(count);
    std::iota(alphabetical.begin(), alphabetical.end(), 0);
    // The shared list is kept in this order already; sort only when it is not.
    if (!std::is_sorted(alphabetical.begin(), alphabetical.end(), alphabeticalLess)) {
        std::stable_sort(alphabetical.begin(), alphabetical.end(), alphabeticalLess);
    }
    // Newest first; patients of one instant stay in alphabetical order.
    std::vector<int> recent = alphabetical;
    std::stable_sort(recent.begin(), recent.end(),
                     [&](int a, int b) { return dateMs[a] > dateMs[b]; });
    // alphabetical can be moved from here because recent already holds its own copy.
    m_alphabetical = lay(std::move(alphabetical), lowerFullNames);
    m_recent = lay(std::move(recent), lowerFullNames);
}

ShownPatientsIndex::OrderedNames ShownPatientsIndex::lay(std::vector<int> positions,
                                                         const QStringList& lowerFullNames)
{
    OrderedNames ordered;
    qsizetype total = 0;
    for (const QString& name : lowerFullNames) {
        total += name.size();
    }
    ordered.names.reserve(total);
    ordered.starts.reserve(positions.size() + 1);
    for (int position : positions) {
        ordered.starts.push_back(static_cast<int>(ordered.names.size()));
        ordered.names.append(lowerFullNames[position]);
    }
    // The closing entry lets shown() take each length as starts[k + 1] - starts[k], the last name
    // included: "ab" and "cde" give starts 0, 2, 5.
    ordered.starts.push_back(static_cast<int>(ordered.names.size()));
    ordered.positions = std::move(positions);
    return ordered;
}

ShownPatients ShownPatientsIndex::shown(const QString& filterText,
                                        PatientListSortOption order) const
{
    const OrderedNames& ordered =
        order == PatientListSortOption::recent ? m_recent : m_alphabetical;
    if (filterText.isEmpty()) {
        return ShownPatients(m_patients, ordered.positions);
    }
    const QString needle = filterText.toLower();
    const QChar* names = ordered.names.constData();
    std::vector<int> kept;
    const std::size_t count = ordered.positions.size();
    for (std::size_t k = 0; k < count; ++k) {
        // Each name is searched through its own view, so a match cannot straddle two neighbours:
        // with "ab" and "cd" side by side, "bc" finds nothing.
        const QStringView name(names + ordered.starts[k],
                               ordered.starts[k + 1] - ordered.starts[k]);
        if (name.contains(needle)) {
            kept.push_back(ordered.positions[k]);
        }
    }
    return ShownPatients(m_patients, std::move(kept));
}

} // namespace orvanta
