/*
 * Checks the rules that turn media records into entities and put them in order: the mapper, the
 * MIME type table, and the grouping and sorting by day. Nothing here touches a window, a file or
 * the network. Many expected results depend on how local time differs from UTC, so the time zone
 * is set once before the tests run. The table-driven tests come in pairs, where the function
 * ending in _data supplies the rows that its partner fetches and checks.
 */
#include "src/features/media/domain/constants/media_constants.h"
#include "src/features/media/domain/utils/media_utils.h"
#include "src/features/media/mappers/media_model_to_entity_mapper.h"

#include <QTest>

#include <ctime>

using namespace orvanta;

namespace {
// The id doubles as the name and the other fields are fixed, so two entities built here with the
// same id can differ only in their date.
MediaEntity at(const QString& id, const QDateTime& date)
{
    return MediaEntity{id, id, date, QStringLiteral("image/jpeg"), 1};
}

QStringList ids(const QList<MediaEntity>& medias)
{
    QStringList result;
    for (const MediaEntity& media : medias) {
        result.append(media.id);
    }
    return result;
}

// Unrelated to MediaEntity on purpose of the last test: sortByDateDescMassMedia has to order a
// type that offers just these two fields.
struct LocalPicture {
    QString path;
    QDateTime lastModifiedDate;
};
} // namespace

class TestMediaDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // In March 2024 Paris is one hour ahead of UTC, which keeps local and UTC times distinct
        // on every machine. tzset() makes the C library read the changed variable. On a machine
        // running in UTC, "local 11:00" would otherwise sort after "utc 10:30" and the day group
        // rows would fail.
        qputenv("TZ", "Europe/Paris");
        tzset();
    }

    void theNameIsTheIdWithoutItsExtension_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::newRow("capital extension") << "IMG_0042.JPG"
                                           << "IMG_0042";
        QTest::newRow("two dots") << "a.b.jpg"
                                  << "a.b";
        QTest::newRow("no dot") << "photo"
                                << "photo";
        // A dot in first place does not start an extension; cutting there would leave an empty
        // name.
        QTest::newRow("leading dot only") << ".jpg"
                                          << ".jpg";
        // The folders go as well as the extension, so only the last part of the path counts.
        QTest::newRow("path") << "2024/03/IMG_1.jpg"
                              << "IMG_1";
    }

    void theNameIsTheIdWithoutItsExtension()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QCOMPARE(MediaModelToEntityMapper::nameFromId(id), name);
    }

    void theMapperNeverFails()
    {
        const MediaModel good{QStringLiteral("a.jpg"), QStringLiteral("image/jpeg"), 1234,
                              QStringLiteral("2024-03-05T10:00:00+01:00")};
        const MediaEntity mapped = MediaModelToEntityMapper::map(good);
        // 10:00 at +01:00 is 09:00 UTC. The expected date is held in UTC because entity equality
        // also compares how the date is held, not just the instant.
        QCOMPARE(mapped, (MediaEntity{QStringLiteral("a.jpg"), QStringLiteral("a"),
                                      QDateTime(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC),
                                      QStringLiteral("image/jpeg"), 1234}));
        QCOMPARE(mapped.toString(),
                 QStringLiteral("MediaEntity(id: a.jpg, name: a, lastModifiedDate: "
                                "2024-03-05T09:00:00.000Z, mimeType: image/jpeg, size: 1234)"));

        MediaModel bad = good;
        // A date that cannot be parsed is replaced by the current local time instead of failing
        // the mapping. The lower bound taken before the call, with one millisecond of tolerance,
        // shows that the time is fresh.
        bad.mediaDate = QStringLiteral("soon");
        const QDateTime before = QDateTime::currentDateTime();
        const MediaEntity now = MediaModelToEntityMapper::map(bad);
        QVERIFY(now.lastModifiedDate >= before.addMSecs(-1));
        QCOMPARE(now.lastModifiedDate.timeSpec(), Qt::LocalTime);
        QCOMPARE(MediaUtils::groupMediaByDate({now}).constFirst().date.date(),
                 QDate::currentDate());
    }

    void equalityCoversTheUtcFlag()
    {
        const QDateTime utc(QDate(2024, 3, 5), QTime(9, 0), Qt::UTC);
        const MediaEntity a = at(QStringLiteral("a"), utc);
        QCOMPARE(a, at(QStringLiteral("a"), utc));
        // 09:00 UTC and 10:00 in Paris are the same instant, and QDateTime's own operator== calls
        // them equal. The entity must therefore compare the time specification too.
        QVERIFY(!(a == at(QStringLiteral("a"), utc.toLocalTime())));
        QVERIFY(!(a == at(QStringLiteral("a"), utc.addMSecs(1))));
        // Equal entities must have equal hashes, or lookups in a QSet or QHash would miss them.
        QCOMPARE(qHash(a), qHash(at(QStringLiteral("a"), utc)));
    }

    void theMimeTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("extension");
        QTest::newRow("jpeg") << "image/jpeg" << true << "jpg";
        QTest::newRow("jpeg in capitals") << "IMAGE/JPEG" << true << "jpg";
        // The two answers are independent: a type can have a known extension and still not be
        // valid. Case is ignored for both.
        QTest::newRow("png in capitals") << "IMAGE/PNG" << false << "png";
        QTest::newRow("gif") << "image/gif" << false << "gif";
        QTest::newRow("webp") << "image/webp" << false << "webp";
        QTest::newRow("mp4") << "video/mp4" << false << "mp4";
        QTest::newRow("quicktime") << "video/quicktime" << false << "mov";
        // Empty and unknown types fall back to "jpg" as extension while remaining invalid, so a
        // caller cannot read validity from the extension.
        QTest::newRow("empty") << "" << false << "jpg";
        QTest::newRow("unknown") << "application/pdf" << false << "jpg";
    }

    void theMimeTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, valid);
        QFETCH(QString, extension);
        QCOMPARE(MediaConstants::isValidMimeType(type), valid);
        QCOMPARE(MediaConstants::getExtensionFromMimeType(type), extension);
        QCOMPARE(MediaConstants::getAllowedExtensionsForFilePicker(), QStringList({"jpg", "jpeg"}));
    }

    void theDayGroups_data()
    {
        QTest::addColumn<QList<MediaEntity>>("medias");
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QStringList>("order");
        const QDate day(2024, 3, 5);
        // Days run from latest to earliest, but times within a day run from earliest to latest.
        // The 6 March picture therefore comes first although it is last in the input, followed by
        // 09h and 10h of 5 March.
        QTest::newRow("local times of two days")
            << QList<MediaEntity>{at("10h", QDateTime(day, QTime(10, 0))),
                                  at("09h", QDateTime(day, QTime(9, 0))),
                                  at("next 08h", QDateTime(day.addDays(1), QTime(8, 0)))}
            << QList<QDate>{day.addDays(1), day} << QStringList({"next 08h", "09h", "10h"});
        QTest::newRow("across midnight")
            << QList<MediaEntity>{at("00:01", QDateTime(day.addDays(1), QTime(0, 1))),
                                  at("23:59", QDateTime(day, QTime(23, 59)))}
            << QList<QDate>{day.addDays(1), day} << QStringList({"00:01", "23:59"});
        // 23:30 UTC is already the next day in Paris; the UTC date keeps its UTC day.
        QTest::newRow("a UTC date keeps its UTC day")
            << QList<MediaEntity>{at("utc 23:30", QDateTime(day, QTime(23, 30), Qt::UTC)),
                                  at("local 00:10", QDateTime(day.addDays(1), QTime(0, 10)))}
            << QList<QDate>{day.addDays(1), day} << QStringList({"local 00:10", "utc 23:30"});
        // Within one day instants are compared, whatever zone each date is held in.
        QTest::newRow("one day, instants compared")
            << QList<MediaEntity>{at("local 11:00", QDateTime(day, QTime(11, 0))),
                                  at("utc 10:30", QDateTime(day, QTime(10, 30), Qt::UTC)),
                                  at("utc 09:00", QDateTime(day, QTime(9, 0), Qt::UTC))}
            << QList<QDate>{day} << QStringList({"utc 09:00", "local 11:00", "utc 10:30"});
        // An empty input gives no groups at all, not one empty group.
        QTest::newRow("nothing") << QList<MediaEntity>{} << QList<QDate>{} << QStringList();
    }

    void theDayGroups()
    {
        QFETCH(QList<MediaEntity>, medias);
        QFETCH(QList<QDate>, days);
        QFETCH(QStringList, order);
        const QList<MediaGroupModel> groups = MediaUtils::groupMediaByDate(medias);
        QList<QDate> groupDays;
        for (const MediaGroupModel& group : groups) {
            groupDays.append(group.date.date());
            // Each group is dated at local midnight, even when its pictures hold UTC dates.
            QCOMPARE(group.date.time(), QTime(0, 0));
            QCOMPARE(group.date.timeSpec(), Qt::LocalTime);
        }
        QCOMPARE(groupDays, days);
        // In the row that compares instants, 11:00 in Paris is 10:00 UTC, so it falls between
        // 09:00 and 10:30 UTC. Comparing clock times alone would put it last.
        QCOMPARE(ids(MediaUtils::sortMediaList(medias)), order);
    }

    void theDateOrderIsEarliestFirst()
    {
        const QDate day(2024, 3, 5);
        QList<MediaEntity> medias{at("b", QDateTime(day, QTime(10, 0))),
                                  at("c", QDateTime(day.addDays(1), QTime(8, 0))),
                                  at("a", QDateTime(day, QTime(9, 0)))};
        // The list is sorted in place and returned by reference, hence the comparison of
        // addresses. Despite "Desc" in the name the order is ascending: 09:00, 10:00, then 08:00
        // of the next day.
        QCOMPARE(&MediaUtils::sortByDateDesc(medias), &medias);
        QCOMPARE(ids(medias), QStringList({"a", "b", "c"}));

        QList<LocalPicture> local{{"late", QDateTime(day, QTime(12, 0))},
                                  {"early", QDateTime(day, QTime(6, 0))}};
        MediaUtils::sortByDateDescMassMedia(local);
        QCOMPARE(local.constFirst().path, QStringLiteral("early"));
    }
};

QTEST_GUILESS_MAIN(TestMediaDomain)
#include "tst_media_domain.moc"
