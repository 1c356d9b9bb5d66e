/*
 * Holds the patient list as loading, data or error, and publishes each change to its listeners.
 * Every load goes through one static coroutine, which takes a user id if none is held, fetches,
 * sorts and publishes, unless the holder is gone or its user has changed. Edits copy the loaded
 * list, alter the copy and publish it, so the published list is not modified in place. A listener
 * added in the constructor keeps the last loaded list for readers that cannot wait.
 */
#include "src/features/patient/presentation/state/patient_list_notifier.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/patient/domain/usecases/get_patients_use_case.h"
#include "src/features/patient/domain/utils/patient_utility.h"

namespace orvanta {

// The load starts here and not in the constructor because weak_from_this() is empty until a
// shared_ptr owns the object, and load() would then return at once.
std::shared_ptr<PatientListNotifier>
PatientListNotifier::create(QString userId, std::shared_ptr<GetPatientsUseCase> getPatientsUseCase)
{
    auto notifier =
        std::make_shared<PatientListNotifier>(std::move(userId), std::move(getPatientsUseCase));
    notifier->startLoad();
    return notifier;
}

std::shared_ptr<PatientListNotifier>
PatientListNotifier::createWithoutUser(std::exception_ptr failure,
                                       std::shared_ptr<GetPatientsUseCase> getPatientsUseCase)
{
    auto notifier =
        std::make_shared<PatientListNotifier>(std::nullopt, std::move(getPatientsUseCase));
    // No load is started, and the user id stays empty, which is what makes a later load ask for
    // it.
    notifier->setState(PatientListValue::error(failure));
    return notifier;
}

PatientListNotifier::PatientListNotifier(std::optional<QString> userId,
                                         std::shared_ptr<GetPatientsUseCase> getPatientsUseCase)
    : StateNotifier<PatientListValue>(PatientListValue::loading())
    , m_userId(std::move(userId))
    , m_getPatientsUseCase(std::move(getPatientsUseCase))
{
    // Told first of every change, whoever makes it, before any other listener.
    addListener([this](const PatientListValue& value) {
        // Loading and error states give null here, so they leave the earlier list in place.
        if (const QList<PatientEntity>* list = value.valueOrNull()) {
            m_lastLoaded = *list;
        }
    });
}

// The kept list wins over the current state: with 3 patients loaded and then a failed refresh, the
// answer is still those 3. The failure is rethrown only when no list is kept.
QList<PatientEntity> PatientListNotifier::latestPatients() const
{
    if (m_lastLoaded) {
        return *m_lastLoaded;
    }
    if (state().hasError()) {
        std::rethrow_exception(state().errorPtr());
    }
    return {};
}

void PatientListNotifier::startLoad()
{
    fireAndForget(load(weak_from_this()));
}

QCoro::Task<> PatientListNotifier::refresh()
{
    co_await load(weak_from_this());
}

QCoro::Task<> PatientListNotifier::load(std::weak_ptr<PatientListNotifier> weak)
{
    std::shared_ptr<PatientListNotifier> self = weak.lock();
    if (!self) {
        co_return;
    }
    self->setState(PatientListValue::loading());
    // Noted before the wait, to be compared after it.
    const quint64 generation = self->m_userGeneration;
    std::exception_ptr failure;
    QString stack;
    QList<PatientEntity> patients;
    try {
        // An id obtained here is kept for later loads. If taking it throws, the member stays empty
        // and the next refresh tries again.
        if (!self->m_userId) {
            self->m_userId = sl().get<GetCurrentIdUseCase>()->execute();
        }
        const QString userId = *self->m_userId;
        const std::shared_ptr<GetPatientsUseCase> useCase = self->m_getPatientsUseCase;
        // The strong reference is given up during the wait, so a slow load does not keep a
        // discarded notifier alive. The id and use case were copied to locals for this reason.
        self.reset();
        patients = co_await useCase->forUserId(userId);
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    self = weak.lock();
    // Checked before failures too. A load begun at generation 0 finds 1 after reloadForUser, so
    // neither its list nor its error is published.
    if (!self || self->m_userGeneration != generation) {
        co_return;
    }
    if (failure) {
        self->setState(PatientListValue::error(failure, stack));
        co_return;
    }
    PatientUtility::sortAlphabetically(patients);
    self->setState(PatientListValue::data(std::move(patients)));
}

// The generation and id must change before the load starts, since it reads both. Dropping the kept
// list stops latestPatients() from answering with the previous user's patients.
void PatientListNotifier::reloadForUser(const QString& userId)
{
    ++m_userGeneration;
    m_userId = userId;
    m_lastLoaded.reset();
    startLoad();
}

// Sorts its own copy before publishing, so callers may pass entries in any order, for example
// after a name change.
void PatientListNotifier::replaceList(QList<PatientEntity> list)
{
    PatientUtility::sortAlphabetically(list);
    setState(PatientListValue::data(std::move(list)));
}

// Existing ids are not checked: adding a patient already in the list gives two entries. The front
// position is only the order before the sort.
void PatientListNotifier::addPatient(const PatientEntity& patient)
{
    const QList<PatientEntity>* current = state().valueOrNull();
    if (!current) {
        return;
    }
    QList<PatientEntity> next;
    next.reserve(current->size() + 1);
    next.append(patient);
    next.append(*current);
    replaceList(std::move(next));
}

void PatientListNotifier::updatePatient(const PatientEntity& patient)
{
    const QList<PatientEntity>* current = state().valueOrNull();
    if (!current) {
        return;
    }
    // Looping by non-const reference detaches this copy from the state's list, so listeners see
    // the change only through replaceList. It is published even when no id matched.
    QList<PatientEntity> next = *current;
    for (PatientEntity& entry : next) {
        if (entry.id == patient.id) {
            entry = patient;
        }
    }
    replaceList(std::move(next));
}

void PatientListNotifier::removePatient(const PatientEntity& patient)
{
    const QList<PatientEntity>* current = state().valueOrNull();
    if (!current) {
        return;
    }
    QList<PatientEntity> next;
    for (const PatientEntity& entry : *current) {
        if (entry.id != patient.id) {
            next.append(entry);
        }
    }
    // Dropping entries keeps the rest in order, so no sort is needed.
    setState(PatientListValue::data(std::move(next)));
}

std::optional<PatientEntity> PatientListNotifier::updateLastModifiedDate(const QString& patientId,
                                                                         const QDateTime& date)
{
    const QList<PatientEntity>* current = state().valueOrNull();
    if (!current) {
        return std::nullopt;
    }
    std::optional<PatientEntity> first;
    QList<PatientEntity> next = *current;
    for (PatientEntity& entry : next) {
        if (entry.id == patientId) {
            entry = entry.withLastModifiedDate(date);
            // With two entries of the same id, both get the date and the one earlier in the list
            // before sorting is returned.
            if (!first) {
                first = entry;
            }
        }
    }
    // Without a match nothing is published, so listeners are not told of an unchanged list.
    if (first) {
        replaceList(std::move(next));
    }
    return first;
}

const Provider<PatientListNotifier>& patientListNotifierProvider()
{
    static const Provider<PatientListNotifier> provider(
        QStringLiteral("patientList"), ScopeLifetime::SignedInUser,
        [](AppScope&) -> std::shared_ptr<PatientListNotifier> {
            std::shared_ptr<GetPatientsUseCase> useCase = sl().get<GetPatientsUseCase>();
            // A failure to get the user id becomes a notifier in the error state. The use case is
            // fetched outside the try, so a failure there goes to the provider's reader.
            try {
                return PatientListNotifier::create(sl().get<GetCurrentIdUseCase>()->execute(),
                                                   useCase);
            } catch (...) {
                return PatientListNotifier::createWithoutUser(std::current_exception(), useCase);
            }
        });
    return provider;
}

} // namespace orvanta
