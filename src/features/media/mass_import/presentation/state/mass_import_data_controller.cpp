/*
 * Runs the picked files through the import service and publishes what the service then holds as
 * the page's state. load() shows Loading, waits, then ends in Ready or Error, while the selection
 * and split methods change the service first and then have refreshReadyState() read everything
 * back. The service thus stays the one owner of groups and selection. The patient list comes from
 * elsewhere: followPatientList() writes it into the current state, and later states take it over
 * from there.
 */
#include "src/features/media/mass_import/presentation/state/mass_import_data_controller.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/media/mass_import/application/i_mass_import_application_service.h"
#include "src/features/patient/presentation/state/patient_list_notifier.h"

namespace orvanta {

MassImportDataController::MassImportDataController(
    std::shared_ptr<IMassImportApplicationService> service)
    : StateNotifier<MassImportDataState>(MassImportDataState::Loading{})
    , m_service(std::move(service))
{}

QCoro::Task<> MassImportDataController::load(QStringList paths, QList<PatientEntity> patients)
{
    // Only the load holding the newest number may publish. If load 1 is still waiting when load 2
    // raises the counter to 2, load 1 resumes with generation 1 and returns without touching the
    // state.
    const quint64 generation = ++m_loadGeneration;
    setState(MassImportDataState::Loading{patients, 0, std::nullopt});
    // The controller may be destroyed during the wait, so the coroutine holds it weakly and shares
    // ownership of the service. After the co_await, members are reached through self only.
    std::weak_ptr<MassImportDataController> weak = weak_from_this();
    auto service = m_service;
    std::optional<QString> failure;
    bool applied = false;
    try {
        applied = co_await service->load(paths, patients);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    auto self = weak.lock();
    if (!self || generation != self->m_loadGeneration) {
        co_return;
    }
    // The patient list as it is now: one created elsewhere while the pictures were read is
    // offered too.
    const QList<PatientEntity> currentPatients = self->state().patients();
    if (failure) {
        self->setState(MassImportDataState::Error{*failure, currentPatients});
        co_return;
    }
    if (!applied) {
        // Another page's later load owns the service's groups; this one stays loading until
        // it is asked again.
        co_return;
    }
    // Reading the groups and the selection back can throw too; the caller was promised that load()
    // does not fail, so this also becomes the error state.
    try {
        self->setState(MassImportDataState::Ready{self->buildGroupContexts(),
                                                  service->getSelection(), currentPatients,
                                                  service->ignoredFilesCount()});
    } catch (...) {
        self->setState(MassImportDataState::Error{describeException(std::current_exception()),
                                                  currentPatients});
    }
}

void MassImportDataController::followPatientList(
    const std::shared_ptr<PatientListNotifier>& patientList)
{
    // The subscription is a member of this controller, so a strong reference in its callback could
    // keep the controller alive through itself.
    std::weak_ptr<MassImportDataController> weak = weak_from_this();
    m_patientListSubscription = StateSubscription(
        patientList,
        [weak](const PatientListValue& value) {
            auto self = weak.lock();
            if (self && value.hasData()) {
                self->setPatients(value.value());
            }
        },
        true);
}

void MassImportDataController::setPatients(QList<PatientEntity> patients)
{
    // The kind of state is kept: a list that arrives during a load leaves the page in Loading, and
    // load() picks it up from there when it ends.
    setState(state().withPatients(std::move(patients)));
}

void MassImportDataController::selectPatientForGroup(const QString& groupKey,
                                                     const PatientEntity& patient)
{
    m_service->selectPatientForGroup(groupKey, patient);
    refreshReadyState();
}

void MassImportDataController::clearGroupSelection(const QString& groupKey)
{
    m_service->clearGroupSelection(groupKey);
    refreshReadyState();
}

void MassImportDataController::selectAllInGroup(const QString& groupKey)
{
    m_service->selectAllInGroup(groupKey);
    refreshReadyState();
}

void MassImportDataController::toggleMediaSelection(const QString& path)
{
    m_service->toggleMediaSelection(path);
    refreshReadyState();
}

QCoro::Task<> MassImportDataController::setSplitStatus(QString path, bool isSplit)
{
    std::weak_ptr<MassImportDataController> weak = weak_from_this();
    // This copy keeps the service alive until the regroup ends, even if the controller goes first;
    // then only the refresh is dropped.
    auto service = m_service;
    co_await service->setSplitStatus(std::move(path), isSplit);
    if (auto self = weak.lock()) {
        self->refreshReadyState();
    }
}

void MassImportDataController::refreshReadyState()
{
    // The pointer leads into the current state. The new value is completely built, patients
    // included, before setState() replaces that state.
    const MassImportDataState::Ready* ready = state().ready();
    if (!ready) {
        return;
    }
    setState(MassImportDataState::Ready{buildGroupContexts(), m_service->getSelection(),
                                        ready->patients, m_service->ignoredFilesCount()});
}

QList<MassImportGroupContext> MassImportDataController::buildGroupContexts() const
{
    // The service keeps each group with its patient, in the groups' order.
    return m_service->groupContexts();
}

} // namespace orvanta
