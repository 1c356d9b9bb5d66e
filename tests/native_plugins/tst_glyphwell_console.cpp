// What the text reader writes where a user or a developer sees it: nothing on the console, and
// the application's log line for a page it did not read.
#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "testing/logging/recording_log_repository.h"
#include "testing/pictures/camera_pages.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

class TestGlyphwellConsole : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
    PluginRegistry m_registry;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folderIsReady());
        QVERIFY(readerIsRegistered(m_registry));
        writeNamePage();
    }

    // The image library under the engine complains on a form's boxes and rules and on the ruled
    // table of a letterhead ("Error in boxClipToRectangle", "Error in pixScanForForeground");
    // none of it reaches the console.
    void aReadingWritesNothingOnTheConsole_data()
    {
        QTest::addColumn<QString>("fileName");
        for (const char* name : {"form_regular_01.jpg", "letterhead_regular_02.jpg"}) {
            QTest::newRow(name) << QString::fromLatin1(name);
        }
    }

    void aReadingWritesNothingOnTheConsole()
    {
        using namespace orvanta::testing;
        QFETCH(QString, fileName);
        const QList<CameraPage> corpus = cameraPageCorpus();
        const auto page = std::find_if(corpus.cbegin(), corpus.cend(), [&](const CameraPage& in) {
            return in.fileName == fileName;
        });
        QVERIFY(page != corpus.cend());
        const QString path = m_dir.filePath(fileName);
        QVERIFY(writeBytes(path, photographCameraPage(*page)));
        TextRecognizer recognizer;
        RecognizedText recognized;
        const QByteArray written =
            standardErrorOf([&] { recognized = recognizer.recognizeFile(path); });
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QVERIFY2(written.isEmpty(), written.constData());
    }

    // A real page too large for the decode budget is not read, and the application's log says
    // which and why, whichever way it was asked for.
    void aPageTooLargeToDecodeIsWrittenToTheLogWithItsName_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("ocrBatch") << true;
        QTest::newRow("ocrText") << false;
    }

    void aPageTooLargeToDecodeIsWrittenToTheLogWithItsName()
    {
        QFETCH(bool, batch);
        using namespace orvanta::testing;
        const QString path = m_dir.filePath(QStringLiteral("Séance 12/trop grande.jpg"));
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(writeBytes(path, tinyProgressiveCmykDeclaring(10000, 10000)));
        const auto log = std::make_shared<RecordingLogRepository>();
        sl().registerSingleton<ILogRepository>(log);
        const auto unregister = qScopeGuard([] { sl().unregister<ILogRepository>(); });
        MacOcrDataSourceImpl source;
        if (batch) {
            const QList<OcrResultModel> results =
                orvanta::waitFor(source.getRawOcrTextForImages({path, m_namePath}));
            QCOMPARE(results.size(), 2);
            QVERIFY(!results.at(0).text.has_value());
            QCOMPARE(results.at(1).text, std::optional<QString>(kName));
        } else {
            QCOMPARE(orvanta::waitFor(source.getRawOcrText(path)), std::optional<QString>());
        }
        // 800 MB of coefficients, more than the 512 MB of the budget.
        const QStringList messages = log->messages();
        QCOMPARE(messages.size(), 1);
        const QRegularExpression expected(
            QStringLiteral("^Text recognition did not read ") + QRegularExpression::escape(path) +
            QStringLiteral(": decoding it would take more memory than all decodes share: "
                           "7\\d\\d MB of 512 MB$"));
        QVERIFY2(expected.match(messages.first()).hasMatch(), qPrintable(messages.first()));
    }
};

QTEST_MAIN(TestGlyphwellConsole)
#include "tst_glyphwell_console.moc"
