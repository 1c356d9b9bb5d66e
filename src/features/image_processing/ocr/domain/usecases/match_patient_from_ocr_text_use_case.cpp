/*
 * Ranks each patient against a recognised text and returns the best one, or none when nobody fits
 * or the best rank is shared. The text is prepared once as HintWords and each patient as
 * PatientWords, through the same lower-casing and cleaning, so that both sides can be compared
 * directly. rankOf() tries whole words first and falls back on matchesByParts(); bestMatch() keeps
 * the highest rank in a single pass.
 */
#include "src/features/image_processing/ocr/domain/usecases/match_patient_from_ocr_text_use_case.h"

#include "platform/async/stack_trace.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/ocr/domain/utils/ocr_name_cleaner.h"
#include "src/features/log/domain/repositories/i_log_repository.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <compare>
#include <exception>

namespace orvanta {

namespace {

QStringList wordsOf(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// `part` occurs in `text` starting and ending at a word boundary (the text's ends or a blank).
bool containsOnWordBoundaries(const QString& text, const QString& part)
{
    // indexOf() finds an empty part at position 0, so it is refused before the search.
    if (part.isEmpty()) {
        return false;
    }
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(part, from);
        if (at < 0) {
            return false;
        }
        const qsizetype end = at + part.size();
        const bool startsOnBoundary = at == 0 || text.at(at - 1) == QLatin1Char(' ');
        const bool endsOnBoundary = end == text.size() || text.at(end) == QLatin1Char(' ');
        if (startsOnBoundary && endsOnBoundary) {
            return true;
        }
        // Moves on by one character so that no later occurrence is missed. "an" in "jean an" is
        // first found at 2, inside a word, then at 5, where both ends are boundaries.
        from = at + 1;
    }
}

// The recognised text in the forms the rules need: cleaned, as words in order, as a set without
// repeats, and with the order of its words, not their letters, reversed.
struct HintWords {
    QString hint;
    QStringList words;
    QSet<QString> wordSet;
    QString reversed;
};

// The set joins both names, so a word that occurs in the first and the last name counts once.
struct PatientWords {
    QStringList first;
    QStringList last;
    QSet<QString> wordSet;
};

PatientWords patientWords(const PatientEntity& patient)
{
    PatientWords words;
    words.first = wordsOf(OcrNameCleaner::cleanHint(patient.firstName.toLower()));
    words.last = wordsOf(OcrNameCleaner::cleanHint(patient.lastName.toLower()));
    for (const QString& word : words.first + words.last) {
        words.wordSet.insert(word);
    }
    return words;
}

// For first name "marie claire" and last name "dupont", the text "claire dupont" is found in
// "marie claire dupont"; "dupont claire" is found there too, once its words are reversed.
bool matchesByParts(const HintWords& hint, const PatientWords& patient)
{
    const QString full = (patient.first + patient.last).join(QLatin1Char(' '));
    const QString reversedFull = (patient.last + patient.first).join(QLatin1Char(' '));
    return containsOnWordBoundaries(full, hint.hint) || containsOnWordBoundaries(hint.hint, full) ||
           containsOnWordBoundaries(reversedFull, hint.hint) ||
           containsOnWordBoundaries(hint.hint, reversedFull) ||
           containsOnWordBoundaries(full, hint.reversed) ||
           containsOnWordBoundaries(reversedFull, hint.reversed);
}

// How well one patient fits; a higher rank is a better fit, and 0 for the rule is no fit.
struct Rank {
    int rule = 0; // 3: same words, 2: all its words in the text, 1: a part of its name
    int words = 0;
    // Compares the members in the order they are declared, so the rule decides before the word
    // count: {2, 1} beats {1, 3}. Swapping the two fields would change who wins.
    auto operator<=>(const Rank&) const = default;
};

Rank rankOf(const HintWords& hint, const PatientWords& patient)
{
    // Without this test an empty set would meet the condition below as 0 == 0 and count as a
    // match.
    if (patient.wordSet.isEmpty()) {
        return {};
    }
    const int shared = static_cast<int>(
        std::count_if(patient.wordSet.cbegin(), patient.wordSet.cend(),
                      [&hint](const QString& word) { return hint.wordSet.contains(word); }));
    // Sets ignore order and repeats. For Paul Martin, the text "martin paul" gives {3, 2} and
    // "paul martin radio" gives {2, 2}.
    if (shared == patient.wordSet.size()) {
        return Rank{patient.wordSet == hint.wordSet ? 3 : 2, shared};
    }
    if (matchesByParts(hint, patient)) {
        return Rank{1, shared};
    }
    return {};
}

std::optional<PatientEntity> bestMatch(const QString& recognizedText,
                                       const QList<PatientEntity>& patients)
{
    HintWords hint;
    hint.hint = OcrNameCleaner::cleanHint(recognizedText.toLower());
    hint.words = wordsOf(hint.hint);
    for (const QString& word : hint.words) {
        hint.wordSet.insert(word);
    }
    QStringList reversedWords = hint.words;
    std::reverse(reversedWords.begin(), reversedWords.end());
    hint.reversed = reversedWords.join(QLatin1Char(' '));
    // Cleaning can empty a text that was not blank, such as "(2)", so the caller's test is not
    // enough.
    if (hint.words.isEmpty()) {
        return std::nullopt;
    }

    Rank best;
    const PatientEntity* answer = nullptr;
    bool tie = false;
    for (const PatientEntity& patient : patients) {
        const Rank rank = rankOf(hint, patientWords(patient));
        if (rank.rule == 0 || rank < best) {
            continue;
        }
        // A tie holds only for the current best rank. With ranks {1, 1}, {1, 1}, {2, 2}, the
        // second patient sets the flag, and the third replaces the best and clears it.
        if (answer && rank == best) {
            tie = true;
            continue;
        }
        best = rank;
        answer = &patient;
        tie = false;
    }
    if (!answer || tie) {
        return std::nullopt;
    }
    return *answer;
}

} // namespace

std::optional<PatientEntity>
MatchPatientFromOcrTextUseCase::executeWithPatients(const QString& recognizedText,
                                                    const QList<PatientEntity>& patients) const
{
    if (recognizedText.trimmed().isEmpty() || patients.isEmpty()) {
        return std::nullopt;
    }
    try {
        return bestMatch(recognizedText, patients);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        sl().get<ILogRepository>()->logException(QStringLiteral("Error during patient matching"),
                                                 failure, currentStackTrace());
        return std::nullopt;
    }
}

} // namespace orvanta
