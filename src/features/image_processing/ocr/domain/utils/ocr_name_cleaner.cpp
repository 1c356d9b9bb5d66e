/*
 * Cleans a recognised name with regular expressions that remove a leading civility, a trailing
 * number in parentheses and surplus white space. The patterns are function-local statics, built on
 * first use and then shared by later calls.
 */
#include "src/features/image_processing/ocr/domain/utils/ocr_name_cleaner.h"

#include <QRegularExpression>

namespace orvanta {

namespace {

// Unicode properties make \s cover the no-break spaces that recognised text often holds.
constexpr auto kOptions = QRegularExpression::UseUnicodePropertiesOption;

const QRegularExpression& civilityPrefix()
{
    // The dot or white space after the title is required, so "Marie" keeps its "M" and "Drouot"
    // its "Dr".
    static const QRegularExpression pattern(
        QStringLiteral(
            "^(?:m|mr|mme|mlle|mm|madame|monsieur|mademoiselle|dr|pr|prof|docteur)[.\\s]+"),
        kOptions | QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& trailingParenthesesNumber()
{
    // The end anchor leaves a number in the middle alone: "Durand (2) Paul" is unchanged.
    static const QRegularExpression pattern(QStringLiteral("\\s*\\(\\s*[0-9]+\\s*\\)\\s*$"),
                                            kOptions);
    return pattern;
}

const QRegularExpression& whiteSpaceRun()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"), kOptions);
    return pattern;
}

QString removeFirstMatch(const QString& text, const QRegularExpression& pattern)
{
    // Removes one match per call, so "Dr Pr Martin" becomes "Pr Martin".
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return text;
    }
    QString result = text;
    result.remove(match.capturedStart(), match.capturedLength());
    return result;
}

} // namespace

QString OcrNameCleaner::cleanHint(const QString& text)
{
    // The civility pattern is tied to the start of the text, so leading blanks must go first. "
    // Mme  Durand (2) " becomes "Mme  Durand (2)", then "Durand (2)", then "Durand".
    QString hint = text.trimmed();
    hint = stripCivilityPrefix(hint);
    hint = stripTrailingParenthesesNumber(hint);
    return normalizeSpaces(hint);
}

QString OcrNameCleaner::stripCivilityPrefix(const QString& text)
{
    return removeFirstMatch(text, civilityPrefix()).trimmed();
}

QString OcrNameCleaner::stripTrailingParenthesesNumber(const QString& text)
{
    return removeFirstMatch(text, trailingParenthesesNumber()).trimmed();
}

QString OcrNameCleaner::normalizeSpaces(const QString& text)
{
    QString result = text;
    result.replace(whiteSpaceRun(), QStringLiteral(" "));
    return result.trimmed();
}

} // namespace orvanta
