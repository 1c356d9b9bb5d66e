/*
 * Holds one patient's pictures as an async value and keeps them consistent when edits and loads
 * overlap. A load notes the next sequence number when it starts and an edit uses one up, so load()
 * can replay onto its answer just the edits made since it began. record() changes a list already
 * held at once, and queues the edit only while a load is running; forgetChangesNoLoadNeeds() trims
 * that queue as loads end. A generation counter lets load() drop answers requested for an earlier
 * user.
 */
#include "src/features/media/presentation/media_list/providers/media_list_provider.h"

#include "platform/async/fire_and_forget.h"
#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_medias_use_case.h"
#include "src/features/media/domain/utils/media_utils.h"

#include <algorithm>

namespace orvanta {

std::shared_ptr<MediaListNotifier>
MediaListNotifier::create(QString patientId, QString userId,
                          std::shared_ptr<GetMediasUseCase> getMediasUseCase)
{
    auto notifier = std::make_shared<MediaListNotifier>(std::move(patientId), std::move(userId),
                                                        std::move(getMediasUseCase));
    // Cannot move into the constructor: weak_from_this() yields an empty pointer until a
    // shared_ptr owns the object, and load() would return at once.
    notifier->startLoad();
    return notifier;
}

std::shared_ptr<MediaListNotifier>
MediaListNotifier::createWithoutUser(QString patientId, std::exception_ptr failure,
                                     std::shared_ptr<GetMediasUseCase> getMediasUseCase)
{
    auto notifier = std::make_shared<MediaListNotifier>(std::move(patientId), std::nullopt,
                                                        std::move(getMediasUseCase));
    notifier->setState(MediaListValue::error(failure));
    return notifier;
}

MediaListNotifier::MediaListNotifier(QString patientId, std::optional<QString> userId,
                                     std::shared_ptr<GetMediasUseCase> getMediasUseCase)
    : StateNotifier<MediaListValue>(MediaListValue::loading())
    , m_patientId(std::move(patientId))
    , m_userId(std::move(userId))
    , m_getMediasUseCase(std::move(getMediasUseCase))
{}

void MediaListNotifier::startLoad()
{
    fireAndForget(load(weak_from_this()));
}

QCoro::Task<> MediaListNotifier::refresh()
{
    co_await load(weak_from_this());
}

// Static and given a weak pointer, so a running load does not keep a discarded holder alive. The
// strong pointer is held only before and after the await.
QCoro::Task<> MediaListNotifier::load(std::weak_ptr<MediaListNotifier> weak)
{
    std::shared_ptr<MediaListNotifier> self = weak.lock();
    if (!self) {
        co_return;
    }
    // The number is read, not used up. If it is 4, the next edit also gets 4 and counts as made
    // after this load began; edits 0 to 3 count as earlier. Loads started with no edit between
    // them share a number, hence the multiset.
    const quint64 startSequence = self->m_nextSequence;
    self->m_loadsRunning.insert(startSequence);
    self->setState(MediaListValue::loading());
    const quint64 generation = self->m_userGeneration;
    std::exception_ptr failure;
    QString stack;
    QList<MediaEntity> medias;
    try {
        // A missing id is asked for here, inside the try, so a failure ends as an error state and
        // a later load can ask again.
        if (!self->m_userId) {
            self->m_userId = sl().get<GetCurrentIdUseCase>()->execute();
        }
        // Copied to locals because the holder, and its members with it, may be gone once self is
        // released.
        const QString userId = *self->m_userId;
        const QString patientId = self->m_patientId;
        const std::shared_ptr<GetMediasUseCase> useCase = self->m_getMediasUseCase;
        self.reset();
        medias = co_await useCase->forPatient(patientId, userId);
    } catch (...) {
        failure = std::current_exception();
        stack = currentStackTrace();
    }
    self = weak.lock();
    if (!self) {
        co_return;
    }
    // Erases through an iterator, since erasing by value would also remove other loads that share
    // this start number. It must come before the trimming below, which looks at the loads still
    // running.
    self->m_loadsRunning.erase(self->m_loadsRunning.find(startSequence));
    // The answer belongs to an earlier user: the state is left to the load that reloadForUser()
    // started.
    if (self->m_userGeneration != generation) {
        self->forgetChangesNoLoadNeeds();
        co_return;
    }
    if (failure) {
        self->forgetChangesNoLoadNeeds();
        self->setState(MediaListValue::error(failure, stack));
        co_return;
    }
    // The queue is in the order the edits were made, and replay must keep it: a picture added and
    // then removed has to end up absent.
    for (const Change& change : self->m_changes) {
        if (change.sequence >= startSequence) {
            apply(medias, change, true);
        }
    }
    self->forgetChangesNoLoadNeeds();
    self->setState(MediaListValue::data(MediaUtils::sortMediaList(medias)));
}

void MediaListNotifier::reloadForUser(const QString& userId)
{
    // Raised before startLoad(), because load() reads the value when it begins: loads already
    // running hold the old one, the new load the new one.
    ++m_userGeneration;
    m_userId = userId;
    // What was changed on the previous user's pictures is of no use to the next load.
    m_changes.clear();
    startLoad();
}

void MediaListNotifier::record(ChangeKind kind, const MediaEntity& media,
                               const MediaEntity& replacement)
{
    const Change change{kind, media, replacement, m_nextSequence++};
    if (!m_loadsRunning.empty()) {
        m_changes.push_back(change);
    }
    // Without a held list there is nothing to edit here; a change queued above still reaches the
    // running load's answer.
    const QList<MediaEntity>* current = state().valueOrNull();
    if (!current) {
        return;
    }
    QList<MediaEntity> next = *current;
    if (kind == ChangeKind::Add) {
        // The list is in display order already: one insertion keeps it so.
        MediaUtils::insertInDisplayOrder(next, media);
        setState(MediaListValue::data(std::move(next)));
        return;
    }
    apply(next, change, false);
    // The replacement may belong at another place in the display order, whereas a removal leaves
    // the order intact.
    if (kind == ChangeKind::Update) {
        next = MediaUtils::sortMediaList(next);
    }
    setState(MediaListValue::data(std::move(next)));
}

void MediaListNotifier::forgetChangesNoLoadNeeds()
{
    if (m_loadsRunning.empty()) {
        m_changes.clear();
        return;
    }
    // The multiset is sorted, so its first entry is the oldest start. With loads begun at 3 and 7,
    // changes 0 to 2 are dropped and those from 3 on are kept.
    const quint64 oldestStart = *m_loadsRunning.begin();
    m_changes.erase(std::remove_if(m_changes.begin(), m_changes.end(),
                                   [oldestStart](const Change& change) {
                                       return change.sequence < oldestStart;
                                   }),
                    m_changes.end());
}

void MediaListNotifier::apply(QList<MediaEntity>& list, const Change& change, bool replaying)
{
    switch (change.kind) {
    case ChangeKind::Add: {
        // Replayed onto a load's answer, which may hold the picture already: no second entry.
        const auto listed = std::find_if(list.begin(), list.end(), [&](const MediaEntity& entry) {
            return entry.id == change.media.id;
        });
        if (replaying && listed != list.end()) {
            *listed = change.media;
        } else {
            // The position is provisional during a replay, as load() sorts the list once the
            // changes are in.
            list.prepend(change.media);
        }
        break;
    }
    case ChangeKind::Remove:
        list.removeIf([&](const MediaEntity& entry) { return entry.id == change.media.id; });
        break;
    case ChangeKind::Update:
        for (MediaEntity& entry : list) {
            // A load's answer may already contain the new picture instead of the old one, so a
            // replay matches either id.
            if (entry.id == change.media.id || (replaying && entry.id == change.replacement.id)) {
                entry = change.replacement;
            }
        }
        break;
    }
}

void MediaListNotifier::addMedia(const MediaEntity& media)
{
    record(ChangeKind::Add, media, MediaEntity{});
}

void MediaListNotifier::removeMedia(const MediaEntity& media)
{
    record(ChangeKind::Remove, media, MediaEntity{});
}

void MediaListNotifier::updateMedia(const MediaEntity& oldMedia, const MediaEntity& newMedia)
{
    record(ChangeKind::Update, oldMedia, newMedia);
}

const FamilyProvider<MediaListNotifier, QString>& mediaListNotifierProvider()
{
    static const FamilyProvider<MediaListNotifier, QString> provider(
        QStringLiteral("mediaList"), ScopeLifetime::SignedInUser,
        [](AppScope&, const QString& patientId) -> std::shared_ptr<MediaListNotifier> {
            std::shared_ptr<GetMediasUseCase> useCase = sl().get<GetMediasUseCase>();
            // A failure to get the user id becomes a holder in the error state, so reading the
            // provider does not throw for it.
            try {
                return MediaListNotifier::create(
                    patientId, sl().get<GetCurrentIdUseCase>()->execute(), useCase);
            } catch (...) {
                return MediaListNotifier::createWithoutUser(patientId, std::current_exception(),
                                                            useCase);
            }
        });
    return provider;
}

} // namespace orvanta
