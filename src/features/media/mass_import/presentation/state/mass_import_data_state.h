/*
 * Holds the state of the mass import page as a value: exactly one of Loading, Ready or Error, kept
 * in a variant. Code that shows the state asks loading(), ready() and error() and uses the pointer
 * that is not null. Each alternative carries the patient list, so it survives the passage from one
 * to the next. States can be compared by content.
 */
#pragma once

#include "src/features/media/mass_import/domain/entities/mass_import_group_context.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace orvanta {

// The loading progress of the analysis; the page shows fixed texts, so it is never filled.
struct MassMediaLoadingProgressEntity {
    int processedCount = 0;
    int totalCount = 0;

    bool operator==(const MassMediaLoadingProgressEntity&) const = default;
};

// What the mass import page shows: loading, ready or failed.
class MassImportDataState {
public:
    struct Loading {
        QList<PatientEntity> patients;
        int ignoredFilesCount = 0;
        std::optional<MassMediaLoadingProgressEntity> loadingProgress;
        bool operator==(const Loading&) const = default;
    };
    struct Ready {
        // The private cache below means Ready is no aggregate, so the braces with four values need
        // the constructor that follows, and the empty form needs this one.
        Ready() = default;
        Ready(QList<MassImportGroupContext> contexts, QStringList selected,
              QList<PatientEntity> patientList, int ignored)
            : groupContexts(std::move(contexts))
            , selection(std::move(selected))
            , patients(std::move(patientList))
            , ignoredFilesCount(ignored)
        {}

        QList<MassImportGroupContext> groupContexts;
        // The selected paths, in selection order.
        QStringList selection;
        QList<PatientEntity> patients;
        int ignoredFilesCount = 0;
        // Written out to leave m_selectionSet aside: two states with the same content must be
        // equal even if only one of them has been asked isSelected().
        bool operator==(const Ready& other) const
        {
            return groupContexts == other.groupContexts && selection == other.selection &&
                   patients == other.patients && ignoredFilesCount == other.ignoredFilesCount;
        }
        bool isSelected(const QString& path) const { return selectionSet().contains(path); }
        const QSet<QString>& selectionSet() const;

    private:
        // Empty until the first lookup; mutable because the lookup is const. Nothing locks it, so
        // one Ready object must not be asked for the first time from two threads at once.
        mutable std::optional<QSet<QString>> m_selectionSet;
    };
    // The patients are kept beside the message so that a later load or list change can start from
    // them.
    struct Error {
        QString message;
        QList<PatientEntity> patients;
        bool operator==(const Error&) const = default;
    };

    MassImportDataState();
    // Left implicit, like the two below, so that an alternative can be passed directly where a
    // state is expected, as in setState().
    MassImportDataState(Loading value)
        : m_value(std::move(value))
    {}
    MassImportDataState(Ready value)
        : m_value(std::move(value))
    {}
    MassImportDataState(Error value)
        : m_value(std::move(value))
    {}

    // These three answer null for an alternative that is not held. The pointer leads into this
    // object and must not be used after the state is replaced or destroyed.
    const Loading* loading() const { return std::get_if<Loading>(&m_value); }
    const Ready* ready() const { return std::get_if<Ready>(&m_value); }
    const Error* error() const { return std::get_if<Error>(&m_value); }
    const QList<PatientEntity>& patients() const;
    MassImportDataState withPatients(QList<PatientEntity> patients) const;

    // "MassImportDataState.ready(groupContexts: ..., ...)".
    QString toString() const;

    bool operator==(const MassImportDataState&) const = default;

private:
    std::variant<Loading, Ready, Error> m_value;
};

} // namespace orvanta
