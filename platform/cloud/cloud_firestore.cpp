/*
 * Adds documents to Firestore with a single-write commit over REST. addDocument checks the
 * collection id, then encodeFields turns the field map into the typed JSON form and sets server
 * timestamps aside as transforms; encodeValue converts single values, and the two call each other
 * for nested maps and lists. Encoding ends before the ID token is asked for, so a value that
 * cannot be stored throws before anything is sent.
 */
#include "platform/cloud/cloud_firestore.h"

#include "platform/cloud/cloud_auth.h"
#include "platform/cloud/cloud_rest.h"
#include "platform/http/http_client.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>
#include <stdexcept>

namespace orvanta {

namespace {

std::unique_ptr<CloudFirestore>& instanceSlot()
{
    static std::unique_ptr<CloudFirestore> firestore;
    return firestore;
}

bool isServerTimestamp(const QVariant& value)
{
    // The marker carries no data, so its type alone identifies it.
    return value.metaType() == QMetaType::fromType<CloudServerTimestamp>();
}

// A field path segment, quoted when it is not a plain name.
QString pathSegment(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z_0-9]*$"));
    if (plain.match(name).hasMatch()) {
        return name;
    }
    QString quoted = name;
    // Backslashes go first; done second, they would also double the backslash just put before a
    // backtick. The key a`b becomes `a\`b`, and a.b becomes `a.b`, so its dot does not read as a
    // path separator.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('`'), QLatin1String("\\`"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

// The fields of a map, leaving out server timestamps, which become transforms at their path.
QVariantMap encodeFields(const QVariantMap& fields, const QString& prefix, QVariantList& transforms)
{
    // For {"a": {"b": serverTimestamp()}, "c": 1} the result holds a as a mapValue with empty
    // fields and c as integerValue "1", while transforms gains one entry with fieldPath "a.b".
    // Keys stay unquoted in the result; only paths use pathSegment.
    QVariantMap encoded;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        const QString path = prefix.isEmpty() ? pathSegment(it.key())
                                              : prefix + QLatin1Char('.') + pathSegment(it.key());
        if (isServerTimestamp(it.value())) {
            QVariantMap transform;
            transform.insert(QStringLiteral("fieldPath"), path);
            transform.insert(QStringLiteral("setToServerValue"), QStringLiteral("REQUEST_TIME"));
            transforms.append(transform);
            continue;
        }
        if (it.value().typeId() == QMetaType::QVariantMap) {
            QVariantMap inner;
            inner.insert(QStringLiteral("fields"),
                         encodeFields(it.value().toMap(), path, transforms));
            QVariantMap value;
            value.insert(QStringLiteral("mapValue"), inner);
            encoded.insert(it.key(), value);
            continue;
        }
        encoded.insert(it.key(), CloudFirestore::encodeValue(it.value()));
    }
    return encoded;
}

QVariantMap single(const char* key, const QVariant& value)
{
    QVariantMap map;
    map.insert(QString::fromLatin1(key), value);
    return map;
}

} // namespace

CloudFirestore* CloudFirestore::instance()
{
    if (!instanceSlot()) {
        instanceSlot() = std::make_unique<CloudFirestore>();
    }
    return instanceSlot().get();
}

void CloudFirestore::resetForTesting()
{
    instanceSlot().reset();
}

QVariant CloudFirestore::serverTimestamp()
{
    return QVariant::fromValue(CloudServerTimestamp{});
}

QString CloudFirestore::generateDocumentId()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the closing NUL, so the subtraction leaves 62 characters and bounded() yields
    // indexes 0 to 61.
    constexpr int alphabetSize = sizeof(alphabet) - 1;
    QString id;
    id.reserve(20);
    for (int i = 0; i < 20; ++i) {
        id.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(alphabetSize)]));
    }
    return id;
}

QVariantMap CloudFirestore::encodeValue(const QVariant& value)
{
    if (isServerTimestamp(value)) {
        throw std::invalid_argument("A server timestamp can only be a field of a map");
    }
    if (!value.isValid() || value.isNull()) {
        // Text and bytes pass on even when null, so a null QString is stored as empty text and not
        // as nullValue.
        if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
            return single("nullValue", QVariant::fromValue(nullptr));
        }
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return single("booleanValue", value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integers travel as decimal text, 42 as {"integerValue": "42"}, because a JSON number
        // read as a double loses precision beyond 2^53.
        return single("integerValue", QString::number(value.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return single("doubleValue", value.toDouble());
    case QMetaType::QString:
        return single("stringValue", value.toString());
    case QMetaType::QByteArray:
        return single("bytesValue", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QDateTime:
        if (!value.toDateTime().isValid()) {
            return single("nullValue", QVariant::fromValue(nullptr));
        }
        // Normalised to UTC with milliseconds: 12:00 at +02:00 is sent as 10:00:00.000Z.
        return single("timestampValue", value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantMap: {
        // Reached for a map inside a list or a direct call, since encodeFields handles nested maps
        // itself. A timestamp found here has no path from the document root to transform at, so it
        // is refused.
        QVariantList transforms;
        const QVariantMap fields = encodeFields(value.toMap(), QString(), transforms);
        if (!transforms.isEmpty()) {
            throw std::invalid_argument("A server timestamp inside a value cannot be stored");
        }
        return single("mapValue", single("fields", fields));
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QVariantList values;
        for (const QVariant& item : value.toList()) {
            values.append(encodeValue(item));
        }
        return single("arrayValue", single("values", values));
    }
    default:
        throw std::invalid_argument(
            QStringLiteral("A value of type %1 cannot be stored in a document")
                .arg(QString::fromLatin1(value.metaType().name()))
                .toStdString());
    }
}

QCoro::Task<QString> CloudFirestore::addDocument(QString collection, QVariantMap fields)
{
    const CloudOptions options = CloudRest::requireConfigured("firestoreHost");
    static const QRegularExpression collectionPattern(QStringLiteral("^[^/]+$"));
    if (!collectionPattern.match(collection).hasMatch() || collection == QLatin1String(".") ||
        collection == QLatin1String("..")) {
        throw std::invalid_argument("Not a collection id: " + collection.toStdString());
    }

    const QString database =
        QStringLiteral("projects/%1/databases/(default)").arg(options.projectId);
    const QString id = generateDocumentId();
    QVariantList transforms;
    const QVariantMap encoded = encodeFields(fields, QString(), transforms);

    QVariantMap document;
    // The multi-argument arg() fills the places in one pass, so a collection id containing "%3" is
    // left as it is.
    document.insert(QStringLiteral("name"),
                    QStringLiteral("%1/documents/%2/%3").arg(database, collection, id));
    document.insert(QStringLiteral("fields"), encoded);
    QVariantMap write;
    write.insert(QStringLiteral("update"), document);
    if (!transforms.isEmpty()) {
        write.insert(QStringLiteral("updateTransforms"), transforms);
    }
    // The write must create the document: should the generated id already exist, the commit fails
    // and does not overwrite it.
    write.insert(QStringLiteral("currentDocument"), single("exists", false));
    QVariantList writes;
    writes.append(write);
    QVariantMap body;
    body.insert(QStringLiteral("writes"), writes);

    // Gives no token when nobody is signed in, and the request then goes out without an
    // Authorization header. A failed refresh throws from here, and no document is written.
    const std::optional<QString> idToken = co_await CloudAuth::instance()->getIdToken(false);

    HttpClient client(CloudRest::clientOptions());
    HttpRequestOptions request;
    request.method = QStringLiteral("POST");
    request.path = CloudRest::join(options.firestoreHost,
                                   QStringLiteral("/v1/%1/documents:commit").arg(database));
    request.queryParameters.append({QStringLiteral("key"), options.apiKey});
    request.headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    if (idToken && !idToken->isEmpty()) {
        request.headers.append(
            {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *idToken});
    }
    request.data = body;
    request.responseType = HttpResponseType::Bytes;
    try {
        co_await client.request(std::move(request));
    } catch (const HttpException& error) {
        throw CloudRest::withoutCredentials(error);
    }
    // The id was chosen on this side, so it is returned without reading the commit's answer.
    co_return id;
}

} // namespace orvanta
