#include "src/features/media/presentation/media_list/providers/media_selection_provider.h"

namespace orvanta {

void MediaSelectionNotifier::toggleSelectionMode()
{
    const bool entering = !state().isSelectionMode;
    setState(entering ? MediaSelectionState{true, {}}
                      : state().copyWith(state().selectedMedias, false));
}

void MediaSelectionNotifier::toggleMediaSelection(const MediaEntity& media)
{
    QList<MediaEntity> next = state().selectedMedias;
    const qsizetype index = next.indexOf(media);
    if (index >= 0) {
        next.removeAt(index);
    } else {
        next.append(media);
    }
    setState(state().copyWith(std::move(next)));
}

void MediaSelectionNotifier::selectAll(const QList<MediaEntity>& medias)
{
    QList<MediaEntity> next;
    for (const MediaEntity& media : medias) {
        if (!next.contains(media)) {
            next.append(media);
        }
    }
    setState(state().copyWith(std::move(next)));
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
