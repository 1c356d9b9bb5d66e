// The text recognition plug-in's loading of its recognition library, in a program that maps
// neither that library nor Tesseract before the plug-in loads them (its link keeps only the
// libraries it uses, in the sanitizer build too), so that its first reading is a real first load.
#include "engine/binary_messenger.h"
#include "engine/method_call.h"
#include "engine/plugin_registry.h"
#include "outside_plugins/glyphwell/glyphwell_plugin.h"
#include "platform/async/wait_for.h"
#include "src/core/di/service_locator.h"
#include "src/features/image_processing/ocr/data/datasources/mac_ocr_data_source_impl.h"
#include "src/features/log/data/repositories/log_repository_impl.h"
#include "testing/mapped_libraries.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace orvanta;
using orvanta::testing::mappedLibraries;

namespace {

const QString kChannel = QStringLiteral("orvanta/ocr");
const QString kName = QStringLiteral("DUPONT Marie");
const QString kUnavailableLine =
    QStringLiteral("Text recognition is unavailable: every picture is read as holding no text");

// The mapped libraries whose names begin with one of `prefixes`.
QStringList mappedAmong(const QStringList& prefixes)
{
    QStringList found;
    for (const QString& name : mappedLibraries()) {
        if (std::any_of(prefixes.cbegin(), prefixes.cend(),
                        [&name](const QString& prefix) { return name.startsWith(prefix); })) {
            found.append(name);
        }
    }
    return found;
}

const QStringList kRecognitionLibraries{QStringLiteral("libglyphwell_recognition."),
                                        QStringLiteral("libtesseract.")};

} // namespace

class TestGlyphwellFirstLoad : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run: the messenger keeps routing to its delegate.
    PluginRegistry m_registry;
    QTemporaryDir m_dir;
    QString m_namePath;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")));
        QImage page(900, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(64);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(64, 128, kName);
        }
        m_namePath = m_dir.filePath(QStringLiteral("name.png"));
        QVERIFY(page.save(m_namePath, "PNG"));
    }

    // Nothing of the engine is mapped until the first reading, which loads it and reads.
    void theFirstReadingLoadsTheEngine()
    {
        QCOMPARE(mappedAmong(kRecognitionLibraries), QStringList());
        GlyphwellPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("GlyphwellPlugin")).get());
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));
        QCOMPARE(mappedAmong(kRecognitionLibraries), QStringList());
        const QVariant answer = orvanta::waitFor(MethodChannel(kChannel).invokeMethod(
            QStringLiteral("ocrText"), QVariantMap{{QStringLiteral("imagePath"), m_namePath}}));
        QCOMPARE(answer, QVariant(kName));
        QStringList loaded = mappedAmong(kRecognitionLibraries);
        loaded.sort();
        QCOMPARE(loaded.size(), 2);
        QVERIFY2(loaded.at(0).startsWith(kRecognitionLibraries.at(0)) &&
                     loaded.at(1).startsWith(kRecognitionLibraries.at(1)),
                 qPrintable(loaded.join(QLatin1Char(' '))));
    }

    // A recognition library that cannot be loaded: each reading answers no text, and the
    // application's log says why once.
    void aMissingEngineIsWrittenOnceToTheLog()
    {
        const QString logFolder = m_dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logFolder));
        auto log = std::make_shared<LogRepositoryImpl>(logFolder, QStringLiteral("main.log"));
        sl().registerSingleton<ILogRepository>(log);
        auto plugin = std::make_shared<GlyphwellPlugin>(
            m_dir.filePath(QStringLiteral("missing/libglyphwell_recognition.so")));
        BinaryMessenger::instance().setMethodCallHandler(
            kChannel, [plugin](const MethodCall& call, const MethodResult& result) {
                plugin->handleMethodCall(call, result);
            });
        MacOcrDataSourceImpl source;
        QCOMPARE(orvanta::waitFor(source.getRawOcrText(m_namePath)), std::nullopt);
        QCOMPARE(orvanta::waitFor(source.getRawOcrTextForImages({m_namePath})).size(), 0);
        BinaryMessenger::instance().setMethodCallHandler(kChannel, {});

        // Everything logged before this last line is in the file once it is.
        const QString last = QStringLiteral("after two readings");
        log->logWarning(last);
        const auto readLog = [&logFolder]() {
            QFile file(QDir(logFolder).filePath(QStringLiteral("main.log")));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QString content;
        QTRY_VERIFY((content = readLog()).contains(last));
        QVERIFY2(content.count(kUnavailableLine) == 1, qPrintable(content));
        // With the plug-in's reason.
        QVERIFY2(content.contains(QStringLiteral("OCR_UNAVAILABLE")) &&
                     content.contains(QStringLiteral("could not be loaded")) &&
                     content.contains(QStringLiteral("missing/libglyphwell_recognition.so")),
                 qPrintable(content));
        sl().unregister<ILogRepository>();
    }
};

QTEST_MAIN(TestGlyphwellFirstLoad)
#include "tst_glyphwell_first_load.moc"
