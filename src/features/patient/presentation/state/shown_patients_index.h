#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"
#include "src/features/patient/presentation/state/patient_list_sort_option.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace orvanta {

// The patients the list shows, in their order: positions into the list they come from, so that
// a search over a large list copies no patient.
class ShownPatients {
public:
    ShownPatients() = default;
    ShownPatients(std::shared_ptr<const QList<PatientEntity>> patients, std::vector<int> positions)
        : m_patients(std::move(patients))
        , m_positions(std::move(positions))
    {}

    int size() const { return static_cast<int>(m_positions.size()); }
    bool isEmpty() const { return m_positions.empty(); }
    const PatientEntity& at(int index) const { return (*m_patients)[m_positions[index]]; }
    QList<PatientEntity> toList() const;

private:
    std::shared_ptr<const QList<PatientEntity>> m_patients;
    std::vector<int> m_positions;
};

// The patients that the list shows for a search text and an order: those whose lower-cased
// full name contains the lower-cased text (as typed, blanks included; the empty text keeps
// everyone), alphabetical (lower-cased full name, then lower-cased first name, code unit by
// code unit) or newest first. The lower-cased names are laid out once per list and per order
// in one block of text each, so that a keystroke costs one pass over contiguous memory.
class ShownPatientsIndex {
public:
    ShownPatientsIndex();
    explicit ShownPatientsIndex(QList<PatientEntity> patients);

    const QList<PatientEntity>& patients() const { return *m_patients; }
    ShownPatients shown(const QString& filterText, PatientListSortOption order) const;

private:
    // The lower-cased full names in one order, back to back.
    struct OrderedNames {
        std::vector<int> positions;
        QString names;
        // Where each name starts in names; one more entry for the end.
        std::vector<int> starts;
    };
    static OrderedNames lay(std::vector<int> positions, const QStringList& lowerFullNames);

    std::shared_ptr<const QList<PatientEntity>> m_patients;
    OrderedNames m_alphabetical;
    OrderedNames m_recent;
};

} // namespace orvanta
