#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace orvanta {

// How a patient's card looks: the avatar's colour and initial, both from the full name alone.
class PatientUiUtils {
public:
    static constexpr double kSaturation = 0.7;
    static constexpr double kLightness = 0.6;

    // Opaque; hue = stableHash(name) modulo 360 degrees, saturation 0.7, lightness 0.6. The same
    // name gives the same colour on every run and every workstation.
    static QColor getColorForPatient(const QString& name);
    // The first character of the trimmed name, upper-cased; empty when the name is blank.
    static QString getInitial(const QString& name);

    // 32-bit FNV-1a over the text's UTF-16 code units: depends on the text only, never on the
    // process (unlike qHash, which is seeded per run).
    static std::uint32_t stableHash(const QString& text);
};

} // namespace orvanta
