#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace orvanta {

// A field value that the database replaces with its own time of writing.
struct CloudServerTimestamp {
    bool operator==(const CloudServerTimestamp&) const = default;
};

// The document database of the cloud project, over its REST protocol (a commit of one write).
// Field values: null, bool, integers, double, text, bytes, QDateTime (a timestamp), lists,
// maps, and serverTimestamp().
class CloudFirestore {
public:
    static CloudFirestore* instance();
    static void resetForTesting();

    static QVariant serverTimestamp();

    // Adds a document with a generated id to the collection and answers that id. Sent with the
    // signed-in user's ID token when there is one. Fails with CloudNotConfiguredException, the
    // HTTP client's HttpException (its bearer token taken out), or std::invalid_argument for a
    // value that cannot be stored.
    QCoro::Task<QString> addDocument(QString collection, QVariantMap fields);

    // The database's JSON form of a value ({"stringValue": ...}, {"timestampValue": ...}, ...).
    static QVariantMap encodeValue(const QVariant& value);
    static QString generateDocumentId();
};

} // namespace orvanta

Q_DECLARE_METATYPE(orvanta::CloudServerTimestamp)
