/*
 * Gives access to what the three alternatives of the page state share, whichever of them is held,
 * and writes the state as text. Reading or replacing the patients goes through std::visit, which
 * relies on each alternative having a field named patients. The set behind selection lookups is
 * built from the ordered list at its first use.
 */
#include "src/features/media/mass_import/presentation/state/mass_import_data_state.h"

namespace orvanta {

namespace {
QString patientsText(const QList<PatientEntity>& patients)
{
    QStringList parts;
    for (const PatientEntity& patient : patients) {
        parts.append(patient.toString());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

MassImportDataState::MassImportDataState()
    : m_value(Loading())
{}

// The set is built once and then kept, so selection must not be changed after the first call. The
// returned reference lives as long as this Ready does.
const QSet<QString>& MassImportDataState::Ready::selectionSet() const
{
    if (!m_selectionSet) {
        m_selectionSet = QSet<QString>(selection.cbegin(), selection.cend());
    }
    return *m_selectionSet;
}

const QList<PatientEntity>& MassImportDataState::patients() const
{
    return std::visit(
        [](const auto& value) -> const QList<PatientEntity>& { return value.patients; }, m_value);
}

MassImportDataState MassImportDataState::withPatients(QList<PatientEntity> patients) const
{
    // The visitor takes its alternative by value, so this state stays unchanged and the copy keeps
    // its kind. A selection set already built is copied along and still fits, as the selection is
    // the same.
    return std::visit(
        [&patients](auto value) {
            value.patients = std::move(patients);
            return MassImportDataState(std::move(value));
        },
        m_value);
}

QString MassImportDataState::toString() const
{
    if (const Loading* value = loading()) {
        return QStringLiteral("MassImportDataState.loading(patients: %1, ignoredFilesCount: %2, "
                              "loadingProgress: %3)")
            .arg(patientsText(value->patients))
            .arg(value->ignoredFilesCount)
            .arg(value->loadingProgress ? QStringLiteral("%1/%2")
                                              .arg(value->loadingProgress->processedCount)
                                              .arg(value->loadingProgress->totalCount)
                                        : QStringLiteral("null"));
    }
    if (const Ready* value = ready()) {
        QStringList groups;
        for (const MassImportGroupContext& context : value->groupContexts) {
            // A group with key k1 and no patient is written as k1:null.
            groups.append(context.group.groupKey + QLatin1Char(':') +
                          (context.patient ? context.patient->id : QStringLiteral("null")));
        }
        return QStringLiteral("MassImportDataState.ready(groupContexts: [%1], selection: {%2}, "
                              "patients: %3, ignoredFilesCount: %4)")
            .arg(groups.join(QStringLiteral(", ")), value->selection.join(QStringLiteral(", ")),
                 patientsText(value->patients))
            .arg(value->ignoredFilesCount);
    }
    const Error* value = error();
    return QStringLiteral("MassImportDataState.error(message: %1, patients: %2)")
        .arg(value->message, patientsText(value->patients));
}

} // namespace orvanta
