#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"

#include <QList>
#include <QString>

namespace orvanta {

// The pictures gathered for a comparison, at most six, in the order they were added, each value
// once. The set belongs to one patient: when a page of another patient is shown it is emptied,
// so no picture of one patient is ever shown under another patient's addresses.
class MediaComparisonNotifier : public StateNotifier<QList<MediaEntity>> {
public:
    static constexpr int kMaxCount = 6;

    MediaComparisonNotifier() = default;

    // Appends the picture, unless the set is full or already holds an equal picture.
    void add(const MediaEntity& media);
    // Drops every entry equal to the picture; the others keep their order.
    void remove(const MediaEntity& media);
    void clear();

    // A page of this patient is shown: the set of any other patient is emptied first.
    void showPatient(const QString& patientId);
    // The patient whose pictures the set holds (empty before any page was shown).
    const QString& patientId() const { return m_patientId; }

private:
    QString m_patientId;
};

// One set for the whole application; never disposed, emptied at sign-out.
const Provider<MediaComparisonNotifier>& mediaComparisonProvider();

} // namespace orvanta
