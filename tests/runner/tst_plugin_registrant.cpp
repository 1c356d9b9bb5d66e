/*
 * Checks plugin registration from end to end. Each test builds its own PluginRegistry and
 * MainAppWindow, hands both to RegisterGeneratedPlugins and then looks at the outcome from a
 * different side: the keys the registry was asked for, the replies of channels called by name, or
 * the properties of the window after calls on its channel. Channels are reached by name alone, not
 * through the registry object, so registration has to come before the first call.
 */
#include "engine/binary_messenger.h"
#include "engine/engine_view_controller.h"
#include "linux/runner/generated_plugin_registrant.h"
#include "linux/runner/main_app_window.h"
#include "testing/channel_call.h"

#include "platform/async/wait_for.h"

#include <QCoroTask>
#include <QTest>

using namespace orvanta;

class TestPluginRegistrant : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registersInTableOrderEachKeyOnce()
    {
        PluginRegistry registry;
        MainAppWindow window;
        RegisterGeneratedPlugins(&registry, &window);
        // The table's order, less the rows Qt serves to App directly.
        const QStringList table{
            QStringLiteral("AutoUpdaterPlugin"), QStringLiteral("WindowFramePlugin"),
            QStringLiteral("ScopeletPlugin"),    QStringLiteral("LumacheckPlugin"),
            QStringLiteral("GrantlyPlugin"),     QStringLiteral("GlyphwellPlugin"),
        };
        const QStringList requested = registry.requestedKeys();
        QVERIFY(!requested.isEmpty());
        // A set drops repeats, so a key requested twice makes it smaller than the list: seven
        // requests with one repeat would compare 6 with 7.
        QCOMPARE(QSet<QString>(requested.begin(), requested.end()).size(), requested.size());
        // Starts below index 0 so that the first key can pass. Positions 0, 1, 3 are accepted; 0,
        // 2, 1 stops at the third key and names it.
        qsizetype previous = -1;
        for (const QString& key : requested) {
            const qsizetype position = table.indexOf(key);
            QVERIFY2(position >= 0, qPrintable(QStringLiteral("unexpected key ") + key));
            QVERIFY2(position > previous, qPrintable(QStringLiteral("out of order: ") + key));
            previous = position;
        }
        // Catches what the loop lets through: a table row that was never requested leaves the
        // positions rising but the lists unequal.
        QCOMPARE(requested, table);
    }

    void everyPluginChannelAnswersThroughTheRegistrant()
    {
        PluginRegistry registry;
        MainAppWindow window;
        RegisterGeneratedPlugins(&registry, &window);
        using testing::callChannel;

        const auto permission = callChannel(QStringLiteral("com.orvanta.app/permissions"),
                                            QStringLiteral("checkAppManagement"));
        QCOMPARE(permission.kind, QStringLiteral("value"));
        QCOMPARE(permission.value, QVariant(true));

        const auto capture = callChannel(QStringLiteral("orvanta/external_source_capture"),
                                         QStringLiteral("hasScreenCapturePermission"));
        QCOMPARE(capture.kind, QStringLiteral("value"));
        // Only the type is checked, so true and false both pass.
        QCOMPARE(capture.value.typeId(), QMetaType::Bool);

        const auto analysis = callChannel(QStringLiteral("orvanta/image_analysis"),
                                          QStringLiteral("analyzeImage"), QStringLiteral("bad"));
        QCOMPARE(analysis.kind, QStringLiteral("platform"));
        QCOMPARE(analysis.code, QStringLiteral("INVALID_ARGUMENTS"));

        // An empty batch counts as a success with an empty list. The kind is compared first
        // because toList() on a variant that holds no list also has size 0.
        const QVariantMap noPictures{{QStringLiteral("imagePaths"), QVariantList()}};
        const auto ocr =
            callChannel(QStringLiteral("orvanta/ocr"), QStringLiteral("ocrBatch"), noPictures);
        QCOMPARE(ocr.kind, QStringLiteral("value"));
        QCOMPARE(ocr.value.toList().size(), 0);

        QCOMPARE(callChannel(QStringLiteral("orvanta/nobody"), QStringLiteral("anything")).kind,
                 QStringLiteral("missing"));
    }

    void windowFrameChannelSetsUpTheWindow()
    {
        PluginRegistry registry;
        MainAppWindow window;
        RegisterGeneratedPlugins(&registry, &window);
        MethodChannel channel(QStringLiteral("orvanta/window_frame"));
        orvanta::waitFor(
            channel.invokeMethod(QStringLiteral("setTitle"), QStringLiteral("Orvanta")));
        const QVariantMap minimum{{QStringLiteral("width"), 640}, {QStringLiteral("height"), 360}};
        const QVariantMap size{{QStringLiteral("width"), 1280}, {QStringLiteral("height"), 720}};
        // The size asked for next exceeds this minimum on both sides, so the minimum cannot alter
        // it and both can be compared exactly.
        orvanta::waitFor(channel.invokeMethod(QStringLiteral("setMinimumSize"), minimum));
        orvanta::waitFor(channel.invokeMethod(QStringLiteral("setSize"), size));
        QCOMPARE(window.windowTitle(), QStringLiteral("Orvanta"));
        QCOMPARE(window.minimumSize(), QSize(640, 360));
        QCOMPARE(window.size(), QSize(1280, 720));
        // A string in place of the width and height map has to come back as an exception out of
        // waitFor.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 orvanta::waitFor(channel.invokeMethod(QStringLiteral("setSize"),
                                                                       QStringLiteral("big"))));
    }
};

QTEST_MAIN(TestPluginRegistrant)
#include "tst_plugin_registrant.moc"
