// The text reader's channel: its answers, its errors and batches, and readings after an engine
// or the recognition library failed to start.
#include "glyphwell_test_support.h"

#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "outside_plugins/glyphwell/text_recognizer.h"
#include "platform/async/wait_for.h"
#include "testing/pictures/oversized_jpeg.h"
#include "testing/test_paths.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace orvanta;
using namespace orvanta::glyphwell_test;

// Sends method calls through the registered plug-in and compares the variants or exceptions that
// come back. initTestCase fills the shared folder with a page holding kName and a blank one, and
// the later slots read those files, so it must have run first. Functions ending in _data build the
// rows of the test they are named after, from the same folder. The last two tests go round the
// registry: one drives a TextRecognizer directly, the other puts a plug-in of its own on its own
// channel, so that each can begin with something missing and supply it between two readings.
class TestGlyphwellChannel : public QObject, ReaderTestProgram {
    Q_OBJECT

private:
    PluginRegistry m_registry;
    QString m_blankPath;

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the test functions, so none runs
        // without the folder or the plug-in.
        QVERIFY(folderIsReady());
        QVERIFY(readerIsRegistered(m_registry));
        writeNamePage();
        // A new QImage has uninitialised pixels: the fill is what makes the page blank.
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        m_blankPath = save(QStringLiteral("blank.png"), blank, "PNG");
    }

    void readsARenderedName()
    {
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(m_namePath));
        // The type is checked first because toString() would also convert a number or a byte
        // array.
        QCOMPARE(answer.typeId(), QMetaType::QString);
        QCOMPARE(answer.toString(), kName);
    }

    void aPictureWithoutTextAnswersNull()
    {
        const QVariant answer = call(QStringLiteral("ocrText"), textArguments(m_blankPath));
        // In Qt 6 isNull() is false for a variant holding an empty QString, so empty text would
        // fail here: a page without text must give no value.
        QVERIFY(answer.isNull());
    }

    void answersLaterOnTheMainThread()
    {
        // Starts null, so that a coroutine which never noted its thread fails the last comparison.
        QThread* resumedOn = nullptr;
        QCoro::Task<QVariant> task = callAndNoteThread(textArguments(m_namePath), &resumedOn);
        // Checked before anything waits: an answer given inside the call itself would make the
        // task ready already.
        QVERIFY(!task.isReady());
        const QVariant answer = orvanta::waitFor(std::move(task));
        QCOMPARE(answer.toString(), kName);
        QCOMPARE(resumedOn, QThread::currentThread());
    }

    void unreadablePicturesAreChannelErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.png"));
        QFile text(m_dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("DUPONT Marie\n");
        text.close();
        // This file exists and can be opened, unlike the row before: its content is what gets
        // refused.
        QTest::newRow("text file") << text.fileName();
        QTest::newRow("empty path") << QString();
        // Refused by its header, before anything is decoded.
        const QString huge = m_dir.filePath(QStringLiteral("huge.jpg"));
        // 23000 x 23000 is 529 million pixels, so 529 MB even at one byte a pixel.
        QVERIFY(orvanta::testing::writeJpegDeclaringSize(huge, 23000, 23000));
        QTest::newRow("JPEG declaring 23000 x 23000") << huge;
    }

    void unreadablePicturesAreChannelErrors()
    {
        QFETCH(QString, path);
        try {
            call(QStringLiteral("ocrText"), textArguments(path));
            // Reached only when the call returns normally; an exception of another type is not
            // caught here and fails the test too.
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("IMAGE_UNREADABLE"));
        }
    }

    void batchEchoesEveryPathUnchanged()
    {
        // Accents (composed and decomposed), blanks, "//" and "./" must all come back as sent.
        const QString accented = save(QStringLiteral("Dossier été/Mme Hélène Dupont 1.png"),
                                      renderLines({kName}, 64, QSize(900, 200)), "PNG");
        // The bytes cc 81 are a combining acute after a plain "e". The "s" that follows ends the
        // hex escape; a letter from a to f there would be taken into it.
        const QString decomposed =
            save(QString::fromUtf8("Re\xcc\x81sultat vide.png"), QImage(m_blankPath), "PNG");
        const QString unnormalised = m_dir.path() + QStringLiteral("//./name.png");
        const QString missing = m_dir.filePath(QStringLiteral("absent photo.jpg"));
        // The accented path is sent twice and must give two results: five paths in, five out, in
        // the same order.
        const QStringList paths{accented, decomposed, unnormalised, missing, accented};

        const QVariant answer = call(QStringLiteral("ocrBatch"), batchArguments(paths));
        QCOMPARE(answer.typeId(), QMetaType::QVariantList);
        const QVariantList results = answer.toList();
        // Must hold before the loop, which uses the index of a result in the paths and the
        // expected texts as well.
        QCOMPARE(results.size(), paths.size());
        // In a batch the missing file gives a null text, just as the blank page does, where
        // ocrText would throw for it.
        const QList<QVariant> expectedTexts{kName, QVariant(), kName, QVariant(), kName};
        for (qsizetype index = 0; index < results.size(); ++index) {
            const QVariantMap result = results.at(index).toMap();
            // QVariantMap sorts its keys, so this order is fixed. The "text" key must be there
            // even when its value is null.
            QCOMPARE(result.keys(), (QStringList{QStringLiteral("path"), QStringLiteral("text")}));
            QCOMPARE(result.value(QStringLiteral("path")).typeId(), QMetaType::QString);
            // As bytes, a composed "é" is c3 a9 and a decomposed one 65 cc 81, so a normalised
            // path would differ.
            QCOMPARE(result.value(QStringLiteral("path")).toString().toUtf8(),
                     paths.at(index).toUtf8());
            const QVariant text = result.value(QStringLiteral("text"));
            if (expectedTexts.at(index).isNull()) {
                QVERIFY2(text.isNull(), qPrintable(paths.at(index)));
            } else {
                QCOMPARE(text.typeId(), QMetaType::QString);
                QCOMPARE(text.toString(), kName);
            }
        }
    }

    void emptyBatchAnswersAnEmptyList()
    {
        const QVariant answer = call(QStringLiteral("ocrBatch"), batchArguments({}));
        // toList() of a variant that holds no list is empty too, so the type has to be checked on
        // its own.
        QCOMPARE(answer.typeId(), QMetaType::QVariantList);
        QVERIFY(answer.toList().isEmpty());
    }

    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::newRow("ocrText without argument") << QStringLiteral("ocrText") << QVariant();
        QTest::newRow("ocrText with a bare path")
            << QStringLiteral("ocrText") << QVariant(m_namePath);
        // QVariant would turn 3.0 into the string "3"; the row passes only if the type is checked
        // instead of converted.
        QTest::newRow("ocrText with a numeric path")
            << QStringLiteral("ocrText") << QVariant(QVariantMap{{"imagePath", 3.0}});
        QTest::newRow("ocrText with the batch key")
            << QStringLiteral("ocrText") << QVariant(batchArguments({m_namePath}));
        QTest::newRow("ocrBatch without argument") << QStringLiteral("ocrBatch") << QVariant();
        // Qt can convert a lone string to a list of one, which must not happen here.
        QTest::newRow("ocrBatch with a single path")
            << QStringLiteral("ocrBatch") << QVariant(QVariantMap{{"imagePaths", m_namePath}});
        // One valid path beside the number does not save the batch: the whole call is refused.
        QTest::newRow("ocrBatch with a number in the list")
            << QStringLiteral("ocrBatch")
            << QVariant(QVariantMap{{"imagePaths", QVariantList{m_namePath, qint64(2)}}});
    }

    void badArgumentsAreRefused()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        try {
            call(method, arguments);
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("INVALID_ARGUMENTS"));
        }
    }

    void otherMethodsAreNotImplemented()
    {
        // The arguments are valid for ocrText, so only the capital letter makes this call fail:
        // names are matched by case.
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 call(QStringLiteral("OcrText"), textArguments(m_namePath)));
        QVERIFY_THROWS_EXCEPTION(MissingPluginException,
                                 call(QStringLiteral("analyzeImage"), textArguments(m_namePath)));
    }

    // The language data is missing at the first reading and back for the second.
    void anEngineThatFailedToStartIsStartedAgainByTheNextReading()
    {
        TextRecognizer recognizer;
        recognizer.setDataPath(m_dir.filePath(QStringLiteral("no-tessdata")));
        QCOMPARE(recognizer.recognizeFile(m_namePath).status,
                 RecognizedText::Status::EngineUnavailable);
        // The same recognizer is used again, so a failure remembered from the first reading would
        // show in the second.
        recognizer.setDataPath(QString::fromLatin1(TextRecognizer::kDataPath));
        const RecognizedText recognized = recognizer.recognizeFile(m_namePath);
        QCOMPARE(recognized.status, RecognizedText::Status::Read);
        QCOMPARE(recognized.text, kName);
    }

    // The recognition library is missing at the first reading and there for the second: a
    // library that could not be loaded is tried again by the next reading.
    void aRecognitionLibraryThatFailedToLoadIsLoadedByTheNextReading_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("ocrText") << QStringLiteral("ocrText") << QVariant(textArguments(m_namePath))
                                 << QVariant(kName);
        QTest::newRow("ocrBatch") << QStringLiteral("ocrBatch")
                                  << QVariant(batchArguments({m_namePath}))
                                  << QVariant(QVariantList{
                                         QVariantMap{{QStringLiteral("path"), m_namePath},
                                                     {QStringLiteral("text"), kName}}});
    }

    void aRecognitionLibraryThatFailedToLoadIsLoadedByTheNextReading()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QVariant, expected);
        // Each row has a folder named after its method, so the link made for ocrText does not give
        // ocrBatch its library too early.
        const QString library =
            m_dir.filePath(method + QStringLiteral("/libglyphwell_recognition.so"));
        MethodChannel channel(QStringLiteral("test/ocr_") + method);
        auto plugin = std::make_shared<GlyphwellPlugin>(library);
        // The handler holds its own reference to the plug-in, and both calls reach that one
        // object.
        channel.setMethodCallHandler([plugin](const MethodCall& call, const MethodResult& result) {
            plugin->handleMethodCall(call, result);
        });
        try {
            // A missing library fails the whole call for ocrBatch too, instead of giving null
            // texts.
            orvanta::waitFor(channel.invokeMethod(method, arguments));
            QFAIL("expected a channel error");
        } catch (const PlatformException& error) {
            QCOMPARE(error.code(), QStringLiteral("OCR_UNAVAILABLE"));
        }
        // QFile::link does not create folders, and until now the library's folder did not exist.
        QVERIFY(QDir().mkpath(QFileInfo(library).absolutePath()));
        QVERIFY(QFile::link(
            orvanta::testing::binDir() + QStringLiteral("/libglyphwell_recognition.so"), library));
        const QVariant answer = orvanta::waitFor(channel.invokeMethod(method, arguments));
        // Removed before the comparison, since QCOMPARE leaves the function when it fails.
        channel.setMethodCallHandler({});
        QCOMPARE(answer, expected);
    }
};

QTEST_MAIN(TestGlyphwellChannel)
#include "tst_glyphwell_channel.moc"
