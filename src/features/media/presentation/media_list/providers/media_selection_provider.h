#pragma once

#include "platform/state/app_scope.h"
#include "platform/state/state_notifier.h"
#include "src/features/media/domain/entities/media_entity.h"

#include <QList>

#include <optional>

namespace orvanta {

// Selection mode of the patient page and the selected pictures, in the order they were
// selected, each value once.
struct MediaSelectionState {
    bool isSelectionMode = false;
    QList<MediaEntity> selectedMedias;

    bool isSelected(const MediaEntity& media) const { return selectedMedias.contains(media); }
    int selectedCount() const { return static_cast<int>(selectedMedias.size()); }
    MediaSelectionState copyWith(QList<MediaEntity> medias,
                                 std::optional<bool> selectionMode = std::nullopt) const
    {
        return MediaSelectionState{selectionMode.value_or(isSelectionMode), std::move(medias)};
    }

    bool operator==(const MediaSelectionState&) const = default;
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
