/*
 * Times the legacy analysis on large generated folders and reports how long the window's thread
 * was blocked meanwhile. Each test builds a practice on disk and its counterpart on the fake
 * server, then hands measureAnalysis a check of the expected counts. That function repeats the
 * real workflow with a StallMeter alive beside it and prints medians. The counts are verified but
 * the times are not, so a slow run does not fail.
 */
#include "src/features/legacy_import/application/legacy_import_workflow.h"
#include "tests/features/legacy_import/legacy_fixture.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The longest time the window's thread went without turning its event loop while it was
// watched: a timer of 1 ms on that thread notes the gaps between its ticks.
class StallMeter {
public:
    StallMeter()
    {
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this]() { m_longestMs = std::max(m_longestMs, m_sinceTick.restart()); });
        // Has to run before the first tick, whose restart() returns the time since this start as
        // the first gap.
        m_sinceTick.start();
        m_ticker.start();
    }
    // Adds the gap that is still open: if the longest tick gap was 12 ms but the last tick is 80
    // ms old, the answer is 80. Without it, a block lasting until the end of the analysis would be
    // missed.
    qint64 longestMs() const { return std::max(m_longestMs, m_sinceTick.elapsed()); }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longestMs = 0;
};

// Takes a copy, so the caller's list keeps the order of the runs for printing. The list must not
// be empty; five values give the one at index 2, and an even count gives the upper of the two
// middle ones.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// Analyses the folder five times, checks each summary, and prints the medians of the
// analysis's time and of the window's longest stall during it.
void measureAnalysis(const QString& label, const QString& rootPath,
                     const std::function<void(const ImportSummary&)>& check)
{
    const LegacyImportPeriod period{QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                    QDateTime::currentDateTime()};
    QList<qint64> timesMs;
    QList<qint64> stallsMs;
    // A QCOMPARE that fails inside check returns from the lambda alone, so the loop asks for the
    // failure itself and stops before another long run.
    for (int run = 0; run < 5 && !QTest::currentTestFailed(); ++run) {
        QElapsedTimer timer;
        timer.start();
        const StallMeter stall;
        const LegacyAnalysisOutcome outcome = orvanta::waitFor(LegacyImportWorkflow::prepareSummary(
            rootPath, period, LegacyImportPorts::fromServiceLocator(), {}));
        // Both readings are taken before the checks below, so that comparing the summary counts
        // neither as a stall nor as analysis time.
        stallsMs.append(stall.longestMs());
        timesMs.append(timer.elapsed());
        QVERIFY2(outcome.summary, qPrintable(outcome.statusMessage));
        check(*outcome.summary);
    }
    qInfo().noquote() << "legacy analysis, " + label + ": median" << median(timesMs) << "ms, runs"
                      << timesMs << "; longest stall of the window: median" << median(stallsMs)
                      << "ms, runs" << stallsMs;
}

} // namespace

// The analysis of a large legacy folder: 500 patients with 20 pictures each, half of them known
// to the server with their pictures. Runs only when ORVANTA_BENCHMARK is set; prints the median.
class TestLegacyImportBenchmark : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void analysisOfTenThousandPictures()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to run the benchmark");
        }
        constexpr int kPatients = 500;
        constexpr int kPicturesEach = 20;
        // Declared before env and fixture and therefore destroyed after them: the folder is still
        // there while they use it.
        QTemporaryDir dir;
        LegacyImportEnvironment env(dir.filePath("prefs.ini"));
        LegacyFixture fixture(dir.filePath("practice"));
        QList<LegacyFixture::Row> rows;
        const QByteArray bytes = LegacyFixture::jpegBytes(1);
        const QDateTime when(QDate(2021, 5, 1), QTime(12, 0));
        for (int p = 1; p <= kPatients; ++p) {
            rows.append(numberedRow(p));
            const QString folder = folderName(p);
            QString patientId;
            // Even numbers are known to the server, 250 of the 500. For these, every second
            // picture is uploaded too, with the suffix the server would add: IMG_4.jpg is there as
            // IMG_4_1.jpg.
            if (p % 2 == 0) {
                patientId = addServerPatient(env, rows.last()).id;
            }
            for (int i = 0; i < kPicturesEach; ++i) {
                const QString name = "IMG_" + QString::number(i) + ".jpg";
                fixture.addFile(folder, name, bytes, when);
                if (!patientId.isEmpty() && i % 2 == 0) {
                    env.server().addMedia(kLegacyUserId, patientId,
                                          "IMG_" + QString::number(i) + "_1.jpg", bytes,
                                          "image/jpeg", when);
                }
            }
        }
        fixture.writeDatabase(rows);
        measureAnalysis(
            "10000 pictures / 500 patients", fixture.rootPath(), [](const ImportSummary& summary) {
                QCOMPARE(summary.filesToImport + summary.existingFiles, kPatients * kPicturesEach);
                // 500 / 2 * 20 / 2 = 2500 pictures are already there, which leaves 7500 to import.
                // The lambda needs no capture because these expressions only read the constants'
                // values; passing a constant by itself would bind a reference to it and require
                // one.
                QCOMPARE(summary.existingFiles, kPatients / 2 * kPicturesEach / 2);
            });
    }

    // Two old patients whose names are 50 MB long beside one ordinary patient: both are left
    // out, and the analysis stays short.
    void analysisWithTwoHugeNames()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to run the benchmark");
        }
        QTemporaryDir dir;
        LegacyImportEnvironment env(dir.filePath("prefs.ini"));
        LegacyFixture fixture(dir.filePath("practice"));
        const QString huge(50 * 1024 * 1024, 'x');
        // One row has the huge text as first name and the other as last name, so both columns are
        // exercised.
        fixture.writeDatabase({{1, huge, "a"}, {2, "b", huge}, {3, "marie", "curie"}});
        const QDateTime when(QDate(2021, 5, 1), QTime(12, 0));
        for (int p = 1; p <= 3; ++p) {
            fixture.addFile(folderName(p), "IMG_1.jpg", LegacyFixture::jpegBytes(p), when);
        }
        measureAnalysis("two 50 MB names", fixture.rootPath(), [](const ImportSummary& summary) {
            QCOMPARE(summary.ignoredPatients.size(), 2);
            QCOMPARE(summary.patients.size(), 1);
        });
    }

    // 200,000 old patients, of whom 1,000 have a folder with two pictures and 100 are known to
    // the server: the longest time the window's thread stops answering during the analysis.
    void windowStallWithTwoHundredThousandPatients()
    {
        if (qEnvironmentVariableIsEmpty("ORVANTA_BENCHMARK")) {
            QSKIP("set ORVANTA_BENCHMARK=1 to run the benchmark");
        }
        constexpr int kPatients = 200'000;
        constexpr int kEveryFolder = 200;
        // A multiple of kEveryFolder, so each patient known to the server also has a picture
        // folder and can appear in the summary.
        constexpr int kEveryKnown = 2000;
        QTemporaryDir dir;
        LegacyImportEnvironment env(dir.filePath("prefs.ini"));
        LegacyFixture fixture(dir.filePath("practice"));
        QList<LegacyFixture::Row> rows;
        rows.reserve(kPatients);
        for (int p = 1; p <= kPatients; ++p) {
            rows.append(numberedRow(p));
            if (p % kEveryKnown == 0) {
                addServerPatient(env, rows.last());
            }
            if (p % kEveryFolder == 0) {
                for (const QString& name :
                     {QStringLiteral("IMG_1.jpg"), QStringLiteral("IMG_2.jpg")}) {
                    fixture.addJpeg(folderName(p), name,
                                    QDateTime(QDate(2021, 5, 1), QTime(12, 0)));
                }
            }
        }
        fixture.writeDatabase(rows);
        measureAnalysis("200000 old patients", fixture.rootPath(),
                        [](const ImportSummary& summary) {
                            // 200,000 / 200 = 1000: old patients without a folder do not appear
                            // among the summary's patients. Of these, 200,000 / 2000 = 100 exist
                            // on the server.
                            QCOMPARE(summary.patients.size(), kPatients / kEveryFolder);
                            QCOMPARE(summary.existingPatients, kPatients / kEveryKnown);
                        });
    }

private:
    // Pads to five digits, so 42 becomes "00042". A longer number is not cut: 200000 keeps its six
    // digits.
    static QString folderName(int id) { return QString::number(id).rightJustified(5, '0'); }
    static LegacyFixture::Row numberedRow(int id)
    {
        return {id, "Prénom" + QString::number(id), "Nom" + QString::number(id)};
    }
    // Passes on the row's names and not its number, so the names are what the analysis has to
    // recognise the patient by.
    static PracticePatient addServerPatient(LegacyImportEnvironment& env,
                                            const LegacyFixture::Row& row)
    {
        return env.server().addPatient(kLegacyUserId, row.firstName.toString(),
                                       row.lastName.toString());
    }
};

QTEST_MAIN(TestLegacyImportBenchmark)
#include "tst_legacy_import_benchmark.moc"
