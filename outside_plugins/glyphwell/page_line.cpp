/*
 * Judges, merges and orders lines of text read from a page. A possible name is tested on its print
 * size, then the engine's confidence, then the shape of its words, while a separate score only
 * ranks lines. Readings are merged in composed Unicode, where an accented letter is one character,
 * and compared in decomposed Unicode, where the accent comes apart.
 */
#include "outside_plugins/glyphwell/page_line.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace orvanta {

int letterCount(const QString& text)
{
    return static_cast<int>(std::count_if(text.cbegin(), text.cend(),
                                          [](QChar character) { return character.isLetter(); }));
}

bool readTooSmall(const PageLine& line)
{
    // An unread row has no text, so it is not too small here whatever its height; mayBeAName still
    // refuses it, for want of words.
    return line.readCapHeightPx < kReliableCapHeightPx && letterCount(line.text) >= 2;
}

bool mayBeAName(const PageLine& line)
{
    return !readTooSmall(line) && line.confidence >= kMinNameConfidence &&
           looksLikeANameLine(line.text);
}

bool looksLikeANameLine(const QString& text)
{
    static const QRegularExpression notLetters(QStringLiteral("[^A-Za-zÀ-ÖØ-öø-ÿ ]+"));
    static const QRegularExpression civility(
        QStringLiteral("^(?:m|mr|mme|mlle|mm|madame|monsieur|mademoiselle|dr|pr|prof|docteur)"
                       "[.\\s]+"),
        QRegularExpression::CaseInsensitiveOption);
    QString letters = text;
    letters.replace(notLetters, QStringLiteral(" "));
    // Punctuation is a space by now, so "Jean-Pierre" counts as two words and "M." is cut as "M ".
    letters = letters.simplified();
    // The pattern is anchored, so only a leading civility goes: "M. et Mme Durand" leaves "et Mme
    // Durand", three words that still pass.
    letters.remove(civility);
    letters = letters.simplified();
    if (letters.size() < 3 || letters.size() > 50) {
        return false;
    }
    const QStringList words = letters.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const auto ofLength = [&words](qsizetype length) {
        return std::count_if(words.cbegin(), words.cend(),
                             [length](const QString& word) { return word.size() == length; });
    };
    return words.size() >= 2 && words.size() <= 5 && ofLength(1) < 2 && ofLength(2) < 3 &&
           ofLength(3) < 3;
}

int nameLikeness(const QString& text)
{
    int words = 0;
    bool capitalWord = false;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (letterCount(word) < 2) {
            continue;
        }
        ++words;
        capitalWord = capitalWord || word == word.toUpper();
    }
    // "Marie DUPONT" scores 4 + 2 + 1 = 7, the most possible; a long sentence without capital
    // words scores 0.
    int likeness = 0;
    if (words >= 2 && words <= 4) {
        likeness += 4;
    } else if (words >= 1 && words <= 6) {
        likeness += 1;
    }
    if (capitalWord) {
        likeness += 2;
    }
    if (text.size() <= 50) {
        likeness += 1;
    }
    return likeness;
}

QString withoutAccents(const QString& text)
{
    QString letters;
    for (const QChar character : text.normalized(QString::NormalizationForm_D)) {
        // Combining marks are not letters, so this drops them, along with spaces, digits and
        // hyphens.
        if (character.isLetter()) {
            letters.append(character);
        }
    }
    return letters;
}

int accentedLetters(const QString& text)
{
    return static_cast<int>(std::count_if(text.cbegin(), text.cend(), [](QChar character) {
        // Counts composed letters only: in decomposed text the base letter has no decomposition
        // and its mark is no letter.
        return character.isLetter() && character.decompositionTag() != QChar::NoDecomposition;
    }));
}

QString withAccentsOfBoth(const QString& first, const QString& second)
{
    const QString a = first.normalized(QString::NormalizationForm_C);
    const QString b = second.normalized(QString::NormalizationForm_C);
    if (a.size() != b.size() || withoutAccents(a) != withoutAccents(b)) {
        return {};
    }
    QString both = a;
    for (qsizetype at = 0; at < a.size(); ++at) {
        const bool accentedA = a.at(at).decompositionTag() != QChar::NoDecomposition;
        const bool accentedB = b.at(at).decompositionTag() != QChar::NoDecomposition;
        const bool sameLetter = withoutAccents(a.at(at)) == withoutAccents(b.at(at));
        // "Helène" and "Hélene" give "Hélène": the é comes from the second, and the è stays
        // because the second has no accent there.
        if (accentedB && (!accentedA || sameLetter)) {
            both[at] = b.at(at);
        }
    }
    return both;
}

QString withDiaeresisReadOnce(const QString& text)
{
    // The run must hold at least one ï, so a plain "ii" is left alone.
    static const QRegularExpression smallIBesideADiaeresis(QStringLiteral("[iï]*ï[iï]*"));
    static const QRegularExpression capitalIBesideADiaeresis(QStringLiteral("[IÏ]*Ï[IÏ]*"));
    QString once = text.normalized(QString::NormalizationForm_C);
    once.replace(smallIBesideADiaeresis, QStringLiteral("ï"));
    once.replace(capitalIBesideADiaeresis, QStringLiteral("Ï"));
    return once;
}

QString joinLines(const std::vector<PageLine>& lines)
{
    QStringList texts;
    for (const PageLine& line : lines) {
        texts.append(line.text);
    }
    return texts.join(QLatin1Char('\n'));
}

qreal confidenceOf(const std::vector<PageLine>& lines)
{
    qreal weighted = 0;
    int letters = 0;
    for (const PageLine& line : lines) {
        // A line without letters still weighs one: 9 letters at 90 and a bare number at 40 give
        // (810 + 40) / 10 = 85.
        const int count = std::max(1, letterCount(line.text));
        weighted += line.confidence * count;
        letters += count;
    }
    return letters > 0 ? weighted / letters : 0;
}

void sortByTop(std::vector<PageLine>& lines)
{
    // Stable, so lines with equal tops keep the order they came in.
    std::stable_sort(lines.begin(), lines.end(), [](const PageLine& a, const PageLine& b) {
        return a.box.top() < b.box.top();
    });
}

} // namespace orvanta
