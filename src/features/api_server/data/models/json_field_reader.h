#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// Strict readers of decoded JSON values (QVariant maps, lists, qint64, double, bool, text,
// null). Every reader throws ModelTypeException naming the record and the key.
class JsonFieldReader {
public:
    JsonFieldReader(const QVariantMap& object, QString recordName);

    QString requireString(const QString& key) const;
    // Absent or null: none. Present with another type: failure.
    std::optional<QString> optionalString(const QString& key) const;
    // Any JSON number; its fraction is dropped.
    qint64 requireInt(const QString& key) const;
    QVariantMap requireObject(const QString& key) const;
    // Absent or null: none.
    std::optional<QVariantMap> optionalObject(const QString& key) const;
    // A list whose every element is an object.
    QList<QVariantMap> requireObjectList(const QString& key) const;

    static bool isObject(const QVariant& value);
    static QVariantMap toObject(const QVariant& value);
    static bool isNumber(const QVariant& value);

private:
    [[noreturn]] void fail(const QString& key, const QString& expected,
                           const QVariant& value) const;

    const QVariantMap& m_object;
    QString m_recordName;
};

// "[a, b]" for the text forms of records holding lists.
template <typename T> QString listToString(const QList<T>& items)
{
    QStringList texts;
    for (const T& item : items) {
        texts.append(item.toString());
    }
    return QStringLiteral("[") + texts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

inline QString optionalToString(const std::optional<QString>& value)
{
    return value ? *value : QStringLiteral("null");
}

inline QVariant optionalToJson(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant::fromValue(nullptr);
}

} // namespace orvanta
