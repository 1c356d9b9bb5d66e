/*
 * Tests the patient logic that needs neither a window nor a server: reading ISO date texts,
 * mapping a model to an entity, and sorting by name or by date. The date and name cases are tables
 * whose rows pass through one test function each. The time zone is set before the tests run,
 * because texts without a zone are read as local time.
 */
#include "src/core/utils/iso_date_time.h"
#include "src/core/utils/require_json_map.h"
#include "src/features/patient/domain/utils/patient_utility.h"
#include "src/features/patient/mappers/patient_model_to_entity_mapper.h"

#include <QTest>

#include <ctime>

using namespace orvanta;

namespace {
// The parameters go last name first, while the entity takes the first name before the last. The
// shared default date keeps the name-order rows from differing by date.
PatientEntity patient(const QString& lastName, const QString& firstName,
                      const QDateTime& date = QDateTime(QDate(2024, 1, 1), QTime(12, 0), Qt::UTC))
{
    return PatientEntity{lastName + firstName, firstName, lastName, date};
}

QStringList fullNames(const QList<PatientEntity>& patients)
{
    QStringList names;
    for (const PatientEntity& entry : patients) {
        names.append(entry.fullName());
    }
    return names;
}
} // namespace

class TestPatientDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Paris is one hour ahead of UTC on the March date used here, so local and UTC readings
        // cannot be confused unnoticed. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void isoDatesRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDate day(2024, 3, 5);
        QTest::newRow("UTC with milliseconds")
            << "2024-03-05T14:30:00.123Z" << QDateTime(day, QTime(14, 30, 0, 123), Qt::UTC);
        QTest::newRow("microseconds are cut")
            << "2024-03-05T14:30:00.123456Z" << QDateTime(day, QTime(14, 30, 0, 123), Qt::UTC);
        // The offset is subtracted: 14:30 at +02:00 is 12:30 UTC.
        QTest::newRow("offset becomes UTC")
            << "2024-03-05T14:30:00+02:00" << QDateTime(day, QTime(12, 30), Qt::UTC);
        // A negative offset is added and may cross midnight: 23:30 plus 1:30 is 01:00 UTC on 6
        // March.
        QTest::newRow("negative compact offset")
            << "2024-03-05T23:30:00-0130" << QDateTime(QDate(2024, 3, 6), QTime(1, 0), Qt::UTC);
        QTest::newRow("no zone is local time")
            << "2024-03-05T14:30:00" << QDateTime(day, QTime(14, 30), Qt::LocalTime);
        QTest::newRow("blank between date and time")
            << "2024-03-05 14:30" << QDateTime(day, QTime(14, 30), Qt::LocalTime);
        QTest::newRow("basic form") << "20240305T143000Z" << QDateTime(day, QTime(14, 30), Qt::UTC);
        QTest::newRow("date alone") << "2024-03-05" << QDateTime(day, QTime(0, 0), Qt::LocalTime);
        // From here on an invalid QDateTime means that the text must be refused.
        QTest::newRow("word") << "yesterday" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        // February 2024 has 29 days, so the text has the right form but names no real day, and
        // must not roll over into March.
        QTest::newRow("no such day") << "2024-02-30T10:00:00Z" << QDateTime();
        QTest::newRow("no such hour") << "2024-03-05T25:00:00Z" << QDateTime();
        QTest::newRow("trailing text") << "2024-03-05T10:00:00Z tomorrow" << QDateTime();
    }

    void isoDatesRead()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> read = parseIsoDateTime(text);
        QCOMPARE(read.has_value(), expected.isValid());
        if (read) {
            QCOMPARE(*read, expected);
            // QDateTime compares instants, so 13:30 UTC would equal 14:30 in Paris; the time
            // specification needs its own check.
            QCOMPARE(read->timeSpec(), expected.timeSpec());
        }
    }

    void theMapperCopiesAndNeverInventsADate()
    {
        // The blanks and capitals are deliberate: the mapper has to pass the id and names on
        // untouched, without trimming or changing case.
        const PatientModel model{QStringLiteral(" id-1 "), QStringLiteral(" anne"),
                                 QStringLiteral("DUPONT "), QStringLiteral("2024-03-05T10:00:00Z")};
        const PatientEntity mapped = PatientModelToEntityMapper::map(model);
        QCOMPARE(mapped.id, model.id);
        QCOMPARE(mapped.firstName, model.firstName);
        QCOMPARE(mapped.lastName, model.lastName);
        QCOMPARE(mapped.lastModifiedDate, QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC));
        QCOMPARE(mapped.toJson().value(QStringLiteral("lastModifiedDate")).toString(),
                 QStringLiteral("2024-03-05T10:00:00.000Z"));

        PatientModel bad = model;
        bad.lastModifiedDate = QStringLiteral("yesterday");
        // An unreadable date has to stop the mapping with an exception, so no entity with an empty
        // or current date comes out of it.
        QVERIFY_THROWS_EXCEPTION(FormatException, PatientModelToEntityMapper::map(bad));
    }

    void theAlphabeticalOrder_data()
    {
        QTest::addColumn<QList<PatientEntity>>("patients");
        QTest::addColumn<QStringList>("expected");
        // É has a higher code than z, so Zoé comes first; a collation by language would put Émile
        // before her.
        QTest::newRow("an accented letter after z")
            << QList<PatientEntity>{patient("Martin", "Émile"), patient("Martin", "Zoé")}
            << QStringList({"Martin Zoé", "Martin Émile"});
        // The two Martins tie once case is ignored, so their first names decide: "a" before "b".
        QTest::newRow("case is ignored")
            << QList<PatientEntity>{patient("martin", "b"), patient("MARTIN", "a"),
                                    patient("Bernard", "x")}
            << QStringList({"Bernard x", "MARTIN a", "martin b"});
        QTest::newRow("empty first name first")
            << QList<PatientEntity>{patient("Dupont", "Anne"), patient("Dupont", "")}
            << QStringList({"Dupont ", "Dupont Anne"});
        // Both patients read "Le Roy Anne" in full, so the first name breaks the tie and "Anne"
        // goes before "Roy Anne".
        QTest::newRow("same full name, by first name")
            << QList<PatientEntity>{patient("Le", "Roy Anne"), patient("Le Roy", "Anne")}
            << QStringList({"Le Roy Anne", "Le Roy Anne"});
        QTest::newRow("empty list") << QList<PatientEntity>{} << QStringList();
    }

    void theAlphabeticalOrder()
    {
        QFETCH(QList<PatientEntity>, patients);
        QFETCH(QStringList, expected);
        QList<PatientEntity> sorted = patients;
        QList<PatientEntity>& answered = PatientUtility::sortAlphabetically(sorted);
        // The sort works in place and returns a reference to the same list, not to a copy.
        QCOMPARE(&answered, &sorted);
        QCOMPARE(fullNames(sorted), expected);
        // The full names are identical in this row, so the comparison above cannot show which
        // patient came first.
        if (QTest::currentDataTag() == QByteArray("same full name, by first name")) {
            QCOMPARE(sorted.constFirst().firstName, QStringLiteral("Anne"));
        }
    }

    void theRecentOrderComparesInstants()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime yesterdayLocal = QDateTime::currentDateTime().addDays(-1);
        // One minute old as an instant, though its clock reads ten hours behind UTC. With the
        // local and UTC dates beside it, the sort meets three kinds of time specification.
        const QDateTime aMinuteAgoOffset = now.addSecs(-60).toOffsetFromUtc(-10 * 3600);
        QList<PatientEntity> patients{patient("Old", "", yesterdayLocal),
                                      patient("Offset", "", aMinuteAgoOffset),
                                      patient("Fresh", "", now)};
        PatientUtility::sortByLastModifiedDate(patients);
        QCOMPARE(fullNames(patients), QStringList({"Fresh ", "Offset ", "Old "}));
        // A negative answer puts the first argument earlier, which here means the more recent
        // date; equal dates answer 0.
        QVERIFY(PatientUtility::compareByLastModifiedDate(patients[0], patients[1]) < 0);
        QCOMPARE(PatientUtility::compareByLastModifiedDate(patients[0], patients[0]), 0);
    }
};

QTEST_GUILESS_MAIN(TestPatientDomain)
#include "tst_patient_domain.moc"
