#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"

#include <QList>
#include <QSet>

#include <optional>

namespace orvanta {

// Selection mode of the patient page and the selected pictures, in the order they were
// selected, each value once. Beside the ordered list, a set of the same values answers
// isSelected at once, so that a tile per picture and "select all" stay linear in the pictures.
class MediaSelectionState {
public:
    MediaSelectionState() = default;
    MediaSelectionState(bool selectionMode, QList<MediaEntity> medias);

    bool isSelectionMode = false;

    const QList<MediaEntity>& selectedMedias() const { return m_selectedMedias; }
    bool isSelected(const MediaEntity& media) const { return m_selectedSet.contains(media); }
    int selectedCount() const { return static_cast<int>(m_selectedMedias.size()); }
    MediaSelectionState copyWith(QList<MediaEntity> medias,
                                 std::optional<bool> selectionMode = std::nullopt) const
    {
        return MediaSelectionState(selectionMode.value_or(isSelectionMode), std::move(medias));
    }

    bool operator==(const MediaSelectionState& other) const
    {
        return isSelectionMode == other.isSelectionMode &&
               m_selectedMedias == other.m_selectedMedias;
    }

private:
    QList<MediaEntity> m_selectedMedias;
    QSet<MediaEntity> m_selectedSet;
};

// The one selection of the application.
class MediaSelectionNotifier : public StateNotifier<MediaSelectionState> {
public:
    MediaSelectionNotifier() = default;

    // Entering selection mode starts with an empty set; leaving it keeps the set.
    void toggleSelectionMode();
    // Removes the picture when an equal value is selected, else adds it at the end.
    void toggleMediaSelection(const MediaEntity& media);
    // Exactly these pictures, in their order, each once.
    void selectAll(const QList<MediaEntity>& medias);
    // Empties the set; the mode stays.
    void clearSelection();
};

// Lives for the process; a sign-out puts it back to no mode and no picture.
const Provider<MediaSelectionNotifier>& mediaSelectionNotifierProvider();

} // namespace orvanta
