/*
 * Exercises the local picture import, from choosing and dating files on disk to cutting the
 * pictures into groups with a patient name hint. Tests of the file side write real files to a
 * temporary folder and run the real media repository. Tests of the grouping side use made-up paths
 * and run the real grouping service on two scripted repositories, one for analysis and one for
 * OCR, whose tables must be filled before the service is called. The scripted repositories share
 * one event log, so a test can check how analyses and readings interleave. Coroutine results are
 * fetched through waitFor.
 */
#include "platform/async/wait_for.h"
#include "src/features/image_processing/analysis/domain/usecases/analyze_image_for_split_use_case.h"
#include "src/features/image_processing/ocr/domain/usecases/clean_ocr_text_for_patient_name_use_case.h"
#include "src/features/media/mass_import/data/repositories/mass_import_media_repository_impl.h"
#include "src/features/media/mass_import/domain/services/media_grouping_service_impl.h"
#include "src/features/media/mass_import/domain/usecases/load_and_group_local_media_use_case.h"
#include "src/features/media/mass_import/domain/usecases/regroup_analyzed_media_use_case.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <stdexcept>

using namespace orvanta;

namespace {

// A fixed day in local time, so group boundaries don't depend on when the tests run.
const QDateTime kMorning(QDate(2024, 3, 15), QTime(10, 0));

// Times built here fall on one day, so the gap between two pictures can be read off their
// arguments: at(10, 20) to at(11, 21) is 61 minutes.
QDateTime at(int hour, int minute)
{
    return QDateTime(kMorning.date(), QTime(hour, minute));
}

// The path is made up and no file is written, so these pictures suit the scripted repositories.
// Their tables are keyed by path: a picture named "a" must be listed there as "/photos/a".
MassMediaEntity picture(const QString& name, const QDateTime& date, bool split = false,
                        const std::optional<QString>& hint = std::nullopt)
{
    MassMediaEntity media;
    media.path = QStringLiteral("/photos/") + name;
    media.name = name;
    media.lastModifiedDate = date;
    media.isSplitTrigger = split;
    media.ocrPatientNameHint = hint;
    return media;
}

QList<int> groupSizes(const QList<MassMediaGroupEntity>& groups)
{
    QList<int> sizes;
    for (const MassMediaGroupEntity& group : groups) {
        sizes.append(static_cast<int>(group.mediaList.size()));
    }
    return sizes;
}

// Answers each path's analysis from a table; a path marked "fail" fails. A path with a delay
// answers after it, so analyses run at once finish in the order of their delays. Records what
// began and what ended, with the readings of the OCR repository, in one log.
class ScriptedAnalysisRepository : public IImageAnalysisRepository {
public:
    QCoro::Task<ImageSplitAnalysisResult> analyzeImage(QString path, ImageSplitThresholds) override
    {
        // Noted before the delay, so this list holds the analyses that began, while the event log
        // receives them when they end.
        analysed.append(path);
        ++running;
        highestRunning = std::max(highestRunning, running);
        // A path without a delay answers without suspending, so its analysis is over before
        // another can start beside it.
        if (const int delayMs = delaysMs.value(path); delayMs > 0) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        }
        // Lowered before the failure below is thrown, so a failing analysis doesn't stay counted
        // as running.
        --running;
        events->append(QStringLiteral("analysed ") + path);
        // A path missing from the table gives an empty kind, which leaves the three flags false:
        // an ordinary picture.
        const QString kind = kinds.value(path);
        if (kind == QLatin1String("fail")) {
            throw std::runtime_error("analysis failed");
        }
        ImageSplitAnalysisResult result;
        result.mostlyDark = kind == QLatin1String("dark");
        result.mostlyBright = kind == QLatin1String("bright");
        result.veryUniform = kind == QLatin1String("uniform");
        co_return result;
    }
    QHash<QString, QString> kinds;
    QHash<QString, int> delaysMs;
    QStringList analysed;
    int running = 0;
    // A peak that is not lowered when analyses end. A test running two services in turn can still
    // read it after each if the second is expected to reach more.
    int highestRunning = 0;
    // Held by shared pointer so that init() can hand the same log to the OCR repository; the order
    // of entries across both is what the tests compare.
    std::shared_ptr<QStringList> events = std::make_shared<QStringList>();
};

// Answers raw texts from a table; records every batch.
class ScriptedOcrRepository : public IOcrRepository {
public:
    // Leaves no record: batches and events cover the batch call below. A path without a text gives
    // an empty optional.
    QCoro::Task<std::optional<QString>> getRawOcrText(QString path) override
    {
        co_return texts.value(path);
    }
    QCoro::Task<QList<OcrResultEntity>> getRawOcrTextForImages(QStringList paths) override
    {
        // Recorded before the failure check, so a batch that fails still counts as asked for.
        batches.append(paths);
        // The log is null until a test fixture assigns one, so the repository also works without
        // it.
        if (events) {
            events->append(QStringLiteral("read ") + paths.join(QLatin1Char(',')));
        }
        if (fail) {
            throw std::runtime_error("batch failed");
        }
        QList<OcrResultEntity> results;
        for (const QString& path : paths) {
            results.append(OcrResultEntity{path, texts.value(path)});
        }
        co_return results;
    }
    QHash<QString, std::optional<QString>> texts;
    QList<QStringList> batches;
    bool fail = false;
    std::shared_ptr<QStringList> events;
};

// Stands in for the service where a test is about what reaches the grouping. It keeps the last
// list received and groups it by the real static rule, with no analysis or OCR.
class CountingGroupingService : public IMediaGroupingService {
public:
    QCoro::Task<QList<MassMediaGroupEntity>> groupMedia(QList<MassMediaEntity> media) override
    {
        received = media;
        ++calls;
        co_return MediaGroupingServiceImpl::groupProcessedMediaList(media, kMaxGroupGap);
    }
    // Shares the counter with groupMedia, so calls staying at 0 shows that neither way of grouping
    // was used.
    QCoro::Task<QList<MassMediaGroupEntity>> regroupAnalyzedMedia(std::chrono::milliseconds,
                                                                  QList<MassMediaEntity>) override
    {
        ++calls;
        co_return QList<MassMediaGroupEntity>();
    }
    QList<MassMediaEntity> received;
    int calls = 0;
};

} // namespace

// QtTest keeps data columns as QVariant, so these types must be known to the meta-type system
// before addColumn and QFETCH can use them. The macro specialises a Qt template and so stands
// outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(MassMediaEntity)

class TestMassImportGrouping : public QObject {
    Q_OBJECT

private:
    // One folder serves the whole run, while the members below are rebuilt by init(). Files left
    // by one test are still there for the next, so names should not clash where it matters.
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedAnalysisRepository> m_analysis;
    std::shared_ptr<ScriptedOcrRepository> m_ocr;
    std::shared_ptr<MediaGroupingServiceImpl> m_service;

    // The format is given explicitly rather than taken from the name, so real JPEG data can be
    // written under names such as "photo" or "e.png". A failed save is only logged, as QVERIFY
    // can't be used in a function that returns a value.
    QString writeJpeg(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(Qt::gray);
        if (!image.save(path, "JPEG")) {
            qWarning() << "could not write" << path;
        }
        return path;
    }

    // The content need not match the extension. The file is closed, and so flushed, when the local
    // QFile is destroyed on return.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // QtTest runs this before each test function and each data row, so tables, logs and counters
    // start empty. The repositories must exist before serviceWith(), which passes the current ones
    // on.
    void init()
    {
        m_analysis = std::make_shared<ScriptedAnalysisRepository>();
        m_ocr = std::make_shared<ScriptedOcrRepository>();
        m_ocr->events = m_analysis->events;
        m_service = serviceWith(4);
    }

    // Though declared among the slots, this helper and scriptedFolder() are not run as tests,
    // since QtTest picks private slots that return void and take no arguments. Services built in
    // one test share its repositories, and so their logs and tables.
    std::shared_ptr<MediaGroupingServiceImpl> serviceWith(int concurrentAnalyses)
    {
        return std::make_shared<MediaGroupingServiceImpl>(
            std::make_shared<AnalyzeImageForSplitUseCase>(m_analysis),
            std::make_shared<CleanOcrTextForPatientNameUseCase>(m_ocr), concurrentAnalyses);
    }

    // Twelve pictures in three groups' worth of split pictures, some failing.
    QList<MassMediaEntity> scriptedFolder()
    {
        QList<MassMediaEntity> media;
        // Bright, dark and uniform pictures begin groups and failed ones count as ordinary. The
        // splits therefore fall at p0, p3, p6 and p8, giving groups of 3, 3, 2 and 4 pictures.
        const QStringList kinds{"bright",  "", "",       "dark", "",     "fail",
                                "uniform", "", "bright", "",     "fail", ""};
        // Lets a test call this twice. Delays are left alone, so a test sets them separately.
        m_analysis->kinds.clear();
        m_ocr->texts.clear();
        for (int index = 0; index < kinds.size(); ++index) {
            const QString name = QStringLiteral("p%1").arg(index);
            // Given newest first, so the service's sorting matters too.
            media.prepend(picture(name, at(10, index)));
            m_analysis->kinds.insert(QStringLiteral("/photos/") + name, kinds.at(index));
            // The letter follows the index, p0 getting "PatientA" and p6 "PatientG", so a hint
            // shows which picture it was read from. Ordinary and dark pictures get a text as well,
            // though the service has no reason to read it.
            m_ocr->texts.insert(QStringLiteral("/photos/") + name,
                                QStringLiteral("DUPONT Patient%1").arg(QChar(u'A' + index)));
        }
        return media;
    }

    void keepsOnlyExistingJpegFiles()
    {
        QStringList paths;
        for (int index = 0; index < 6; ++index) {
            paths.append(writeJpeg(QStringLiteral("photo_%1.jpg").arg(index)));
        }
        for (int index = 0; index < 3; ++index) {
            // Lands at positions 1, 3 and 5, giving photo_0, scan_0, photo_1, scan_1 and so on.
            // Rejected files thus sit between kept ones, and a filter that disturbed the order
            // would show.
            paths.insert(2 * index + 1, writeFile(QStringLiteral("scan_%1.png").arg(index), "png"));
        }
        paths.append(m_dir.filePath(QStringLiteral("gone.jpg")));
        QCOMPARE(paths.size(), 10);

        auto grouping = std::make_shared<CountingGroupingService>();
        LoadAndGroupLocalMediaUseCase useCase(std::make_shared<MassImportMediaRepositoryImpl>(),
                                              grouping);
        const LoadAndGroupLocalMediaResult result =
            orvanta::waitFor(useCase.executeFromFiles(paths));
        // Three PNG files and one missing file: both reasons for leaving a path out go into the
        // same count.
        QCOMPARE(result.ignoredFilesCount, 4);
        QCOMPARE(grouping->received.size(), 6);
        // The use case hands pictures on in the order given and not yet analysed, hence no split
        // mark and no hint.
        for (int index = 0; index < 6; ++index) {
            const MassMediaEntity& media = grouping->received.at(index);
            QCOMPARE(media.name, QStringLiteral("photo_%1.jpg").arg(index));
            QCOMPARE(media.path, m_dir.filePath(media.name));
            QVERIFY(!media.isSplitTrigger);
            QCOMPARE(media.ocrPatientNameHint, std::optional<QString>());
        }
    }

    // Read on the repository's own thread, the answer keeps the paths' order, whatever the
    // names' times, with what cannot be loaded left out.
    void readsTheFilesAwayFromTheCallerInTheirOrder()
    {
        // Saving an image doesn't create missing folders, so the subfolder has to exist first.
        QDir(m_dir.path()).mkpath(QStringLiteral("many"));
        QStringList paths;
        QStringList expected;
        QList<qint64> expectedMs;
        for (int index = 0; index < 300; ++index) {
            // Times that go back and forth, so that nothing sorts them by chance.
            const qint64 ms = 1710496800000 + ((index * 7919) % 300) * 60000;
            // 7919 leaves 119 when divided by 300 and shares no factor with it, so the 300 times
            // are distinct and jump about: 0, 119, 238, then 57 minutes after the start. Sorting
            // by date would therefore break the expected order.
            const QString path = writeJpeg(QStringLiteral("many/IMG_%1_%2.jpg").arg(ms).arg(index));
            paths.append(path);
            expected.append(path);
            expectedMs.append(ms);
            // Happens for six indexes, 0 to 250, adding twelve paths that must be dropped: 312 go
            // in and 300 come out.
            if (index % 50 == 0) {
                paths.append(writeFile(QStringLiteral("many/scan_%1.png").arg(index), "png"));
                paths.append(m_dir.filePath(QStringLiteral("many/gone_%1.jpg").arg(index)));
            }
        }
        QThread* const caller = QThread::currentThread();
        // Atomic because the callback below runs on a thread other than the one that reads the
        // counters.
        std::atomic<int> onCallerThread{0};
        std::atomic<int> looked{0};
        // The repository calls this for the paths it looks at. It captures locals by reference,
        // which holds because waitFor returns only after the reading is done.
        MassImportMediaRepositoryImpl repository([&](const QString&) {
            ++looked;
            if (QThread::currentThread() == caller) {
                ++onCallerThread;
            }
        });
        const QList<MassMediaEntity> media =
            orvanta::waitFor(repository.getMediaListFromFiles(paths)).media;
        QStringList read;
        QList<qint64> readMs;
        for (const MassMediaEntity& item : media) {
            read.append(item.path);
            readMs.append(item.lastModifiedDate.toMSecsSinceEpoch());
        }
        QCOMPARE(read, expected);
        QCOMPARE(readMs, expectedMs);
        // The callback ran once per path, including the PNG and missing ones, so rejecting a file
        // is also done away from the caller's thread.
        QCOMPARE(looked.load(), static_cast<int>(paths.size()));
        QCOMPARE(onCallerThread.load(), 0);
    }

    // The last extension decides, whatever its case: "f.jpg.txt" is refused although it contains
    // ".jpg".
    void judgesJpegByTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("jpg") << QStringLiteral("a.jpg") << true;
        QTest::newRow("JPG") << QStringLiteral("b.JPG") << true;
        QTest::newRow("jpeg") << QStringLiteral("c.jpeg") << true;
        QTest::newRow("Jpe") << QStringLiteral("d.Jpe") << true;
        QTest::newRow("no extension") << QStringLiteral("photo") << false;
        QTest::newRow("ending with a dot") << QStringLiteral("photo.") << false;
        QTest::newRow("png") << QStringLiteral("e.png") << false;
        QTest::newRow("jpg in the middle") << QStringLiteral("f.jpg.txt") << false;
    }

    // Each row writes genuine JPEG data, so a refusal can come from the name alone and not from
    // the content.
    void judgesJpegByTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        const QString path = writeJpeg(name);
        MassImportMediaRepositoryImpl repository;
        QCOMPARE(orvanta::waitFor(repository.getMediaListFromFiles({path})).media.size(),
                 kept ? 1 : 0);
    }

    // A date is taken from a run of exactly 13 digits (milliseconds) or 10 digits (seconds) that
    // falls in a plausible range. 1710496800 is 2024-03-15 10:00 UTC, two hours before the "now"
    // used by the test.
    void readsTheDateFromTheFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QDateTime>>("expected");
        const auto utc = [](qint64 ms) {
            return std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
        };
        QTest::newRow("13 digits are milliseconds")
            << QStringLiteral("IMG_1710496800123.jpg") << utc(1710496800123);
        QTest::newRow("10 digits are seconds")
            << QStringLiteral("1710496800.jpg") << utc(1710496800000);
        QTest::newRow("10 digits among letters")
            << QStringLiteral("cam1710496800shot.jpg") << utc(1710496800000);
        // A longer run is not searched for a shorter one inside it: neither the first 10 nor the
        // first 13 of these 14 digits may be taken as a time.
        QTest::newRow("14-digit stamp")
            << QStringLiteral("20240315103000.jpg") << std::optional<QDateTime>();
        QTest::newRow("11 digits")
            << QStringLiteral("17104968001.jpg") << std::optional<QDateTime>();
        QTest::newRow("12 digits")
            << QStringLiteral("171049680012.jpg") << std::optional<QDateTime>();
        QTest::newRow("9 digits") << QStringLiteral("171049680.jpg") << std::optional<QDateTime>();
        // One second before 2000-01-01 00:00 UTC. The leading zero brings it to ten digits, so it
        // is the range that refuses it and not the length.
        QTest::newRow("before 2000")
            << QStringLiteral("0946684799.jpg") << std::optional<QDateTime>();
        QTest::newRow("2000-01-01 itself") << QStringLiteral("0946684800.jpg") << utc(946684800000);
        // 46 hours after "now" is refused while the next row, 10 hours after, is accepted, so the
        // upper limit leaves some room past the current time.
        QTest::newRow("in two days")
            << QStringLiteral("1710669600.jpg") << std::optional<QDateTime>();
        QTest::newRow("later today") << QStringLiteral("1710540000.jpg") << utc(1710540000000);
        // An implausible run doesn't end the search: the first number lies far in the future, and
        // the next one is still tried.
        QTest::newRow("an implausible run, then a plausible one")
            << QStringLiteral("9999999999_1710496800.jpg") << utc(1710496800000);
        QTest::newRow("digits in the folder do not count")
            << QStringLiteral("1710496800/photo.jpg") << std::optional<QDateTime>();
    }

    void readsTheDateFromTheFileName()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QDateTime>, expected);
        // "Now" is 2024-03-15 12:00 UTC.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1710504000000, Qt::UTC);
        // The current time is passed in, so the rows about future dates give the same answer on
        // whatever day the tests run.
        const std::optional<QDateTime> date =
            MassImportMediaRepositoryImpl::parseDateFromFilename(QStringLiteral("/p/") + name, now);
        // Checked first because QCOMPARE leaves the test on a mismatch, so expected can be
        // dereferenced below whenever date has a value.
        QCOMPARE(date.has_value(), expected.has_value());
        if (date) {
            QCOMPARE(date->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
            // Expected values are in UTC but the result must be in local time, so the instants are
            // compared in milliseconds and the time spec on its own.
            QCOMPARE(date->timeSpec(), Qt::LocalTime);
        }
    }

    void datesByTheModificationTimeOtherwise()
    {
        const QString stamped = writeJpeg(QStringLiteral("20240315103000.jpg"));
        const QString named = writeJpeg(QStringLiteral("IMG_1710496800123.jpg"));
        // Both files get this same time, so the difference in the results comes from the names:
        // the 14-digit stamp yields no date and falls back to it, while the 13-digit name
        // overrides it.
        const QDateTime modified(QDate(2023, 6, 1), QTime(8, 30));
        for (const QString& path : {stamped, named}) {
            QFile file(path);
            // QFile can set a file time only while the file is open.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        MassImportMediaRepositoryImpl repository;
        const QList<MassMediaEntity> media =
            orvanta::waitFor(repository.getMediaListFromFiles({stamped, named})).media;
        QCOMPARE(media.size(), 2);
        QCOMPARE(media.at(0).lastModifiedDate, modified);
        QCOMPARE(media.at(1).lastModifiedDate.toMSecsSinceEpoch(), qint64(1710496800123));
    }

    void deletesFiles()
    {
        const QString path = writeJpeg(QStringLiteral("to_delete.jpg"));
        MassImportMediaRepositoryImpl repository;
        orvanta::waitFor(repository.deleteFile(path));
        QVERIFY(!QFile::exists(path));
        // A missing file completes normally.
        orvanta::waitFor(repository.deleteFile(path));
    }

    // On Unix, removing a file needs write permission on its folder, not on the file, so the
    // folder is what gets locked.
    void failsWhenAFileCannotBeDeleted()
    {
        MassImportMediaRepositoryImpl repository;
        QDir(m_dir.path()).mkdir(QStringLiteral("locked"));
        const QString locked = writeJpeg(QStringLiteral("locked/kept.jpg"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // Tries the removal directly first. If it succeeds, as it would for root, the permissions
        // can't provoke the failure and there is nothing left to test.
        if (QFile(locked).remove()) {
            QSKIP("running with rights that ignore folder permissions");
        }
        QVERIFY_THROWS_EXCEPTION(std::exception, orvanta::waitFor(repository.deleteFile(locked)));
        // Gives back write permission so that the temporary folder can be removed with its
        // contents at the end.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner);
    }

    // Rows give the expected group sizes in time order. A group begins at a split picture or after
    // a gap of more than 60 minutes.
    void groupsByGapsAndSplitPictures_data()
    {
        QTest::addColumn<QList<MassMediaEntity>>("media");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("61 minutes begin a group")
            << QList<MassMediaEntity>{picture("a", at(10, 0)), picture("b", at(10, 20)),
                                      picture("c", at(11, 21))}
            << QList<int>{2, 1};
        // The gap is measured from the picture just before, not from the start of the group: "c"
        // is 80 minutes after "a" but 60 after "b", so the three stay together.
        QTest::newRow("exactly 60 minutes stay together")
            << QList<MassMediaEntity>{picture("a", at(10, 0)), picture("b", at(10, 20)),
                                      picture("c", at(11, 20))}
            << QList<int>{3};
        QTest::newRow("split pictures begin groups")
            << QList<MassMediaEntity>{picture("s1", at(10, 0), true), picture("a", at(10, 1)),
                                      picture("b", at(10, 2)), picture("s2", at(10, 3), true),
                                      picture("c", at(10, 4))}
            << QList<int>{3, 2};
        // Pictures taken before the first split picture are kept, in a group of their own that has
        // no split picture at its head.
        QTest::newRow("pictures before the first split picture")
            << QList<MassMediaEntity>{picture("a", at(10, 0)), picture("s", at(10, 1), true),
                                      picture("b", at(10, 2))}
            << QList<int>{1, 2};
        QTest::newRow("two split pictures in a row")
            << QList<MassMediaEntity>{picture("s1", at(10, 0), true),
                                      picture("s2", at(10, 1), true), picture("a", at(10, 2))}
            << QList<int>{1, 2};
        QTest::newRow("unsorted input is sorted")
            << QList<MassMediaEntity>{picture("c", at(11, 21)), picture("a", at(10, 0)),
                                      picture("b", at(10, 20))}
            << QList<int>{2, 1};
        QTest::newRow("nothing") << QList<MassMediaEntity>{} << QList<int>{};
    }

    void groupsByGapsAndSplitPictures()
    {
        QFETCH(QList<MassMediaEntity>, media);
        QFETCH(QList<int>, sizes);
        const QList<MassMediaGroupEntity> groups =
            orvanta::waitFor(m_service->regroupAnalyzedMedia(kMaxGroupGap, media));
        QCOMPARE(groupSizes(groups), sizes);
        for (const MassMediaGroupEntity& group : groups) {
            QCOMPARE(group.startDate, group.mediaList.first().lastModifiedDate);
            QCOMPARE(group.endDate, group.mediaList.last().lastModifiedDate);
            // A split picture can only be first in its group, so the check begins at index 1. The
            // first picture is exempt because a gap may also have begun the group.
            for (qsizetype index = 1; index < group.mediaList.size(); ++index) {
                QVERIFY(!group.mediaList.at(index).isSplitTrigger);
            }
        }
        // Regrouping relies on the split marks already in the pictures: the scripted repositories
        // must not have been asked for anything.
        QVERIFY(m_analysis->analysed.isEmpty());
        QVERIFY(m_ocr->batches.isEmpty());
    }

    // Hints are compared trimmed and in lower case, and the result is given in that form. "Dupont
    // Jean" and "DUPONT JEAN " count as two votes for "dupont jean" against one for "Martin".
    void picksTheDominantHint_data()
    {
        QTest::addColumn<QList<MassMediaEntity>>("media");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("most frequent, case and blanks folded")
            << QList<MassMediaEntity>{picture("a", at(10, 0), true, QStringLiteral("Dupont Jean")),
                                      picture("b", at(10, 1), false,
                                              QStringLiteral("DUPONT JEAN ")),
                                      picture("c", at(10, 2), false, QStringLiteral("Martin"))}
            << std::optional<QString>(QStringLiteral("dupont jean"));
        QTest::newRow("a tie goes to the earliest")
            << QList<MassMediaEntity>{picture("a", at(10, 0), true, QStringLiteral("Durand")),
                                      picture("b", at(10, 1), false, QStringLiteral("Martin"))}
            << std::optional<QString>(QStringLiteral("durand"));
        QTest::newRow("blank hints do not count")
            << QList<MassMediaEntity>{picture("a", at(10, 0), true, QStringLiteral("  ")),
                                      picture("b", at(10, 1))}
            << std::optional<QString>();
    }

    // Checks the static function on its own, then the value the group carries. The rows lie
    // minutes apart with no split picture after the first, so a single group is expected.
    void picksTheDominantHint()
    {
        QFETCH(QList<MassMediaEntity>, media);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(MediaGroupingServiceImpl::dominantOcrHint(media), expected);
        const QList<MassMediaGroupEntity> groups =
            orvanta::waitFor(m_service->regroupAnalyzedMedia(kMaxGroupGap, media));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first().dominantOcrPatientNameHint, expected);
    }

    void analysesThenReadsOnlyBrightOrUniformSplitPictures()
    {
        const QList<MassMediaEntity> media{
            picture("bright", at(10, 0)),  picture("a", at(10, 1)),
            picture("dark", at(10, 2)),    picture("b", at(10, 3)),
            picture("uniform", at(10, 4)), picture("broken", at(10, 5)),
            picture("c", at(10, 6))};
        // "a", "b" and "c" are left out and so come back as ordinary pictures.
        m_analysis->kinds = {{QStringLiteral("/photos/bright"), QStringLiteral("bright")},
                             {QStringLiteral("/photos/dark"), QStringLiteral("dark")},
                             {QStringLiteral("/photos/uniform"), QStringLiteral("uniform")},
                             {QStringLiteral("/photos/broken"), QStringLiteral("fail")}};
        // The dark picture has a text so that reading it by mistake would be answered, and would
        // show in the batches. The uniform one holds just a date, from which cleaning leaves no
        // name.
        m_ocr->texts = {
            {QStringLiteral("/photos/bright"), QStringLiteral("Patient : DUPONT Jean (2)")},
            {QStringLiteral("/photos/dark"), QStringLiteral("never read")},
            {QStringLiteral("/photos/uniform"), QStringLiteral("03/04/1975")}};
        const QList<MassMediaGroupEntity> groups = orvanta::waitFor(m_service->groupMedia(media));

        QCOMPARE(m_analysis->analysed.size(), 7);
        // Each split picture is read as soon as its analysis is known, on its own.
        QList<QStringList> batches = m_ocr->batches;
        // Readings of different pictures may be asked for in either order, so they are sorted
        // before comparing.
        std::sort(batches.begin(), batches.end());
        QCOMPARE(batches, (QList<QStringList>{{QStringLiteral("/photos/bright")},
                                              {QStringLiteral("/photos/uniform")}}));
        // The splits are "bright", "dark" and "uniform". Had "broken" counted as one too, the last
        // group would have been cut into 1 and 2.
        QCOMPARE(groupSizes(groups), (QList<int>{2, 2, 3}));
        QCOMPARE(groups.at(0).mediaList.at(0).ocrPatientNameHint,
                 std::optional<QString>(QStringLiteral("Patient DUPONT Jean")));
        QCOMPARE(groups.at(0).dominantOcrPatientNameHint,
                 std::optional<QString>(QStringLiteral("patient dupont jean")));
        // The two groups lack a name for different reasons: the dark picture was not read, while
        // the uniform one was read but gave no usable text.
        QCOMPARE(groups.at(1).dominantOcrPatientNameHint, std::optional<QString>());
        QCOMPARE(groups.at(2).dominantOcrPatientNameHint, std::optional<QString>());
        // The failed analysis made an ordinary picture.
        QVERIFY(!groups.at(2).mediaList.at(1).isSplitTrigger);

        // The user marks "c" as a split picture: cut again, nothing analysed or read again.
        QList<MassMediaEntity> analysed;
        // Joining the groups back in order gives the pictures in time order, so the last one is
        // "c", taken at 10:06.
        for (const MassMediaGroupEntity& group : groups) {
            analysed += group.mediaList;
        }
        analysed.last() = analysed.last().withSplitTrigger(true);
        RegroupAnalyzedMediaUseCase regroup(m_service);
        const QList<MassMediaGroupEntity> regrouped = orvanta::waitFor(regroup.execute(analysed));
        QCOMPARE(groupSizes(regrouped), (QList<int>{2, 2, 2, 1}));
        // The hint travels inside the picture, which is how it survives a regrouping that doesn't
        // read anything again.
        QCOMPARE(regrouped.at(0).mediaList.at(0).ocrPatientNameHint,
                 std::optional<QString>(QStringLiteral("Patient DUPONT Jean")));
        QCOMPARE(m_analysis->analysed.size(), 7);
        QCOMPARE(m_ocr->batches.size(), 2);
    }

    void analysesFinishingOutOfOrderGroupAsInOrder()
    {
        // One after another, without delays.
        const QList<MassMediaGroupEntity> inOrder =
            orvanta::waitFor(serviceWith(1)->groupMedia(scriptedFolder()));
        QCOMPARE(m_analysis->highestRunning, 1);
        // Serves as the reference for the second run, so its own sizes are checked first.
        QCOMPARE(groupSizes(inOrder), (QList<int>{3, 3, 2, 4}));

        // Four at once, each later picture answering sooner than the one before.
        m_analysis->analysed.clear();
        // Both services write to the same repositories, so the first run's entries must go before
        // the second is examined.
        m_analysis->events->clear();
        m_ocr->batches.clear();
        const QList<MassMediaEntity> folder = scriptedFolder();
        // p0 waits 190 ms, p1 175, p2 160 and p3 145, down to 25 for p11. Of the first four
        // started, p3 therefore answers first and p0 last.
        for (int index = 0; index < 12; ++index) {
            m_analysis->delaysMs.insert(QStringLiteral("/photos/p%1").arg(index),
                                        10 + 15 * (12 - index));
        }
        const QList<MassMediaGroupEntity> atOnce = orvanta::waitFor(m_service->groupMedia(folder));
        QCOMPARE(m_analysis->highestRunning, 4);
        // The shared log also holds "read" entries, which are filtered out to leave the order in
        // which analyses ended.
        QStringList finished = m_analysis->events->filter(QStringLiteral("analysed "));
        QCOMPARE(finished.size(), 12);
        QVERIFY2(finished.first() != QStringLiteral("analysed /photos/p0"),
                 qPrintable(finished.join(QLatin1Char(' '))));
        // Compares whole groups, so dates, split marks and hints must match as well as sizes,
        // whatever order the analyses ended in.
        QCOMPARE(atOnce, inOrder);
        QCOMPARE(atOnce.at(0).dominantOcrPatientNameHint,
                 std::optional<QString>(QStringLiteral("dupont patienta")));
        QCOMPARE(atOnce.at(2).dominantOcrPatientNameHint,
                 std::optional<QString>(QStringLiteral("dupont patientg")));
    }

    // p0 is a split picture without a delay while the other eleven take 60 ms, so its text can be
    // read long before the folder is done. Waiting for all the analyses before reading would put
    // "read /photos/p0" after p11.
    void readsASplitPictureWhileOthersAreStillAnalysed()
    {
        const QList<MassMediaEntity> folder = scriptedFolder();
        for (int index = 1; index < 12; ++index) {
            m_analysis->delaysMs.insert(QStringLiteral("/photos/p%1").arg(index), 60);
        }
        const QList<MassMediaGroupEntity> groups =
            orvanta::waitFor(serviceWith(2)->groupMedia(folder));
        QCOMPARE(groupSizes(groups), (QList<int>{3, 3, 2, 4}));
        const QStringList& events = *m_analysis->events;
        const qsizetype read = events.indexOf(QStringLiteral("read /photos/p0"));
        const qsizetype lastAnalysed = events.indexOf(QStringLiteral("analysed /photos/p11"));
        // indexOf gives -1 for an absent entry, so a reading that didn't happen must be ruled out
        // before the positions are compared.
        QVERIFY2(read >= 0 && read < lastAnalysed, qPrintable(events.join(QLatin1Char(' '))));
    }

    void aNewerLoadStopsTheAnalysesOfAnOlderOne()
    {
        QList<MassMediaEntity> older;
        for (int index = 0; index < 10; ++index) {
            older.append(picture(QStringLiteral("old%1").arg(index), at(9, index)));
            m_analysis->delaysMs.insert(QStringLiteral("/photos/old%1").arg(index), 80);
        }
        auto service = serviceWith(2);
        // A QCoro task starts running when it is called, so the older load is under way here
        // although nothing awaits it yet. Keeping the task allows its result to be fetched after
        // the newer load.
        QCoro::Task<QList<MassMediaGroupEntity>> olderLoad = service->groupMedia(older);
        // Runs the event loop until the older load has filled its two places, so the newer one
        // arrives while both analyses are waiting.
        QTRY_COMPARE(m_analysis->analysed.size(), 2);

        m_analysis->kinds.insert(QStringLiteral("/photos/s"), QStringLiteral("dark"));
        // It must be the same service object, since it is there that a newer load overtakes an
        // older one.
        const QList<MassMediaGroupEntity> newer = orvanta::waitFor(service->groupMedia(
            {picture("a", at(10, 0)), picture("s", at(10, 1)), picture("b", at(10, 2))}));
        QCOMPARE(groupSizes(newer), (QList<int>{1, 2}));
        // An overtaken load completes normally with an empty list rather than throwing, so its
        // caller must not take that as a folder without pictures.
        const QList<MassMediaGroupEntity> olderGroups = orvanta::waitFor(std::move(olderLoad));
        // The two analyses under way ended; none of the other eight began.
        QCOMPARE(olderGroups, QList<MassMediaGroupEntity>());
        QCOMPARE(m_analysis->analysed.filter(QStringLiteral("/photos/old")).size(), 2);
        // Two of the older pictures plus the three new ones.
        QCOMPARE(m_analysis->analysed.size(), 5);
    }

    void groupsWithoutNamesWhenTheBatchFails()
    {
        m_analysis->kinds = {{QStringLiteral("/photos/s"), QStringLiteral("bright")}};
        m_ocr->texts = {{QStringLiteral("/photos/s"), QStringLiteral("DUPONT Jean")}};
        m_ocr->fail = true;
        // "a" is exactly 60 minutes before "s", which is not enough to part them, so the cut comes
        // from the split mark alone. A failed reading costs the name but keeps the split.
        const QList<MassMediaGroupEntity> groups = orvanta::waitFor(m_service->groupMedia(
            {picture("a", at(9, 0)), picture("s", at(10, 0)), picture("b", at(10, 1))}));
        QCOMPARE(groupSizes(groups), (QList<int>{1, 2}));
        QCOMPARE(groups.at(1).mediaList.first().ocrPatientNameHint, std::optional<QString>());
        QVERIFY(groups.at(1).mediaList.first().isSplitTrigger);
    }

    void noRecognitionWithoutBrightOrUniformPictures()
    {
        // A dark picture splits without being read, so a folder with no other kind of split
        // picture must not reach the OCR repository at all.
        m_analysis->kinds = {{QStringLiteral("/photos/s"), QStringLiteral("dark")}};
        orvanta::waitFor(m_service->groupMedia({picture("s", at(10, 0)), picture("a", at(10, 1))}));
        QVERIFY(m_ocr->batches.isEmpty());
    }

    void noGroupingWithoutPictures()
    {
        auto grouping = std::make_shared<CountingGroupingService>();
        LoadAndGroupLocalMediaUseCase useCase(std::make_shared<MassImportMediaRepositoryImpl>(),
                                              grouping);
        const LoadAndGroupLocalMediaResult result = orvanta::waitFor(
            useCase.executeFromFiles({m_dir.filePath(QStringLiteral("missing.jpg"))}));
        QCOMPARE(result.groups.size(), 0);
        QCOMPARE(result.ignoredFilesCount, 1);
        // With no picture left after filtering, the use case answers with empty groups and skips
        // the service, yet still reports the ignored file.
        QCOMPARE(grouping->calls, 0);
    }

    void recordsWriteTheirJson()
    {
        const MassMediaEntity media = picture("a.jpg", at(10, 0), true, QStringLiteral("Dupont"));
        const QVariantMap json = media.toJson();
        // The picture's date is in local time, so the text has milliseconds but no zone suffix and
        // reads the same in whatever zone the tests run.
        QCOMPARE(json.value(QStringLiteral("lastModifiedDate")).toString(),
                 QStringLiteral("2024-03-15T10:00:00.000"));
        QCOMPARE(json.value(QStringLiteral("isSplitTrigger")).toBool(), true);
        QCOMPARE(json.value(QStringLiteral("ocrPatientNameHint")).toString(),
                 QStringLiteral("Dupont"));
        QVERIFY(media.toString().startsWith(
            QStringLiteral("MassMediaEntity(path: /photos/a.jpg, name: a.jpg")));
        // The copies differ from the original in one field each, showing that the hint takes part
        // in equality and the split mark in the hash.
        QVERIFY(media != media.withOcrPatientNameHint(std::nullopt));
        QVERIFY(qHash(media) != qHash(media.withSplitTrigger(false)));
        const MassMediaGroupEntity group =
            MediaGroupingServiceImpl::groupProcessedMediaList({media}, kMaxGroupGap).first();
        QCOMPARE(group.toJson().value(QStringLiteral("mediaList")).toList().size(), 1);
        // The group carries the normalised form "dupont", while the picture's own JSON keeps
        // "Dupont" as it was given.
        QCOMPARE(group.toJson().value(QStringLiteral("dominantOcrPatientNameHint")).toString(),
                 QStringLiteral("dupont"));
    }
};

// Provides the application object whose event loop drives the delays. The include below brings in
// the moc output, needed here because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMassImportGrouping)
#include "tst_mass_import_grouping.moc"
