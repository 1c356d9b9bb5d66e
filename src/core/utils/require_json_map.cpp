/*
 * Accepts a variant that holds a map or a hash and hands it back as a QVariantMap; other values
 * end in an exception naming their type through jsonTypeName().
 */
#include "src/core/utils/require_json_map.h"

namespace orvanta {

QString jsonTypeName(const QVariant& value)
{
    // A variant made from nullptr is valid yet null, and gets the same name as an empty one.
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("Null");
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return QStringLiteral("Map");
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return QStringLiteral("List");
    case QMetaType::QString:
        return QStringLiteral("String");
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::Double:
        return QStringLiteral("double");
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("int");
    case QMetaType::QByteArray:
        return QStringLiteral("Uint8List");
    // Types without a case, such as unsigned integers, keep the name Qt gives them.
    default:
        return QString::fromLatin1(value.typeName());
    }
}

QVariantMap requireJsonMap(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        return value.toMap();
    }
    if (value.typeId() == QMetaType::QVariantHash) {
        // The copy changes the container, not the entries: iteration then follows key order.
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
            map.insert(it.key(), it.value());
        }
        return map;
    }
    // Nothing is converted: a string containing JSON text is refused with "Expected JSON object
    // but got String".
    throw FormatException(
        (QStringLiteral("Expected JSON object but got ") + jsonTypeName(value)).toStdString());
}

} // namespace orvanta
