/*
 * Reads typed fields out of a decoded JSON object without converting between kinds, so text "12"
 * is no number and a number is no text. Each reader looks up its key, checks the stored type, and
 * goes through fail() on a mismatch, which adds the record name and key to the message. An absent
 * key yields an invalid QVariant, which the required readers refuse by the same type check.
 */
#include "src/features/api_server/data/models/json_field_reader.h"

#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/models/model_type_exception.h"

#include <cmath>
#include <limits>

namespace orvanta {

// Keeps a reference to the map, not a copy, so the map must outlive the reader; never pass a
// temporary to a reader that is stored.
JsonFieldReader::JsonFieldReader(const QVariantMap& object, QString recordName)
    : m_object(object)
    , m_recordName(std::move(recordName))
{}

bool JsonFieldReader::isObject(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantHash;
}

QVariantMap JsonFieldReader::toObject(const QVariant& value)
{
    return requireJsonMap(value);
}

bool JsonFieldReader::isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

void JsonFieldReader::fail(const QString& key, const QString& expected, const QVariant& value) const
{
    // Tells an absent key from a present null, since both can fail the same check: a missing
    // "size" in MediaModel reads: key "size" must be num but is nothing.
    const QString found = m_object.contains(key) ? jsonTypeName(value) : QStringLiteral("nothing");
    throw ModelTypeException(m_recordName + QStringLiteral(": key \"") + key +
                             QStringLiteral("\" must be ") + expected + QStringLiteral(" but is ") +
                             found);
}

QString JsonFieldReader::requireString(const QString& key) const
{
    const QVariant value = m_object.value(key);
    if (value.typeId() != QMetaType::QString) {
        fail(key, QStringLiteral("String"), value);
    }
    return value.toString();
}

std::optional<QString> JsonFieldReader::optionalString(const QString& key) const
{
    const QVariant value = m_object.value(key);
    // Must come before the type check, which would refuse a null. An empty text is a value and is
    // returned, not turned into none.
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::QString) {
        fail(key, QStringLiteral("String or null"), value);
    }
    return value.toString();
}

qint64 JsonFieldReader::requireInt(const QString& key) const
{
    const QVariant value = m_object.value(key);
    if (value.isNull() || !isNumber(value)) {
        fail(key, QStringLiteral("num"), value);
    }
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = std::trunc(value.toDouble());
        // NaN and infinity survive trunc and are caught here. The qint64 maximum rounds up to 2^63
        // as a double, hence >= at the top, while the minimum, -2^63, is exact and allowed.
        // Casting a value outside this range would be undefined behaviour.
        if (!std::isfinite(number) ||
            number < static_cast<double>(std::numeric_limits<qint64>::min()) ||
            number >= static_cast<double>(std::numeric_limits<qint64>::max())) {
            fail(key, QStringLiteral("an integer in range"), value);
        }
        return static_cast<qint64>(number);
    }
    // Integer types skip the double path, which would lose digits above 2^53: 9007199254740993
    // would become 9007199254740992.
    return value.toLongLong();
}

QVariantMap JsonFieldReader::requireObject(const QString& key) const
{
    const QVariant value = m_object.value(key);
    if (!isObject(value)) {
        fail(key, QStringLiteral("Map"), value);
    }
    return toObject(value);
}

std::optional<QVariantMap> JsonFieldReader::optionalObject(const QString& key) const
{
    const QVariant value = m_object.value(key);
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    if (!isObject(value)) {
        fail(key, QStringLiteral("Map or null"), value);
    }
    return toObject(value);
}

QList<QVariantMap> JsonFieldReader::requireObjectList(const QString& key) const
{
    const QVariant value = m_object.value(key);
    if (value.typeId() != QMetaType::QVariantList) {
        fail(key, QStringLiteral("List"), value);
    }
    QList<QVariantMap> objects;
    const QVariantList items = value.toList();
    objects.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // One bad element rejects the whole list. The index in the message counts from 0, so a bad
        // second entry is reported as element 1; an empty list passes and gives an empty result.
        if (!isObject(items.at(i))) {
            throw ModelTypeException(m_recordName + QStringLiteral(": element ") +
                                     QString::number(i) + QStringLiteral(" of \"") + key +
                                     QStringLiteral("\" must be Map but is ") +
                                     jsonTypeName(items.at(i)));
        }
        objects.append(toObject(items.at(i)));
    }
    return objects;
}

} // namespace orvanta
