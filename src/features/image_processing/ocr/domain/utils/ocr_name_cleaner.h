#pragma once

#include <QString>

namespace orvanta {

// Tidies a recognised name. White space is any Unicode white space, the no-break spaces
// included; digits are 0 to 9 only.
class OcrNameCleaner {
public:
    // Trim, then strip the civility prefix, then the trailing number in parentheses, then
    // collapse white space; each step ends with a trim.
    static QString cleanHint(const QString& text);

    // Removes one leading civility (m, mr, mme, mlle, mm, madame, monsieur, mademoiselle, dr,
    // pr, prof, docteur, in any letter case) followed by at least one dot or white space.
    static QString stripCivilityPrefix(const QString& text);
    // Removes a trailing number in parentheses, such as " (2)".
    static QString stripTrailingParenthesesNumber(const QString& text);
    // Replaces every run of white space, line feeds included, by one blank.
    static QString normalizeSpaces(const QString& text);
};

} // namespace orvanta
