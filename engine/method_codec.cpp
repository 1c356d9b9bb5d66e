/*
 * Reduces a QVariant to the few types a channel carries by switching on its type id. Lists and
 * maps are rebuilt item by item through the same function, so one unsupported value at any depth
 * throws and no partial result is returned.
 */
#include "engine/method_codec.h"

#include <QStringList>

#include <stdexcept>

namespace orvanta {

QVariant MethodCodec::normalize(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            // An empty text or byte array is a value, not null.
            return value;
        }
        // A typed null, such as a variant holding nullptr, becomes an invalid variant, the single
        // form of null on a channel.
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Receivers need to know one integer type only: an int 5 and a short 5 both become a
        // qint64 5.
        return QVariant::fromValue<qint64>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // A float is widened, not rounded: 0.1f arrives as about 0.100000001.
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& item : value.toStringList()) {
            list.append(item);
        }
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& item : value.toList()) {
            list.append(normalize(item));
        }
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            map.insert(it.key(), normalize(it.value()));
        }
        return map;
    }
    case QMetaType::QVariantHash: {
        // A hash becomes a map, so receivers see one map type with its entries in key order.
        QVariantMap map;
        const QVariantHash source = value.toHash();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            map.insert(it.key(), normalize(it.value()));
        }
        return map;
    }
    default:
        throw std::invalid_argument(std::string("Unsupported channel value of type ") +
                                    value.typeName());
    }
}

} // namespace orvanta
