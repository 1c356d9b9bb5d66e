#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "src/features/patient/domain/entities/patient_entity.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace orvanta {

class GetPatientsUseCase;

using PatientListValue = AsyncValue<QList<PatientEntity>>;

// The signed-in user's patient list: loading, loaded (alphabetical order) or failed. It keeps
// the user id it was made with while that user is held; a sign-out discards it. Changes apply only
// to a loaded list; while loading or failed they change nothing (the next load decides).
class PatientListNotifier : public StateNotifier<PatientListValue>,
                            public std::enable_shared_from_this<PatientListNotifier> {
public:
    // Builds the holder and starts its first load without waiting for it.
    static std::shared_ptr<PatientListNotifier>
    create(QString userId, std::shared_ptr<GetPatientsUseCase> getPatientsUseCase);
    // A holder that could not take a user id (nobody signed in): failed with that failure; a
    // refresh tries to take the id again.
    static std::shared_ptr<PatientListNotifier>
    createWithoutUser(std::exception_ptr failure,
                      std::shared_ptr<GetPatientsUseCase> getPatientsUseCase);

    PatientListNotifier(std::optional<QString> userId,
                        std::shared_ptr<GetPatientsUseCase> getPatientsUseCase);

    const std::optional<QString>& userId() const { return m_userId; }

    // The patients for a reader that cannot wait for a load: the list loaded last, also while
    // a reload is under way or after a reload failed; none while the first load runs. Throws
    // the failure of a first load that failed (there is no earlier list then).
    QList<PatientEntity> latestPatients() const;

    // Loads again; completes when the load has ended. Never fails.
    QCoro::Task<> refresh();
    // Another user took the place of the one it was made with: the list held is dropped and
    // loaded again under that id; a load still running for the previous user changes nothing.
    void reloadForUser(const QString& userId);

    void addPatient(const PatientEntity& patient);
    // Replaces every entry with the patient's id.
    void updatePatient(const PatientEntity& patient);
    // Drops every entry with the patient's id, whatever its other fields hold.
    void removePatient(const PatientEntity& patient);
    // Gives every entry with this id the date, leaving its names as they are; answers the
    // first re-dated entry, or nothing when the list holds none (or is not loaded).
    std::optional<PatientEntity> updateLastModifiedDate(const QString& patientId,
                                                        const QDateTime& date);

private:
    void startLoad();
    static QCoro::Task<> load(std::weak_ptr<PatientListNotifier> weak);
    void replaceList(QList<PatientEntity> list);

    std::optional<QString> m_userId;
    std::shared_ptr<GetPatientsUseCase> m_getPatientsUseCase;
    // The list of the last loaded state, kept through the loading and failed states after it.
    std::optional<QList<PatientEntity>> m_lastLoaded;
    // Bumped when the user changes: a load begun under an earlier value is dropped.
    quint64 m_userGeneration = 0;
};

// The one patient list of the application-wide scope; created at its first read with the
// user id of that moment.
const Provider<PatientListNotifier>& patientListNotifierProvider();

} // namespace orvanta
