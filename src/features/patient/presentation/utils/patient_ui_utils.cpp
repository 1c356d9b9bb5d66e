/*
 * Derives an avatar's colour and initial from the name alone. The hash takes each UTF-16 unit low
 * byte first, then high byte, using shifts rather than the memory layout, so the machine's byte
 * order does not matter.
 */
#include "src/features/patient/presentation/utils/patient_ui_utils.h"

#include "src/core/utils/text_initial.h"

namespace orvanta {

QColor PatientUiUtils::getColorForPatient(const QString& name)
{
    // The remainder is 0 to 359, so the fraction passed below stays under 1.0.
    const int hueDeg = static_cast<int>(stableHash(name) % 360U);
    return QColor::fromHslF(hueDeg / 360.0, kSaturation, kLightness, 1.0);
}

QString PatientUiUtils::getInitial(const QString& name)
{
    return upperInitial(name);
}

std::uint32_t PatientUiUtils::stableHash(const QString& text)
{
    constexpr std::uint32_t kOffsetBasis = 2166136261U;
    constexpr std::uint32_t kPrime = 16777619U;
    std::uint32_t hash = kOffsetBasis;
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        hash = (hash ^ static_cast<std::uint32_t>(code & 0xFFU)) * kPrime;
        hash = (hash ^ static_cast<std::uint32_t>(code >> 8U)) * kPrime;
    }
    return hash;
}

} // namespace orvanta
