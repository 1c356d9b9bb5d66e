/*
 * Finds the signed-in user's id first, because the thumbnail address is asked for with it. An
 * exception from either use case, or from looking one up, comes out as an empty string.
 */
#include "src/features/media/presentation/utils/media_addresses.h"

#include "src/core/di/service_locator.h"
#include "src/features/auth/domain/usecases/get_current_id_use_case.h"
#include "src/features/media/domain/usecases/get_media_url_use_case.h"
#include "src/features/patient/domain/entities/patient_entity.h"

namespace orvanta {

QString currentThumbnailAddress(const MediaEntity& media, const PatientEntity& patient)
{
    try {
        const QString userId = sl().get<GetCurrentIdUseCase>()->execute();
        return sl().get<GetMediaUrlUseCase>()->getThumbnailUrl(media, patient.id, userId);
    } catch (...) {
        return {};
    }
}

} // namespace orvanta
