#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/async_value.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orvanta {

class GetMediasUseCase;

using MediaListValue = AsyncValue<QList<MediaEntity>>;

// One patient's pictures, in display order (newest day first, each day earliest first):
// loading, loaded or failed. It keeps the user id it was made with while that user is held; a
// sign-out discards it. A change made while a load runs is applied to that load's answer once it is
// in, so an upload during the first load still shows; on a loaded list changes apply at once.
class MediaListNotifier : public StateNotifier<MediaListValue>,
                          public std::enable_shared_from_this<MediaListNotifier> {
public:
    // Builds the holder and starts its first load without waiting for it.
    static std::shared_ptr<MediaListNotifier>
    create(QString patientId, QString userId, std::shared_ptr<GetMediasUseCase> getMediasUseCase);
    // A holder that could not take a user id (nobody signed in): failed with that failure; a
    // refresh tries to take the id again.
    static std::shared_ptr<MediaListNotifier>
    createWithoutUser(QString patientId, std::exception_ptr failure,
                      std::shared_ptr<GetMediasUseCase> getMediasUseCase);

    MediaListNotifier(QString patientId, std::optional<QString> userId,
                      std::shared_ptr<GetMediasUseCase> getMediasUseCase);

    const QString& patientId() const { return m_patientId; }
    const std::optional<QString>& userId() const { return m_userId; }

    // Loads again; completes when the load has ended. Never fails.
    QCoro::Task<> refresh();
    // Another user took the place of the one it was made with: the pictures held are dropped
    // and loaded again under that id; a load still running for the previous user changes
    // nothing.
    void reloadForUser(const QString& userId);

    // The picture before the current ones, then display order. Adds even when the id is
    // listed already.
    void addMedia(const MediaEntity& media);
    // Drops every entry with the picture's id.
    void removeMedia(const MediaEntity& media);
    // Replaces every entry with the old picture's id by the new picture.
    void updateMedia(const MediaEntity& oldMedia, const MediaEntity& newMedia);

private:
    enum class ChangeKind { Add, Remove, Update };
    struct Change {
        ChangeKind kind = ChangeKind::Add;
        MediaEntity media;
        MediaEntity replacement;
        quint64 sequence = 0;
    };

    void record(ChangeKind kind, const MediaEntity& media, const MediaEntity& replacement);
    void forgetChangesNoLoadNeeds();
    static void apply(QList<MediaEntity>& list, const Change& change, bool replaying);
    static QCoro::Task<> load(std::weak_ptr<MediaListNotifier> weak);
    void startLoad();

    QString m_patientId;
    std::optional<QString> m_userId;
    std::shared_ptr<GetMediasUseCase> m_getMediasUseCase;
    // Changes made while loads run, replayed onto the answers of the loads that began before.
    std::vector<Change> m_changes;
    std::multiset<quint64> m_loadsRunning;
    quint64 m_nextSequence = 0;
    // Bumped when the user changes: a load begun under an earlier value is dropped.
    quint64 m_userGeneration = 0;
};

// One picture list holder per patient id, made at the first read of that id with the user id
// of that moment; a sign-out discards them all.
const FamilyProvider<MediaListNotifier, QString>& mediaListNotifierProvider();

} // namespace orvanta
