#include "src/features/legacy_import/application/legacy_import_workflow.h"
#include "tests/features/legacy_import/legacy_fixture.h"
#include "tests/features/legacy_import/legacy_import_test_support.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace orvanta;
using namespace orvanta::testing;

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
        QTemporaryDir dir;
        LegacyImportEnvironment env(dir.filePath("prefs.ini"));
        LegacyFixture fixture(dir.filePath("practice"));
        QList<LegacyFixture::Row> rows;
        const QByteArray bytes = LegacyFixture::jpegBytes(1);
        const QDateTime when(QDate(2021, 5, 1), QTime(12, 0));
        for (int p = 1; p <= kPatients; ++p) {
            const QString first = "Prénom" + QString::number(p);
            const QString last = "Nom" + QString::number(p);
            rows.append({p, first, last});
            const QString folder = folderName(p);
            QString patientId;
            if (p % 2 == 0) {
                patientId = env.server().addPatient(kLegacyUserId, first, last).id;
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
        const LegacyImportPeriod period{QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                        QDateTime::currentDateTime()};
        QList<qint64> timesMs;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const LegacyAnalysisOutcome outcome =
                orvanta::waitFor(LegacyImportWorkflow::prepareSummary(
                    fixture.rootPath(), period, LegacyImportPorts::fromServiceLocator(), {}));
            timesMs.append(timer.elapsed());
            QVERIFY2(outcome.summary, qPrintable(outcome.statusMessage));
            QCOMPARE(outcome.summary->filesToImport + outcome.summary->existingFiles,
                     kPatients * kPicturesEach);
            QCOMPARE(outcome.summary->existingFiles, kPatients / 2 * kPicturesEach / 2);
        }
        std::sort(timesMs.begin(), timesMs.end());
        qInfo().noquote() << "legacy analysis, 10000 pictures / 500 patients: median"
                          << timesMs.at(timesMs.size() / 2) << "ms, runs" << timesMs;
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
        fixture.writeDatabase({{1, huge, "a"}, {2, "b", huge}, {3, "marie", "curie"}});
        const QDateTime when(QDate(2021, 5, 1), QTime(12, 0));
        for (int p = 1; p <= 3; ++p) {
            fixture.addFile(folderName(p), "IMG_1.jpg", LegacyFixture::jpegBytes(p), when);
        }
        const LegacyImportPeriod period{QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                                        QDateTime::currentDateTime()};
        QList<qint64> timesMs;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            const LegacyAnalysisOutcome outcome =
                orvanta::waitFor(LegacyImportWorkflow::prepareSummary(
                    fixture.rootPath(), period, LegacyImportPorts::fromServiceLocator(), {}));
            timesMs.append(timer.elapsed());
            QVERIFY2(outcome.summary, qPrintable(outcome.statusMessage));
            QCOMPARE(outcome.summary->ignoredPatients.size(), 2);
            QCOMPARE(outcome.summary->patients.size(), 1);
        }
        std::sort(timesMs.begin(), timesMs.end());
        qInfo().noquote() << "legacy analysis, two 50 MB names: median"
                          << timesMs.at(timesMs.size() / 2) << "ms, runs" << timesMs;
    }

private:
    static QString folderName(int id) { return QString::number(id).rightJustified(5, '0'); }
};

QTEST_MAIN(TestLegacyImportBenchmark)
#include "tst_legacy_import_benchmark.moc"
