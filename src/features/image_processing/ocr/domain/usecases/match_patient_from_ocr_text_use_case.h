#pragma once

#include "src/features/patient/domain/entities/patient_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

// Finds the patient a recognised text names.
//
// Names and text are compared lower-cased, as words (split at blanks, accents kept). Every
// patient is looked at. A patient whose words all appear in the text matches by words; among
// those, one whose words are exactly the text's words comes first, then the one with the most
// words. Only when no patient matches by words is a patient matched by a part of its name: the
// text (or the text's words in reverse order) found in "first last" or "last first", or that
// name found in the text, always on word boundaries; among those the one sharing the most words
// with the text wins. When two patients are equally good there is no answer, and a patient
// whose names hold no word never matches.
class MatchPatientFromOcrTextUseCase {
public:
    std::optional<PatientEntity> executeWithPatients(const QString& recognizedText,
                                                     const QList<PatientEntity>& patients) const;
};

} // namespace orvanta
