/*
 * Combines two readings of one page whose boxes share the same coordinates. Lines are paired by
 * position first, and the text then decides: a name line beats none, then accents settle equal
 * letters, then confidence. A paired line that loses is dropped, while an unpaired one is kept.
 */
#include "outside_plugins/glyphwell/reading_choice.h"

#include <algorithm>

namespace orvanta {

namespace {

bool anyNameLine(const std::vector<PageLine>& lines)
{
    return std::any_of(lines.begin(), lines.end(),
                       [](const PageLine& line) { return looksLikeANameLine(line.text); });
}

// Where another reading's line lies in the place of `line`: its middle inside the line's box,
// widened by half a capital's height up and down.
bool inPlaceOf(const PageLine& line, const PageLine& other)
{
    // The margin is at least half a pixel, even for a capital height of 0; capitals 20 high widen
    // the box by 10 on all four sides.
    const qreal margin = std::max(line.capHeightPx, 1.0) * 0.5;
    return line.box.adjusted(-margin, -margin, margin, margin).contains(other.box.center()) ||
           other.box.contains(line.box.center());
}

} // namespace

bool replaces(const PageLine& kept, const std::vector<PageLine>& other)
{
    // This also holds for an empty `other`, so a line with nothing in its place stays.
    if (std::all_of(other.begin(), other.end(), [](const PageLine& line) { return line.unread; })) {
        return false;
    }
    const bool keptIsAName = looksLikeANameLine(kept.text);
    const bool otherHasAName = anyNameLine(other);
    if (keptIsAName != otherHasAName) {
        return otherHasAName;
    }
    const QString otherText = joinLines(other);
    if (withoutAccents(otherText) == withoutAccents(kept.text)) {
        // A tie goes to the other reading, as it does for confidence below.
        return accentedLetters(otherText) >= accentedLetters(kept.text);
    }
    return confidenceOf(other) >= kept.confidence;
}

std::vector<PageLine> merged(const std::vector<PageLine>& first,
                             const std::vector<PageLine>& second)
{
    std::vector<bool> placed(second.size(), false);
    std::vector<PageLine> result;
    for (const PageLine& line : first) {
        std::vector<PageLine> inItsPlace;
        for (std::size_t index = 0; index < second.size(); ++index) {
            // A line of the second reading goes to the first line it matches and is not offered to
            // later ones, so it cannot appear twice.
            if (!placed[index] && inPlaceOf(line, second[index])) {
                placed[index] = true;
                inItsPlace.push_back(second[index]);
            }
        }
        if (replaces(line, inItsPlace)) {
            result.insert(result.end(), inItsPlace.begin(), inItsPlace.end());
        } else {
            result.push_back(line);
        }
    }
    for (std::size_t index = 0; index < second.size(); ++index) {
        if (!placed[index]) {
            result.push_back(second[index]);
        }
    }
    // Lines found elsewhere were appended at the end, so the order must be restored.
    sortByTop(result);
    return result;
}

} // namespace orvanta
