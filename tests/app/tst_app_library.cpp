// The application's code exists once in a process: a test runs the very copy that App and the
// plug-ins run, from the shared libraries beside them, instead of carrying one of its own.
#include "platform/storage/regular_file.h"
#include "src/app/main.h"
#include "testing/test_paths.h"

#include <QFileInfo>
#include <QLibrary>
#include <QTest>

#include <dlfcn.h>

class TestAppLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsTheCopyThatTheLibraryRuns_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<quintptr>("address");
        QTest::newRow("application logic, from App")
            << QStringLiteral("libApp.so") << reinterpret_cast<quintptr>(&orvanta::main);
        QTest::newRow("platform layer, from App")
            << QStringLiteral("libApp.so") << reinterpret_cast<quintptr>(&orvanta::isRegularFile);
        QTest::newRow("platform layer, from a plug-in")
            << QStringLiteral("liblumacheck.so")
            << reinterpret_cast<quintptr>(&orvanta::isRegularFile);
    }

    void runsTheCopyThatTheLibraryRuns()
    {
        QFETCH(QString, library);
        QFETCH(quintptr, address);

        Dl_info found{};
        QVERIFY(dladdr(reinterpret_cast<void*>(address), &found) != 0);
        QVERIFY2(QFileInfo(QString::fromLocal8Bit(found.dli_fname)).canonicalFilePath() !=
                     QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                 "the test program holds its own copy of the code");
        QVERIFY2(found.dli_sname != nullptr, found.dli_fname);

        // Loaded as the engine loads App: by its absolute path beside the programs.
        QLibrary loaded(orvanta::testing::binDir() + QLatin1Char('/') + library);
        QVERIFY2(loaded.load(), qPrintable(loaded.errorString()));
        QCOMPARE(reinterpret_cast<quintptr>(loaded.resolve(found.dli_sname)), address);
    }
};

QTEST_GUILESS_MAIN(TestAppLibrary)
#include "tst_app_library.moc"
