/*
 * Holds the state of the mass import and moves it through loading, regrouping, sending and
 * deleting local pictures. Each group has a context with its patient, at the same index, and the
 * selection is kept by path. Loads, split changes and deletions each take a new generation number
 * and drop their changes to the groups if the number has moved on after a wait. Transfers are
 * guarded by a cancellation instead. A finished transfer leaves a result and file stamps, which
 * the later deletion needs.
 */
#include "src/features/media/mass_import/application/mass_import_application_service_impl.h"

#include "platform/storage/regular_file.h"
#include "src/features/media/mass_import/domain/repositories/i_mass_import_media_repository.h"
#include "src/features/media/mass_import/domain/usecases/delete_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/transfer_mass_import_selection_use_case.h"

namespace orvanta {

namespace {
QSet<QString> pathsOf(const MassMediaGroupModel& group)
{
    QSet<QString> paths;
    for (const MassMediaEntity& media : group.mediaList) {
        paths.insert(media.path);
    }
    return paths;
}

// The key and the other fields stay those of the original group, so a patient noted under that key
// still finds the reduced group.
MassMediaGroupModel withMedia(const MassMediaGroupModel& group, QList<MassMediaEntity> media)
{
    MassMediaGroupModel copy = group;
    copy.mediaList = std::move(media);
    return copy;
}

// The split pictures a group is left with once the deleted paths are gone, when they are all
// it is left with and some of its pictures were transferred: these go with the transferred
// files. Nothing otherwise.
QList<MassMediaEntity> splitPicturesLeftAlone(const MassMediaGroupModel& group,
                                              const QSet<QString>& deleted,
                                              const QSet<QString>& transferred)
{
    QList<MassMediaEntity> remaining;
    bool touched = false;
    for (const MassMediaEntity& media : group.mediaList) {
        // Must be noted before the deleted test, because a transferred picture is usually among
        // the deleted ones and would otherwise never count.
        touched = touched || transferred.contains(media.path);
        if (!deleted.contains(media.path)) {
            // One ordinary picture left behind is enough to keep the split pictures. With A and B
            // ordinary and S split, deleting both A and B answers S, but deleting only A answers
            // nothing.
            if (!media.isSplitTrigger) {
                return {};
            }
            remaining.append(media);
        }
    }
    return touched ? remaining : QList<MassMediaEntity>();
}
} // namespace

MassImportApplicationServiceImpl::MassImportApplicationServiceImpl(
    std::shared_ptr<LoadAndGroupLocalMediaUseCase> loadUseCase,
    std::shared_ptr<RegroupAnalyzedMediaUseCase> regroupUseCase,
    std::shared_ptr<DeleteLocalMediaUseCase> deleteUseCase,
    MassImportTransferFunction transferFunction)
    : m_loadUseCase(std::move(loadUseCase))
    , m_regroupUseCase(std::move(regroupUseCase))
    , m_deleteUseCase(std::move(deleteUseCase))
    , m_transferFunction(std::move(transferFunction))
{}

MassImportApplicationServiceImpl::~MassImportApplicationServiceImpl()
{
    // A transfer may still be suspended here. Once resumed it sees its cancellation and throws
    // before it reads this object's members.
    m_transferCancellation.cancel();
}

// The pointer leads into m_groups and holds only until that list is next replaced, so it must not
// be kept across a co_await. When a key is repeated, the first group is answered.
const MassMediaGroupModel*
MassImportApplicationServiceImpl::findGroup(const QString& groupKey) const
{
    for (const MassMediaGroupModel& group : m_groups) {
        if (group.groupKey == groupKey) {
            return &group;
        }
    }
    return nullptr;
}

std::optional<PatientEntity>
MassImportApplicationServiceImpl::getPatientForGroup(const QString& groupKey) const
{
    for (const MassImportGroupContext& context : m_contexts) {
        if (context.group.groupKey == groupKey) {
            return context.patient;
        }
    }
    return std::nullopt;
}

// Replaces the groups and rebuilds the contexts in the same order. A group whose key has no noted
// patient gets none, so passing an empty list clears the choices.
void MassImportApplicationServiceImpl::setGroups(
    QList<MassMediaGroupModel> groups,
    const QList<std::pair<QString, PatientEntity>>& patientsByKey)
{
    m_groups = std::move(groups);
    // The last patient noted for a key is the one it keeps.
    QHash<QString, const PatientEntity*> patientOfKey;
    patientOfKey.reserve(patientsByKey.size());
    // The binding has to be a reference: the map keeps addresses of the elements of patientsByKey,
    // which outlive this function, whereas copies made by the loop would not.
    for (const auto& [key, candidate] : patientsByKey) {
        patientOfKey.insert(key, &candidate);
    }
    m_contexts.clear();
    m_contexts.reserve(m_groups.size());
    for (const MassMediaGroupModel& group : m_groups) {
        const PatientEntity* patient = patientOfKey.value(group.groupKey, nullptr);
        m_contexts.append(MassImportGroupContext{
            group, patient ? std::optional<PatientEntity>(*patient) : std::nullopt});
    }
}

QCoro::Task<bool> MassImportApplicationServiceImpl::load(QStringList paths,
                                                         QList<PatientEntity> patients)
{
    const quint64 generation = ++m_generation;
    // The running transfer belongs to the groups about to be replaced. It stays cancelled even if
    // this load is itself overtaken or fails.
    m_transferCancellation.cancel();
    auto loadUseCase = m_loadUseCase;
    LoadAndGroupLocalMediaResult result;
    try {
        result = co_await loadUseCase->executeFromFiles(paths);
    } catch (const MassImportReadingReplacedException&) {
        // A later load's reading stopped this one's.
        co_return false;
    }
    // A split change or a deletion begun during the reading also moves the number on, and this
    // load's result is then dropped too.
    if (generation != m_generation) {
        co_return false;
    }
    // From here to the end there is no further wait, so groups, selection, receipts and stamps
    // change as one step. Paths and stamps from the previous load must not survive it, or they
    // would be matched against the new files.
    setGroups(MassMediaGroupModel::fromEntities(result.groups), {});
    m_selection.clear();
    m_selectionSet.clear();
    m_lastResult.reset();
    m_receipts.clear();
    m_sentStamps.clear();
    // Stamps taken at reading time; the deletion of split pictures later compares the files with
    // them.
    m_readStamps = std::move(result.stamps);
    m_ignoredFilesCount = result.ignoredFilesCount;
    if (!patients.isEmpty()) {
        for (MassImportGroupContext& context : m_contexts) {
            // A group with no hint, a blank hint or a name that matches nobody is left without a
            // patient, to be chosen by hand.
            const std::optional<QString>& hint = context.group.dominantOcrPatientNameHint;
            if (hint && !hint->trimmed().isEmpty()) {
                if (auto found = m_matcher.executeWithPatients(*hint, patients)) {
                    context.patient = *found;
                }
            }
        }
    }
    co_return true;
}

void MassImportApplicationServiceImpl::selectPatientForGroup(const QString& groupKey,
                                                             const PatientEntity& patient)
{
    // The loop does not stop at the first match, so contexts sharing a key get the same patient.
    // An unknown key changes nothing.
    for (MassImportGroupContext& context : m_contexts) {
        if (context.group.groupKey == groupKey) {
            context.patient = patient;
        }
    }
}

// The list keeps the order of selection and the set answers lookups quickly. Both hold the same
// paths, so changes go through this method and unselect, or clear the two together. Selecting a
// path twice leaves it at its first place.
void MassImportApplicationServiceImpl::select(const QString& path)
{
    if (!m_selectionSet.contains(path)) {
        m_selectionSet.insert(path);
        m_selection.append(path);
    }
}

void MassImportApplicationServiceImpl::unselect(const QString& path)
{
    // The set tells whether the path was selected at all, which spares the walk through the list
    // for the others.
    if (m_selectionSet.remove(path)) {
        m_selection.removeOne(path);
    }
}

void MassImportApplicationServiceImpl::clearGroupSelection(const QString& groupKey)
{
    if (const MassMediaGroupModel* group = findGroup(groupKey)) {
        for (const MassMediaEntity& media : group->mediaList) {
            unselect(media.path);
        }
    }
}

void MassImportApplicationServiceImpl::selectAllInGroup(const QString& groupKey)
{
    if (const MassMediaGroupModel* group = findGroup(groupKey)) {
        for (const MassMediaEntity& media : group->mediaList) {
            select(media.path);
        }
    }
}

// Only a path that belongs to a loaded group can be toggled. The search ends at the first match,
// since a second one would undo the change.
void MassImportApplicationServiceImpl::toggleMediaSelection(const QString& path)
{
    for (const MassMediaGroupModel& group : m_groups) {
        for (const MassMediaEntity& media : group.mediaList) {
            if (media.path == path) {
                if (m_selectionSet.contains(path)) {
                    unselect(path);
                } else {
                    select(path);
                }
                return;
            }
        }
    }
}

QCoro::Task<> MassImportApplicationServiceImpl::setSplitStatus(QString path, bool isSplit)
{
    // The turn is awaited before m_groups is read, so this change starts from the groups the
    // previous one left. Reading them earlier would lose that change.
    SerialTurns::Turn turn = co_await m_splitTurns.next();
    const quint64 generation = ++m_generation;
    const QList<MassMediaGroupModel> oldGroups = m_groups;
    QList<std::pair<QString, PatientEntity>> noted;
    for (const MassImportGroupContext& context : m_contexts) {
        if (!context.patient) {
            continue;
        }
        const QString key = context.group.groupKey;
        // One entry is kept per key, holding the patient of the last context that has it.
        auto it = std::find_if(noted.begin(), noted.end(),
                               [&key](const auto& entry) { return entry.first == key; });
        if (it != noted.end()) {
            it->second = *context.patient;
        } else {
            noted.append({key, *context.patient});
        }
    }
    QList<MassMediaEntity> pictures;
    for (const MassMediaGroupModel& group : oldGroups) {
        for (const MassMediaEntity& media : group.mediaList) {
            // The groups are flattened in their present order, with the flag changed on the given
            // path alone. A path that is in no group just causes a regrouping.
            pictures.append(media.path == path ? media.withSplitTrigger(isSplit) : media);
        }
    }
    auto regroupUseCase = m_regroupUseCase;
    const QList<MassMediaGroupEntity> regrouped = co_await regroupUseCase->execute(pictures);
    if (generation != m_generation) {
        // A load replaced the groups meanwhile.
        co_return;
    }
    QList<MassMediaGroupModel> newGroups = MassMediaGroupModel::fromEntities(regrouped);
    // Regrouping can change the group keys, so patients are carried over by shared pictures rather
    // than by key.
    const QList<std::optional<PatientEntity>> patients =
        reprojectPatientsAfterRegroup(newGroups, oldGroups, noted, m_selectionSet);
    m_groups = std::move(newGroups);
    m_contexts.clear();
    for (int i = 0; i < m_groups.size(); ++i) {
        // The patients list has one entry for each new group, in the same order, which is what
        // makes the common index valid.
        m_contexts.append(MassImportGroupContext{m_groups.at(i), patients.at(i)});
    }
}

// Gives each new group the patient of the old group it resembles most, counted in shared paths.
// When one group is split in two, both halves share pictures with it and both inherit its patient.
// A new group that shares nothing with a group that had a patient gets none.
QList<std::optional<PatientEntity>> MassImportApplicationServiceImpl::reprojectPatientsAfterRegroup(
    const QList<MassMediaGroupModel>& newGroups, const QList<MassMediaGroupModel>& oldGroups,
    const QList<std::pair<QString, PatientEntity>>& notedPatients, const QSet<QString>& selection)
{
    QHash<QString, QSet<QString>> oldPaths;
    for (const MassMediaGroupModel& group : oldGroups) {
        if (!oldPaths.contains(group.groupKey)) {
            oldPaths.insert(group.groupKey, pathsOf(group));
        }
    }
    QList<std::optional<PatientEntity>> result;
    for (const MassMediaGroupModel& group : newGroups) {
        const QSet<QString> paths = pathsOf(group);
        std::optional<PatientEntity> best;
        qint64 bestScore = 0;
        for (const auto& [key, patient] : notedPatients) {
            auto it = oldPaths.constFind(key);
            if (it == oldPaths.constEnd()) {
                continue;
            }
            qint64 shared = 0;
            qint64 sharedSelected = 0;
            for (const QString& path : paths) {
                if (it->contains(path)) {
                    ++shared;
                    if (selection.contains(path)) {
                        ++sharedSelected;
                    }
                }
            }
            if (shared == 0) {
                continue;
            }
            // Selected pictures weigh far more than the rest: an old group sharing 5 unselected
            // pictures scores 5, while one sharing a single selected picture scores 1 + 1000 =
            // 1001 and wins.
            const qint64 score = shared + 1000 * sharedSelected;
            // The comparison is strict, so on a tie the patient noted first is kept.
            if (score > bestScore) {
                best = patient;
                bestScore = score;
            }
        }
        result.append(best);
    }
    return result;
}

// Checks the selection, waits for the earlier transfer to end, sends what is not yet covered by a
// receipt, then records the result. A refusal is answered before anything is cancelled or reset,
// so a transfer already running goes on and the last result stays.
QCoro::Task<std::optional<QString>> MassImportApplicationServiceImpl::startTransfer()
{
    if (m_selection.isEmpty()) {
        co_return kNothingSelected;
    }
    // Per group holding a selected picture, its selected pictures that are sent (split
    // pictures never are). Only a group with something to send needs a patient.
    QList<MassImportTransferPlan> plans;
    QStringList transferable;
    QStringList keysToSend;
    bool missingPatient = false;
    QSet<QString> seenKeys;
    for (const MassMediaGroupModel& group : m_groups) {
        // getPatientForGroup answers for the first group with a key, so a later group repeating
        // that key is passed over.
        if (seenKeys.contains(group.groupKey)) {
            continue;
        }
        seenKeys.insert(group.groupKey);
        QList<MassMediaEntity> toSend;
        for (const MassMediaEntity& media : group.mediaList) {
            if (m_selectionSet.contains(media.path) && !media.isSplitTrigger) {
                toSend.append(media);
            }
        }
        if (toSend.isEmpty()) {
            continue;
        }
        for (const MassMediaEntity& media : toSend) {
            transferable.append(media.path);
        }
        const std::optional<PatientEntity> patient = getPatientForGroup(group.groupKey);
        if (!patient) {
            missingPatient = true;
            continue;
        }
        plans.append(MassImportTransferPlan{*patient, toSend});
    }
    if (transferable.isEmpty()) {
        co_return kOnlySplitPictures;
    }
    if (missingPatient) {
        co_return kMissingPatient;
    }

    m_transferCancellation.cancel();
    const TransferCancellation cancellation;
    // The member refers to the newest transfer, which is how cancelTransfer, a load and the
    // destructor reach it. The local copy stays tied to this transfer when a newer one replaces
    // the member; the checks below rely on both copies sharing one state.
    m_transferCancellation = cancellation;
    m_lastResult.reset();
    // The earlier transfer ends first: its upload in flight is answered and in the receipts.
    SerialTurns::Turn turn = co_await m_transferTurns.next();
    // This check has to come straight after the wait: a newer transfer or a load may have made the
    // plans stale, or this object may be gone, and the next lines read members.
    if (cancellation.isCancelled()) {
        throw MassImportTransferCancelledException();
    }
    // What the server accepted before a cancellation, from the same unchanged file to the
    // same patient, is not sent again.
    TransferReceipts receipts = m_receipts;
    QList<MassImportTransferPlan> toSend;
    for (const MassImportTransferPlan& plan : plans) {
        QList<MassMediaEntity> unsent;
        for (const MassMediaEntity& media : plan.mediaList) {
            const std::optional<TransferReceipts::Receipt> receipt = receipts.find(media.path);
            // All three conditions must hold to skip a picture: with a different patient or a file
            // changed since, it is sent again.
            if (!receipt || receipt->patientId != plan.patient.id ||
                regularFileStamp(media.path) != receipt->stamp) {
                unsent.append(media);
            }
        }
        if (!unsent.isEmpty()) {
            toSend.append(MassImportTransferPlan{plan.patient, unsent});
        }
    }
    if (!m_transferMassImportSelectionUseCase) {
        m_transferMassImportSelectionUseCase =
            std::make_shared<TransferMassImportSelectionUseCase>(m_transferFunction);
    }
    // Shared with the sink, so the sink can be copied or kept by the use case without pointing
    // into this frame. Only the first completed event is stored.
    auto completed = std::make_shared<std::optional<MassMediaTransferProgressEntity>>();
    TransferProgressSink sink = [completed](const MassMediaTransferProgressEntity& event) {
        if (event.isCompleted && !*completed) {
            *completed = event;
        }
    };
    auto useCase = m_transferMassImportSelectionUseCase;
    co_await useCase->execute(toSend, sink, cancellation, receipts);
    // A run that ends without a completed event is treated as cancelled, so no partial result is
    // recorded.
    if (cancellation.isCancelled() || !*completed) {
        throw MassImportTransferCancelledException();
    }
    QSet<QString> failed;
    for (const MassImportErrorEntity& error : (*completed)->errors) {
        failed.insert(error.path);
    }
    MassImportResultEntity result;
    result.errors = (*completed)->errors;
    m_sentStamps.clear();
    // Goes over all the pictures asked for, not just those sent this time. If 10 were chosen and 4
    // were accepted before a cancellation, the second run sends 6 and the result still covers 10.
    // A path needs a receipt and no error to count as transferred.
    for (const QString& path : transferable) {
        const std::optional<TransferReceipts::Receipt> receipt = receipts.find(path);
        if (!failed.contains(path) && receipt) {
            result.transferredPaths.append(path);
            m_sentStamps.insert(path, receipt->stamp);
        }
    }
    const QSet<QString> transferredSet(result.transferredPaths.cbegin(),
                                       result.transferredPaths.cend());
    for (const MassMediaGroupModel& group : m_groups) {
        // Passing the transferred paths as the deleted ones works out beforehand which split
        // pictures would go if every deletion succeeded, so that the page can announce them.
        for (const MassMediaEntity& media :
             splitPicturesLeftAlone(group, transferredSet, transferredSet)) {
            result.splitPicturesDeletedWithTransferred.append(media.path);
        }
    }
    // Sending them again after this is the user's choice: the server then says they exist.
    m_receipts.clear();
    m_lastResult = result;
    co_return std::nullopt;
}

void MassImportApplicationServiceImpl::cancelTransfer()
{
    m_transferCancellation.cancel();
}

// Without deletion, the files, the groups and the last result stay as they are, and just the
// selection is emptied.
QCoro::Task<QStringList> MassImportApplicationServiceImpl::finalizeTransfer(bool deleteTransferred)
{
    if (deleteTransferred) {
        co_return co_await confirmDeleteTransferredLocals();
    }
    m_selection.clear();
    m_selectionSet.clear();
    co_return QStringList();
}

// Deletes the files of the last transfer, then any split pictures left alone in their groups, and
// rebuilds the groups from what remains. Without a result or transferred paths it does nothing.
// The answer lists each path that was not deleted, whether the deletion failed or the file no
// longer matched its stamp.
QCoro::Task<QStringList> MassImportApplicationServiceImpl::confirmDeleteTransferredLocals()
{
    if (!m_lastResult || m_lastResult->transferredPaths.isEmpty()) {
        co_return QStringList();
    }
    const quint64 generation = ++m_generation;
    QList<std::pair<QString, PatientEntity>> noted;
    for (const MassImportGroupContext& context : m_contexts) {
        if (context.patient) {
            noted.append({context.group.groupKey, *context.patient});
        }
    }
    const QStringList transferredPaths = m_lastResult->transferredPaths;
    const QSet<QString> transferred(transferredPaths.cbegin(), transferredPaths.cend());
    QSet<QString> deleted;
    QStringList failures;
    auto deleteUseCase = m_deleteUseCase;
    // Any exception becomes false, so one failed deletion does not stop the rest. The lambda
    // captures by reference, which holds because each call is awaited at once, while this frame is
    // alive.
    auto tryDelete = [&](const QString& path) -> QCoro::Task<bool> {
        try {
            co_await deleteUseCase->execute(path);
            co_return true;
        } catch (...) {
            co_return false;
        }
    };
    // Both maps are copied because a load can replace the members while a deletion is awaited.
    const QHash<QString, RegularFileStamp> sentStamps = m_sentStamps;
    const QHash<QString, RegularFileStamp> readStamps = m_readStamps;
    for (const QString& path : transferredPaths) {
        // Only the very file that was sent: one written under its name since then stays.
        const auto sent = sentStamps.constFind(path);
        bool done = false;
        if (sent != sentStamps.constEnd() && regularFileStamp(path) == *sent) {
            done = co_await tryDelete(path);
        }
        if (done) {
            deleted.insert(path);
        } else {
            failures.append(path);
        }
    }
    // The loop below waits on deletions, so it walks a copy that a load cannot replace under it.
    const QList<MassMediaGroupModel> oldGroups = m_groups;
    QList<MassMediaGroupModel> newGroups;
    for (const MassMediaGroupModel& group : oldGroups) {
        QList<MassMediaEntity> remaining;
        for (const MassMediaEntity& media : group.mediaList) {
            if (!deleted.contains(media.path)) {
                remaining.append(media);
            }
        }
        if (remaining.isEmpty()) {
            continue;
        }
        // Here the paths really deleted are used, not all those transferred. If an ordinary
        // picture's deletion failed, it is still in the group, so the split pictures beside it
        // stay as well.
        const QList<MassMediaEntity> splitPictures =
            splitPicturesLeftAlone(group, deleted, transferred);
        if (splitPictures.isEmpty()) {
            newGroups.append(withMedia(group, remaining));
            continue;
        }
        // Only the split pictures of a group whose pictures were all sent are left: they go
        // too, as the question said, each only while it is still the file that was read. One
        // that cannot be deleted, or was written again since, stays listed.
        QList<MassMediaEntity> kept;
        for (const MassMediaEntity& media : splitPictures) {
            const auto read = readStamps.constFind(media.path);
            bool done = false;
            if (read != readStamps.constEnd() && regularFileStamp(media.path) == *read) {
                done = co_await tryDelete(media.path);
            }
            if (done) {
                deleted.insert(media.path);
            } else {
                failures.append(media.path);
                kept.append(media);
            }
        }
        if (!kept.isEmpty()) {
            newGroups.append(withMedia(group, kept));
        }
    }
    if (generation != m_generation) {
        // A load replaced the groups meanwhile; the files are gone all the same.
        co_return failures;
    }
    // The remaining groups keep their keys, so the patients noted at the start find them again.
    setGroups(newGroups, noted);
    // Sent pictures leave the selection even when their file stayed, so they are not sent
    // twice.
    for (const QString& path : transferredPaths) {
        unselect(path);
    }
    // The deleted set also holds split pictures, which are not among the transferred paths but may
    // have been selected.
    for (const QString& path : deleted) {
        unselect(path);
    }
    co_return failures;
}

} // namespace orvanta
