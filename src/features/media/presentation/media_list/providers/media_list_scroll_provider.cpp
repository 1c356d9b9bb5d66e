/*
 * Gives each patient value its own slot for a scroll date, empty at first and registered for the
 * process rather than for the signed-in user.
 */
#include "src/features/media/presentation/media_list/providers/media_list_scroll_provider.h"

namespace orvanta {

const FamilyProvider<MediaListScrollDateState, PatientEntity>& mediaListScrollDateProvider()
{
    static const FamilyProvider<MediaListScrollDateState, PatientEntity> provider(
        QStringLiteral("mediaListScrollDate"), ScopeLifetime::Process,
        [](AppScope&, const PatientEntity&) {
            return std::make_shared<MediaListScrollDateState>(std::nullopt);
        });
    return provider;
}

} // namespace orvanta
