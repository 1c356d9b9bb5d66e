/*
 * Turns a listing's raw bytes into a QJsonArray in two passes. A cheap scan first counts the
 * top-level elements and stops an oversized listing with an exception. Only then does Qt parse the
 * text, and that parse decides whether it is well formed.
 */
#include "src/features/gateway/data/datasources/json_array_listing.h"

#include "src/core/utils/require_json_map.h"

#include <QJsonDocument>

namespace orvanta {

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Whether the JSON array text holds more than limit elements, from its top-level commas; only
// the strings' quotes and escapes are followed, so the count costs one look at each byte.
bool holdsMoreElementsThan(const QByteArray& raw, qsizetype limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    bool anyElement = false;
    qsizetype commas = 0;
    for (const char c : raw) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        // An element shows itself by its first byte at depth 1, which tells [] from [1] when
        // neither has a comma.
        if (depth == 1 && !isJsonSpace(c) && c != ']' && c != ',') {
            anyElement = true;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            // With a limit of 2, [1,2,3] returns at its second comma, since in valid JSON a third
            // element must follow; commas inside nested values sit deeper and do not count.
            if (depth == 1 && ++commas >= limit) {
                return true;
            }
            break;
        default:
            break;
        }
    }
    return anyElement && commas + 1 > limit;
}

} // namespace

QJsonArray readJsonArrayListing(const QByteArray& raw, qsizetype maxEntries,
                                const QString& tooManyText)
{
    if (holdsMoreElementsThan(raw, maxEntries)) {
        throw FormatException(tooManyText.toStdString());
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    // The message names what arrived: a parsed object goes in as its map, blank text as an invalid
    // QVariant, other unparsable text as a string.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        QVariant value = document.toVariant();
        if (error.error != QJsonParseError::NoError) {
            value = raw.trimmed().isEmpty() ? QVariant() : QVariant(QString::fromUtf8(raw));
        }
        throw FormatException(
            (QStringLiteral("Expected JSON array but got ") + jsonTypeName(value)).toStdString());
    }
    return document.array();
}

} // namespace orvanta
