/*
 * Holds the pictures picked for a comparison as a list state. Changes are made on a copy and
 * published through setState, and calls that would change nothing publish nothing.
 */
#include "src/features/media/presentation/comparison/providers/media_comparison_provider.h"

namespace orvanta {

void MediaComparisonNotifier::add(const MediaEntity& media)
{
    if (state().size() >= kMaxCount || state().contains(media)) {
        return;
    }
    QList<MediaEntity> next = state();
    next.append(media);
    setState(std::move(next));
}

void MediaComparisonNotifier::remove(const MediaEntity& media)
{
    QList<MediaEntity> next = state();
    if (next.removeAll(media) > 0) {
        setState(std::move(next));
    }
}

void MediaComparisonNotifier::clear()
{
    if (!state().isEmpty()) {
        setState({});
    }
}

void MediaComparisonNotifier::showPatient(const QString& patientId)
{
    if (patientId == m_patientId) {
        return;
    }
    // Stored before the list is emptied, so a listener told of the change already reads the new
    // patient.
    m_patientId = patientId;
    clear();
}

const Provider<MediaComparisonNotifier>& mediaComparisonProvider()
{
    static const Provider<MediaComparisonNotifier> provider(
        QStringLiteral("mediaComparison"), ScopeLifetime::Process,
        [](AppScope&) { return std::make_shared<MediaComparisonNotifier>(); },
        [](MediaComparisonNotifier& comparison) {
            // Cleared explicitly first: showPatient returns early when the id is already empty,
            // leaving pictures in place.
            comparison.clear();
            comparison.showPatient({});
        });
    return provider;
}

} // namespace orvanta
