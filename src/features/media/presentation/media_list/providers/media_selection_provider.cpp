/*
 * Keeps track of selection mode and of the chosen pictures. A state holds the choice both as an
 * ordered list and as a set, built together in its constructor; the notifier's methods replace the
 * state as a whole instead of editing it.
 */
#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"

namespace orvanta {

MediaSelectionState::MediaSelectionState(bool selectionMode, QList<MediaEntity> medias)
    : isSelectionMode(selectionMode)
{
    // Each value once, in its first place.
    m_selectedSet.reserve(medias.size());
    m_selectedMedias.reserve(medias.size());
    for (MediaEntity& media : medias) {
        if (!m_selectedSet.contains(media)) {
            // The set takes a copy first; after the move below, media no longer holds a usable
            // value.
            m_selectedSet.insert(media);
            m_selectedMedias.append(std::move(media));
        }
    }
}

void MediaSelectionNotifier::toggleSelectionMode()
{
    const bool entering = !state().isSelectionMode;
    // Entering starts with nothing selected, while leaving keeps the chosen pictures in the state.
    setState(entering ? MediaSelectionState(true, {})
                      : state().copyWith(state().selectedMedias(), false));
}

void MediaSelectionNotifier::toggleMediaSelection(const MediaEntity& media)
{
    QList<MediaEntity> next = state().selectedMedias();
    if (state().isSelected(media)) {
        // The isSelected() check comes first because indexOf() gives -1 for an absent picture,
        // which removeAt() does not accept.
        next.removeAt(next.indexOf(media));
    } else {
        next.append(media);
    }
    setState(state().copyWith(std::move(next)));
}

void MediaSelectionNotifier::selectAll(const QList<MediaEntity>& medias)
{
    // The state drops the repeated values.
    setState(state().copyWith(medias));
}

void MediaSelectionNotifier::clearSelection()
{
    setState(state().copyWith({}));
}

const Provider<MediaSelectionNotifier>& mediaSelectionNotifierProvider()
{
    static const Provider<MediaSelectionNotifier> provider(
        QStringLiteral("mediaSelection"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<MediaSelectionNotifier>(); },
        [](MediaSelectionNotifier& selection) { selection.setState(MediaSelectionState{}); });
    return provider;
}

} // namespace orvanta
