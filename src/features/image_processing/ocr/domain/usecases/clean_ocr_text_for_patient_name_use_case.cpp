/*
 * Gets recognised text from the repository and keeps only the lines that could be a person's name.
 * The text is split at line feeds, and each line is stripped, tidied and tested for its word and
 * line lengths before it is kept. Single and batch requests share extractHintFromText(), and both
 * turn a failed recognition into an empty answer after a debug message.
 */
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"

#include "platform/async/fire_and_forget.h"
#include "src/features/image_processing/ocr/domain/utils/ocr_name_cleaner.h"

#include <QDebug>
#include <QRegularExpression>

#include <exception>

namespace orvanta {

namespace {

constexpr int kMinLineLength = 3;
constexpr int kMaxLineLength = 50;

// Everything but the ASCII letters, the Latin-1 letters and the blank.
const QRegularExpression& notANameCharacter()
{
    // The ranges step over U+00D7 and U+00F7, the multiplication and division signs that sit among
    // the Latin-1 letters. A letter outside Latin-1 counts as a separator and splits its word.
    static const QRegularExpression pattern(
        QStringLiteral("[^A-Za-z\\x{00C0}-\\x{00D6}\\x{00D8}-\\x{00F6}\\x{00F8}-\\x{00FF} ]+"));
    return pattern;
}

// A line of initials, or of short bits left from numbers and codes, is no name.
bool hasTooManyShortWords(const QString& line)
{
    int oneLetter = 0;
    int twoLetters = 0;
    int threeLetters = 0;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        switch (word.size()) {
        case 1:
            ++oneLetter;
            break;
        case 2:
            ++twoLetters;
            break;
        case 3:
            ++threeLetters;
            break;
        default:
            break;
        }
    }
    // Each length is counted apart: "J P Martin" is refused for its two single letters, while
    // "Marie de la Tour" passes with only two words of two letters.
    return oneLetter >= 2 || twoLetters >= 3 || threeLetters >= 3;
}

// Gives the tidied line or none. "Mme DUPONT Marie (2)" loses its number, then its civility, and
// comes out as "DUPONT Marie".
std::optional<QString> nameLine(const QString& rawLine)
{
    QString line = rawLine.trimmed();
    if (line.isEmpty()) {
        return std::nullopt;
    }
    line = OcrNameCleaner::stripTrailingParenthesesNumber(line);
    line.replace(notANameCharacter(), QStringLiteral(" "));
    line = OcrNameCleaner::normalizeSpaces(line);
    // The civility is looked for only at the start of the line, so the replacement and tidying
    // come first: "- Mr Durand" is "Mr Durand" by now and becomes "Durand".
    line = OcrNameCleaner::stripCivilityPrefix(line);
    line = OcrNameCleaner::normalizeSpaces(line);
    if (line.isEmpty() || hasTooManyShortWords(line)) {
        return std::nullopt;
    }
    // The length is that of the cleaned line, both limits included: "Mr Li" is down to "Li", two
    // characters, and is refused.
    if (line.size() < kMinLineLength || line.size() > kMaxLineLength) {
        return std::nullopt;
    }
    return line;
}

} // namespace

CleanOcrTextForPatientNameUseCase::CleanOcrTextForPatientNameUseCase(
    std::shared_ptr<IOcrRepository> repository)
    : m_repository(std::move(repository))
{}

QCoro::Task<std::optional<QString>> CleanOcrTextForPatientNameUseCase::execute(QString path)
{
    std::optional<QString> raw;
    try {
        raw = co_await m_repository->getRawOcrText(path);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("ExtractPatientNameHintUseCase: OCR failed for ") +
                                  path + QStringLiteral(": ") +
                                  describeException(std::current_exception());
        co_return std::nullopt;
    }
    co_return extractHintFromText(raw);
}

QCoro::Task<QList<OcrResultEntity>>
CleanOcrTextForPatientNameUseCase::executeBatch(QStringList paths)
{
    // Declared outside the try so that after a failure it is still empty and the loop below has
    // nothing to add.
    QList<OcrResultEntity> raw;
    try {
        raw = co_await m_repository->getRawOcrTextForImages(paths);
    } catch (...) {
        qDebug().noquote() << QStringLiteral("ExtractPatientNameHintUseCase: batch OCR failed: ") +
                                  describeException(std::current_exception());
    }
    QList<OcrResultEntity> cleaned;
    cleaned.reserve(raw.size());
    for (const OcrResultEntity& result : raw) {
        // A picture without any name line keeps its entry, with no text, so results can still be
        // told apart by path.
        cleaned.append(OcrResultEntity{result.path, extractHintFromText(result.text)});
    }
    co_return cleaned;
}

std::optional<QString>
CleanOcrTextForPatientNameUseCase::extractHintFromText(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString whole = text->trimmed();
    if (whole.isEmpty()) {
        return std::nullopt;
    }
    QStringList kept;
    // A carriage return left at the end of a line does no harm, as nameLine() trims first.
    for (const QString& rawLine : whole.split(QLatin1Char('\n'))) {
        if (const std::optional<QString> line = nameLine(rawLine)) {
            kept.append(*line);
        }
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace orvanta
