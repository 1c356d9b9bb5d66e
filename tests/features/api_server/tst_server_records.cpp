/*
 * Reads JSON text into the record types of the API server feature and checks either the record's
 * text form or its refusal, then writes records back to JSON and compares them again. The rows in
 * strictReaders_data name a record type as text, and readAs turns that name into a call of the
 * matching fromJson, so one short test body serves the whole table. Writing is checked by a read,
 * write and read cycle, equality and hashing on records built by hand. No window or connection is
 * involved, so a main without a GUI application is enough.
 */
#include "src/core/utils/require_json_map.h"
#include "src/features/api_server/data/models/media_model.h"
#include "src/features/api_server/data/models/media_response_model.h"
#include "src/features/api_server/data/models/model_type_exception.h"
#include "src/features/api_server/data/models/patient_model.h"
#include "src/features/api_server/data/models/patients_response_model.h"
#include "src/features/api_server/data/models/server_error_model.h"
#include "src/features/api_server/data/models/status_model.h"
#include "src/features/api_server/data/models/user_stats_model.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

using namespace orvanta;

namespace {

// The record read from the JSON text, as its text form, or "FAIL" when the reader refuses it.
QString readAs(const QString& record, const QByteArray& json)
{
    // Done before the try block, so an exception raised here would leave readAs instead of
    // becoming "FAIL". That result therefore stands only for a refusal by a record's own reader.
    const QVariantMap object = requireJsonMap(QJsonDocument::fromJson(json).toVariant());
    try {
        // The name has to match a branch exactly; a further record type needs its own branch here
        // before a row can use it.
        if (record == QLatin1String("StatusModel")) {
            return StatusModel::fromJson(object).toString();
        }
        if (record == QLatin1String("ServerErrorModel")) {
            return ServerErrorModel::fromJson(object).toString();
        }
        if (record == QLatin1String("UserStatsModel")) {
            return UserStatsModel::fromJson(object).toString();
        }
        if (record == QLatin1String("PatientModel")) {
            return PatientModel::fromJson(object).toString();
        }
        if (record == QLatin1String("PatientsResponseModel")) {
            return PatientsResponseModel::fromJson(object).toString();
        }
        if (record == QLatin1String("MediaModel")) {
            return MediaModel::fromJson(object).toString();
        }
        if (record == QLatin1String("MediaResponseModel")) {
            return MediaResponseModel::fromJson(object).toString();
        }
    } catch (const ModelTypeException&) {
        // Other exception types pass through, so a row that expects "FAIL" cannot pass because of
        // an unrelated error.
        return QStringLiteral("FAIL");
    }
    // A misspelt record name gives this text, which no row expects, so the row fails instead of
    // passing as a refusal.
    return QStringLiteral("unknown record");
}

// Unlike readAs, this does not insist on an object: toMap() gives an empty map for any other JSON
// or for broken text. Use it only with literals known to hold an object.
QVariantMap jsonObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

} // namespace

class TestServerRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this table with strictReaders through the _data suffix. The json column needs an
    // explicit QByteArray, because a plain literal streamed into a row is stored as a QString.
    void strictReaders_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        QTest::newRow("status ok")
            << "StatusModel" << QByteArray(R"({"status":"ok"})") << "StatusModel(status: ok)";
        QTest::newRow("status other text, extra keys")
            << "StatusModel" << QByteArray(R"({"status":"degraded","uptime":5})")
            << "StatusModel(status: degraded)";
        // A wrong type, an explicit null and an absent key are refused alike: the status is a
        // required text.
        QTest::newRow("status number") << "StatusModel" << QByteArray(R"({"status":1})") << "FAIL";
        QTest::newRow("status null") << "StatusModel" << QByteArray(R"({"status":null})") << "FAIL";
        QTest::newRow("status missing") << "StatusModel" << QByteArray(R"({})") << "FAIL";

        QTest::newRow("error body")
            << "ServerErrorModel"
            << QByteArray(R"({"error":{"code":"USER_NOT_FOUND","message":"m"}})")
            << "ServerErrorModel(error: ServerErrorDetailModel(code: USER_NOT_FOUND, message: m))";
        // The nested detail is read as strictly as the outer record, so one missing or mistyped
        // inner field refuses the whole error.
        QTest::newRow("error without message")
            << "ServerErrorModel" << QByteArray(R"({"error":{"code":"X"}})") << "FAIL";
        QTest::newRow("error code a number")
            << "ServerErrorModel" << QByteArray(R"({"error":{"code":4,"message":"m"}})") << "FAIL";
        QTest::newRow("error is a text")
            << "ServerErrorModel" << QByteArray(R"({"error":"boom"})") << "FAIL";

        QTest::newRow("stats full")
            << "UserStatsModel"
            << QByteArray(
                   R"({"patientsCount":3,"photosCount":12,"serverPlatform":"linux","serverOsVersion":"6.1","serverHostname":"srv","serverVersion":"2.4.0","serverChannel":"beta"})")
            << "UserStatsModel(patientsCount: 3, photosCount: 12, serverPlatform: linux, "
               "serverOsVersion: 6.1, serverHostname: srv, serverVersion: 2.4.0, serverChannel: "
               "beta)";
        // For the optional fields an absent key and an explicit null give the same record; here
        // serverChannel is null, the other four are absent, and all five print as null.
        QTest::newRow("stats without hostname, null channel")
            << "UserStatsModel"
            << QByteArray(R"({"patientsCount":3,"photosCount":12,"serverChannel":null})")
            << "UserStatsModel(patientsCount: 3, photosCount: 12, serverPlatform: null, "
               "serverOsVersion: null, serverHostname: null, serverVersion: null, serverChannel: "
               "null)";
        // JSON numbers may arrive with a fraction. Counts are cut, not rounded: 3.0 gives 3 and
        // 7.9 gives 7.
        QTest::newRow("stats counts with fractions")
            << "UserStatsModel" << QByteArray(R"({"patientsCount":3.0,"photosCount":7.9})")
            << "UserStatsModel(patientsCount: 3, photosCount: 7, serverPlatform: null, "
               "serverOsVersion: null, serverHostname: null, serverVersion: null, serverChannel: "
               "null)";
        QTest::newRow("stats without photosCount")
            << "UserStatsModel" << QByteArray(R"({"patientsCount":3})") << "FAIL";
        // QVariant could convert "3" or true to a number by itself, so these two rows make sure
        // that the reader looks at the type before it converts.
        QTest::newRow("stats count as text")
            << "UserStatsModel" << QByteArray(R"({"patientsCount":"3","photosCount":1})") << "FAIL";
        QTest::newRow("stats count as boolean")
            << "UserStatsModel" << QByteArray(R"({"patientsCount":true,"photosCount":1})")
            << "FAIL";
        // Optional means absent or null, not of any type: a serverVersion that is the number 2
        // refuses the record.
        QTest::newRow("stats optional of another type")
            << "UserStatsModel"
            << QByteArray(R"({"patientsCount":1,"photosCount":1,"serverVersion":2})") << "FAIL";

        // Kept as raw bytes so that the list rows below can splice the same object into an array.
        const QByteArray patient =
            R"({"id":"p1","firstName":"Jean","lastName":"Dupont","lastModifiedDate":"2024-05-01T10:00:00.000Z"})";
        QTest::newRow("patient") << "PatientModel" << patient
                                 << "PatientModel(id: p1, firstName: Jean, lastName: Dupont, "
                                    "lastModifiedDate: 2024-05-01T10:00:00.000Z)";
        // The short date is not what causes the refusal: writersRoundTrip reads a patient whose
        // date is just "d".
        QTest::newRow("patient without lastName")
            << "PatientModel"
            << QByteArray(R"({"id":"p1","firstName":"Jean","lastModifiedDate":"2024"})") << "FAIL";
        QTest::newRow("patient id a number")
            << "PatientModel"
            << QByteArray(R"({"id":1,"firstName":"J","lastName":"D","lastModifiedDate":"2024"})")
            << "FAIL";
        QTest::newRow("patients list")
            << "PatientsResponseModel" << QByteArray(R"({"patients":[)" + patient + "]}")
            << "PatientsResponseModel(patients: [PatientModel(id: p1, firstName: Jean, lastName: "
               "Dupont, lastModifiedDate: 2024-05-01T10:00:00.000Z)])";
        // An empty list is a valid answer, unlike a value that is not a list.
        QTest::newRow("patients empty")
            << "PatientsResponseModel" << QByteArray(R"({"patients":[]})")
            << "PatientsResponseModel(patients: [])";
        // One bad element, here the number 7 after a good patient, refuses the whole list; it is
        // not skipped.
        QTest::newRow("patients holding a non-object")
            << "PatientsResponseModel" << QByteArray(R"({"patients":[)" + patient + ",7]}")
            << "FAIL";
        QTest::newRow("patients not a list")
            << "PatientsResponseModel" << QByteArray(R"({"patients":{}})") << "FAIL";

        const QByteArray media =
            R"({"id":"IMG_1.jpg","mimeType":"image/jpeg","size":2048,"mediaDate":"2024-05-01T10:00:00Z"})";
        QTest::newRow("media") << "MediaModel" << media
                               << "MediaModel(id: IMG_1.jpg, mimeType: image/jpeg, size: 2048, "
                                  "mediaDate: 2024-05-01T10:00:00Z)";
        // 2048.0 is accepted as a size and comes out as the whole number 2048.
        QTest::newRow("media size with zero fraction")
            << "MediaModel"
            << QByteArray(R"({"id":"a","mimeType":"image/jpeg","size":2048.0,"mediaDate":"d"})")
            << "MediaModel(id: a, mimeType: image/jpeg, size: 2048, mediaDate: d)";
        QTest::newRow("media without mediaDate")
            << "MediaModel" << QByteArray(R"({"id":"a","mimeType":"image/jpeg","size":1})")
            << "FAIL";
        // The second element has no mediaDate, and the good first element does not save the list.
        QTest::newRow("media list fails with one bad element")
            << "MediaResponseModel"
            << QByteArray(R"({"media":[)" + media +
                          R"(,{"id":"b","mimeType":"image/jpeg","size":1}]})")
            << "FAIL";
        QTest::newRow("media list")
            << "MediaResponseModel" << QByteArray(R"({"media":[)" + media + "]}")
            << "MediaResponseModel(media: [MediaModel(id: IMG_1.jpg, mimeType: image/jpeg, size: "
               "2048, mediaDate: 2024-05-01T10:00:00Z)])";
        // The key is spelt "medias", so the expected list is absent. That is refused and not taken
        // for an empty list.
        QTest::newRow("media list missing")
            << "MediaResponseModel" << QByteArray(R"({"medias":[]})") << "FAIL";
    }

    void strictReaders()
    {
        QFETCH(QString, record);
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(readAs(record, json), expected);
    }

    void writersRoundTrip()
    {
        // Only one optional field is given, so the writer meets both a filled and an empty
        // optional.
        const QVariantMap stats =
            jsonObject(R"({"patientsCount":3,"photosCount":12,"serverVersion":"2.4.0"})");
        const UserStatsModel model = UserStatsModel::fromJson(stats);
        const QVariantMap written = model.toJson();
        QCOMPARE(written.value(QStringLiteral("serverVersion")).toString(),
                 QStringLiteral("2.4.0"));
        // contains() is needed besides the null check, because value() on an absent key also gives
        // a null QVariant. Together they show that the key is written with a null value.
        QVERIFY(written.contains(QStringLiteral("serverHostname")));
        QVERIFY(written.value(QStringLiteral("serverHostname")).isNull());
        QCOMPARE(UserStatsModel::fromJson(written), model);
        // Pins the exact bytes. The keys come out in alphabetical order because the map is sorted
        // by key, not in the order the record was read.
        QCOMPARE(
            QJsonDocument::fromVariant(written).toJson(QJsonDocument::Compact),
            QByteArray(
                R"({"patientsCount":3,"photosCount":12,"serverChannel":null,"serverHostname":null,"serverOsVersion":null,"serverPlatform":null,"serverVersion":"2.4.0"})"));

        // The remaining records are compared only after a full cycle, which shows that nothing
        // equality looks at is lost in writing.
        const PatientsResponseModel patients = PatientsResponseModel::fromJson(jsonObject(
            R"({"patients":[{"id":"p1","firstName":"A","lastName":"B","lastModifiedDate":"d"}]})"));
        QCOMPARE(PatientsResponseModel::fromJson(patients.toJson()), patients);
        const MediaResponseModel medias = MediaResponseModel::fromJson(jsonObject(
            R"({"media":[{"id":"m","mimeType":"image/png","size":5,"mediaDate":"d"}]})"));
        QCOMPARE(MediaResponseModel::fromJson(medias.toJson()), medias);
        const ServerErrorModel error =
            ServerErrorModel::fromJson(jsonObject(R"({"error":{"code":"C","message":"M"}})"));
        QCOMPARE(ServerErrorModel::fromJson(error.toJson()), error);
    }

    void equalityAndHash()
    {
        const MediaModel a{QStringLiteral("a.jpg"), QStringLiteral("image/jpeg"), 5,
                           QStringLiteral("d")};
        MediaModel b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Changing one field is enough to break equality; the hash is not compared here, since
        // unequal records may share one.
        b.size = 6;
        QVERIFY(a != b);
        // The two patients are built separately, so the set can only merge them through qHash and
        // operator== on their contents.
        QSet<PatientModel> set;
        set.insert(PatientModel{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"),
                                QStringLiteral("d")});
        set.insert(PatientModel{QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("B"),
                                QStringLiteral("d")});
        QCOMPARE(set.size(), 1);
        // The outer braces build the record and the inner ones its list, so the two records differ
        // only in holding one or two copies of the same element.
        const MediaResponseModel one{{a}};
        const MediaResponseModel two{{a, a}};
        QVERIFY(one != two);
        QVERIFY(qHash(one) != qHash(two));
    }
};

QTEST_GUILESS_MAIN(TestServerRecords)
#include "tst_server_records.moc"
