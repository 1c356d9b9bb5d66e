// The window capture plug-in against a real X server (the test's own Xvfb, no window manager).
// The windows to list and capture are raw X windows whose content the server paints from a
// background pixmap, so their pixels are right even while this process is blocked in a call.
#include "engine/binary_messenger.h"
#include "engine/platform_exception.h"
#include "engine/plugin_registry.h"
#include "native_plugins/scopelet/linux/scopelet_plugin.h"
#include "testing/channel_call.h"
#include "tests/native_plugins/x11_test_display.h"

#include <QCoroTask>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace orvanta;
using orvanta::testing::Reply;
using orvanta::testing::TestDisplay;

namespace {

const QString kChannel = QString::fromLatin1(ScopeletPlugin::kChannel);

using Outcome = testing::ChannelOutcome;

Outcome call(const QString& method, const QVariant& arguments = {})
{
    return testing::callChannel(kChannel, method, arguments);
}

// RGB32 has no alpha channel, so the pixels read back can be compared with qRgb values directly.
QImage solid(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Left half red, right half blue, a yellow 10 x 10 mark in the top-left corner.
QImage helperPicture()
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    // The yellow mark has to be painted last, as it lies over the red half. Probes used below: (5,
    // 5) is yellow, (60, 70) red and (150, 50) blue.
    painter.fillRect(0, 0, 100, 100, Qt::red);
    painter.fillRect(100, 0, 100, 100, Qt::blue);
    painter.fillRect(0, 0, 10, 10, Qt::yellow);
    return image;
}

// Builds an entry as the plug-in should send it. Comparing whole maps also fails on an extra or a
// missing key.
QVariantMap appEntry(const QString& displayName, const QString& id)
{
    return QVariantMap{{QStringLiteral("displayName"), displayName}, {QStringLiteral("id"), id}};
}

} // namespace

// initTestCase() builds one set of windows that all the slots share, and registers the plug-in
// with its default settings. The capture slots then put a quicker instance on the same channel.
// Stacking order, input focus and the installed handler carry over from slot to slot, so a slot
// that depends on one of them sets it up itself before it calls the plug-in.
class TestScopeletXvfb : public QObject {
    Q_OBJECT

private:
    PluginRegistry m_registry;
    // Members are destroyed in reverse order, so the host widget below goes before this display
    // does.
    std::unique_ptr<TestDisplay> m_display;
    std::unique_ptr<QWidget> m_host;
    xcb_window_t m_hostWindow = XCB_WINDOW_NONE;
    // Read back from the window, because Qt chooses the class itself; the tests use it as the
    // host's expected id.
    QString m_hostClass;
    xcb_window_t m_helper = XCB_WINDOW_NONE;
    // Shares the helper's origin and measures 40 x 30, so it lies over the helper's pixels (0, 0)
    // to (39, 29). A probe in that range tells the window's own contents from a copy of the
    // screen.
    xcb_window_t m_cover = XCB_WINDOW_NONE;
    xcb_window_t m_hidden = XCB_WINDOW_NONE;
    xcb_window_t m_frame = XCB_WINDOW_NONE;
    xcb_window_t m_framed = XCB_WINDOW_NONE;
    xcb_window_t m_edge = XCB_WINDOW_NONE;
    xcb_window_t m_far = XCB_WINDOW_NONE;
    // Numbers the plug-in keys, so that each quick instance asks for a registrar of its own:
    // QuickScopeletPlugin1, QuickScopeletPlugin2 and so on.
    int m_quickPlugins = 0;

    // Serves the channel with short pauses, so the captures take milliseconds.
    void useQuickPlugin(ScopeletPlugin::CaptureSource source)
    {
        auto registrar = m_registry.registrarForPlugin(
            QStringLiteral("QuickScopeletPlugin%1").arg(++m_quickPlugins));
        registrar->addMethodCallDelegate(
            std::make_shared<ScopeletPlugin>(ScopeletTimings{20, 20}, source),
            MethodChannel(kChannel));
    }

    // Gives a null image for anything but PNG bytes. Its size is 0 x 0, so the caller's size check
    // fails instead of a pixel being read from nothing.
    static QImage decodePng(const QVariant& value)
    {
        if (value.metaType().id() != QMetaType::QByteArray) {
            return {};
        }
        const QByteArray bytes = value.toByteArray();
        // The hex escape ends before the P, which is no hex digit, so this compares the byte 0x89
        // and the three letters.
        if (!bytes.startsWith("\x89PNG")) {
            return {};
        }
        return QImage::fromData(bytes, "PNG");
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_display = std::make_unique<TestDisplay>();
        QVERIFY(m_display->isOpen());
        xcb_window_t root = m_display->root();

        // This process's own window: the host that is brought back to the front.
        m_host = std::make_unique<QWidget>();
        // The title is what the listing must give as the host's display name.
        m_host->setWindowTitle(QStringLiteral("Orvanta"));
        // Covers x 700 to 999 and y 400 to 599, where none of the raw windows lies. Bringing the
        // host to the front therefore hides no pixel that a screen capture is checked for.
        m_host->setGeometry(700, 400, 300, 200);
        m_host->show();
        // The window has to be on the server before its id is used to read its class.
        QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
        m_hostWindow = xcb_window_t(m_host->winId());
        m_hostClass = QString::fromLatin1(m_display->wmClassOf(m_hostWindow));
        QVERIFY(!m_hostClass.isEmpty());

        // The class serves as the application's id and the title as its display name. The accented
        // letter shows whether the title survives as UTF-8.
        m_helper = m_display->createWindow(root, QRect(100, 100, 200, 100), helperPicture(),
                                           "orvanta-test-helper", "Fenêtre d'essai");
        m_display->map(m_helper);
        // Covers the helper's top-left corner.
        m_cover =
            m_display->createWindow(root, QRect(100, 100, 40, 30), solid(QSize(40, 30), Qt::green),
                                    "orvanta-test-cover", "Cover");
        m_display->map(m_cover);
        // Never mapped, like the helper windows Qt makes.
        m_hidden =
            m_display->createWindow(root, QRect(400, 100, 150, 90), solid(QSize(150, 90), Qt::gray),
                                    "orvanta-test-hidden", "Hidden");
        const xcb_window_t popup =
            m_display->createWindow(root, QRect(400, 300, 50, 50), solid(QSize(50, 50), Qt::gray),
                                    "orvanta-test-popup", "Popup", true);
        m_display->map(popup);
        const xcb_window_t dock = m_display->createWindow(root, QRect(0, 1040, 1920, 40),
                                                          solid(QSize(1920, 40), Qt::darkGray),
                                                          "orvanta-test-dock", "Dock");
        // Set before the window is mapped, so that it is never on screen without its type.
        m_display->setAtomProperty(dock, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK");
        m_display->map(dock);
        // A frame without WM_CLASS around a client, as a reparenting window manager makes.
        m_frame =
            m_display->createWindow(root, QRect(100, 400, 220, 140),
                                    solid(QSize(220, 140), Qt::black), QByteArray(), QByteArray());
        // The position is relative to the frame: (10, 30) inside a frame at (100, 400) is (110,
        // 430) on the screen. The sizes differ as well, 200 x 100 against 220 x 140, so a capture
        // of the frame would be noticed.
        m_framed = m_display->createWindow(m_frame, QRect(10, 30, 200, 100), helperPicture(),
                                           "orvanta-test-framed", "Framed");
        // A mapped child stays invisible until its parent is mapped, so client and frame appear
        // together with the next call.
        m_display->map(m_framed);
        m_display->map(m_frame);
        // Has a class but no title, so the listing must fall back to the class for the display
        // name.
        const xcb_window_t untitled =
            m_display->createWindow(root, QRect(1000, 100, 60, 60), solid(QSize(60, 60), Qt::cyan),
                                    "orvanta-test-untitled", QByteArray());
        m_display->map(untitled);
        // Two windows of one application; the one mapped last is in front.
        const xcb_window_t back = m_display->createWindow(root, QRect(1200, 100, 300, 300),
                                                          solid(QSize(300, 300), Qt::magenta),
                                                          "orvanta-test-pair", "Back");
        m_display->map(back);
        // Lies wholly inside the window behind it, so the two overlap and their order matters.
        const xcb_window_t front = m_display->createWindow(root, QRect(1250, 150, 80, 80),
                                                           solid(QSize(80, 80), Qt::darkCyan),
                                                           "orvanta-test-pair", "Front");
        m_display->map(front);
        // Half beyond the screen's right edge, and wholly beyond it.
        m_edge = m_display->createWindow(root, QRect(1840, 600, 200, 100), helperPicture(),
                                         "orvanta-test-edge", "Edge");
        m_display->map(m_edge);
        m_far = m_display->createWindow(root, QRect(2500, 10, 120, 80), helperPicture(),
                                        "orvanta-test-far", "Loin");
        m_display->map(m_far);
        // X keeps requests in order within one connection only. What this connection has queued
        // must reach the server before another client can be expected to see it.
        m_display->sync();

        ScopeletPlugin::registerWithRegistrar(
            m_registry.registrarForPlugin(QStringLiteral("ScopeletPlugin")).get());
    }

    void servesTheChannelOnceRegistered()
    {
        QVERIFY(m_registry.requestedKeys().contains(QStringLiteral("ScopeletPlugin")));
        QVERIFY(BinaryMessenger::instance().hasHandler(kChannel));

        // The instance under test here is the one from initTestCase(), with the default capture
        // source.
        const Outcome permission = call(QStringLiteral("hasScreenCapturePermission"));
        QCOMPARE(permission.kind, QStringLiteral("value"));
        // toBool() would also turn a number or a string into a bool, so the type is checked first.
        QCOMPARE(permission.value.metaType().id(), int(QMetaType::Bool));
        QCOMPARE(permission.value.toBool(), true);

        const Outcome settings = call(QStringLiteral("openScreenCaptureSettings"));
        QCOMPARE(settings.kind, QStringLiteral("value"));
        // The kind tells an answered null from an unknown method, so an invalid value here means
        // success without a result.
        QVERIFY(!settings.value.isValid());
    }

    void listsTheApplicationsOnScreen()
    {
        const Outcome outcome = call(QStringLiteral("listRunningApps"));
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        QCOMPARE(outcome.value.metaType().id(), int(QMetaType::QVariantList));
        const QVariantList apps = outcome.value.toList();

        QStringList ids;
        for (const QVariant& app : apps) {
            QCOMPARE(app.metaType().id(), int(QMetaType::QVariantMap));
            const QVariantMap entry = app.toMap();
            // QVariantMap keeps its keys sorted, so this order holds however the entry was filled,
            // and a third key would fail the comparison.
            QCOMPARE(entry.keys(),
                     (QStringList{QStringLiteral("displayName"), QStringLiteral("id")}));
            QCOMPARE(entry.value(QStringLiteral("displayName")).metaType().id(),
                     int(QMetaType::QString));
            QCOMPARE(entry.value(QStringLiteral("id")).metaType().id(), int(QMetaType::QString));
            ids.append(entry.value(QStringLiteral("id")).toString());
        }
        QCOMPARE(ids.count(QStringLiteral("orvanta-test-pair")), 1);
        // A set drops repeated ids, so equal sizes mean that no application is listed twice; one
        // repeat among eight ids would leave seven.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());

        // Looks for single entries instead of comparing the whole list, so neither the order nor
        // further windows on the display matter here.
        QVERIFY(apps.contains(
            appEntry(QStringLiteral("Fenêtre d'essai"), QStringLiteral("orvanta-test-helper"))));
        QVERIFY(apps.contains(
            appEntry(QStringLiteral("Framed"), QStringLiteral("orvanta-test-framed"))));
        QVERIFY(apps.contains(appEntry(QStringLiteral("orvanta-test-untitled"),
                                       QStringLiteral("orvanta-test-untitled"))));
        // The pair shares one entry, and its name must come from the window in front, not from
        // "Back".
        QVERIFY(
            apps.contains(appEntry(QStringLiteral("Front"), QStringLiteral("orvanta-test-pair"))));
        // The host is listed like any other application.
        QVERIFY(apps.contains(appEntry(QStringLiteral("Orvanta"), m_hostClass)));
        // Not on screen, a popup, a dock.
        QVERIFY(!ids.contains(QStringLiteral("orvanta-test-hidden")));
        QVERIFY(!ids.contains(QStringLiteral("orvanta-test-popup")));
        QVERIFY(!ids.contains(QStringLiteral("orvanta-test-dock")));
    }

    void capturesTheWindowsOwnPixels()
    {
        useQuickPlugin(ScopeletPlugin::CaptureSource::WindowContents);
        // Puts the helper under the cover and the host above both, whatever order the earlier
        // calls left. Without it the checks on the stack at the end could pass with nothing having
        // moved.
        m_display->raise(m_cover);
        m_display->raise(m_hostWindow);
        m_display->sync();

        const Outcome outcome =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-helper"));
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        const QImage image = decodePng(outcome.value);
        QCOMPARE(image.size(), QSize(200, 100));
        // The helper's picture, the corner that the cover was over included.
        QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 0));
        // Under the cover, which ends at (39, 29): a copy of the covered screen would give green
        // here. The next probe lies outside the cover.
        QCOMPARE(image.pixel(30, 20), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(60, 70), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(150, 50), qRgb(0, 0, 255));
        // The last pixel of the last row, to catch an image cut short or shifted.
        QCOMPARE(image.pixel(199, 99), qRgb(0, 0, 255));

        // The helper was brought forward, then the host came back in front of everything.
        QVERIFY(m_display->stackIndex(m_helper) > m_display->stackIndex(m_cover));
        QVERIFY(m_display->stackIndex(m_hostWindow) > m_display->stackIndex(m_helper));
        // Being in front is not enough: the keyboard focus must be back with the host too.
        QCOMPARE(m_display->inputFocus(), m_hostWindow);

        // A window inside a frame, and one wholly beyond the screen, give their own pixels.
        const QImage framed = decodePng(
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-framed")).value);
        // The size of the client, not the 220 x 140 of its frame. The frame is black, so the
        // yellow corner below also shows that the image starts at the client's origin.
        QCOMPARE(framed.size(), QSize(200, 100));
        QCOMPARE(framed.pixel(5, 5), qRgb(255, 255, 0));
        QCOMPARE(framed.pixel(150, 50), qRgb(0, 0, 255));
        const QImage far = decodePng(
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-far")).value);
        // No part of this window is on the screen, so these pixels can't have come from a screen
        // grab. It is smaller than the picture that fills it and shows the top-left 120 x 80 of
        // it.
        QCOMPARE(far.size(), QSize(120, 80));
        QCOMPARE(far.pixel(5, 5), qRgb(255, 255, 0));
    }

    void capturesTheScreenArea()
    {
        // From here on the pixels come from the screen at the window's position, so whatever lies
        // on top of the window shows in the image.
        useQuickPlugin(ScopeletPlugin::CaptureSource::Screen);
        m_display->raise(m_cover);
        m_display->raise(m_hostWindow);
        m_display->sync();

        // Raised first, so the cover no longer hides the corner.
        const Outcome outcome =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-helper"));
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        const QImage image = decodePng(outcome.value);
        QCOMPARE(image.size(), QSize(200, 100));
        QCOMPARE(image.pixel(5, 5), qRgb(255, 255, 0));
        QCOMPARE(image.pixel(30, 20), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(150, 50), qRgb(0, 0, 255));
        QVERIFY(m_display->stackIndex(m_hostWindow) > m_display->stackIndex(m_helper));

        // Cut at the screen's edge.
        const QImage edge = decodePng(
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-edge")).value);
        // The window starts at x = 1840 and the screen ends at 1920, so 80 of its 200 columns are
        // left. The blue half starts at column 100 and is cut away, which is why both probes
        // expect colours of the left half.
        QCOMPARE(edge.size(), QSize(80, 100));
        QCOMPARE(edge.pixel(5, 5), qRgb(255, 255, 0));
        QCOMPARE(edge.pixel(60, 50), qRgb(255, 0, 0));

        // Nothing of it on the screen: nothing to grab, and the host is back in front.
        m_display->raise(m_far);
        m_display->sync();
        const Outcome far =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-far"));
        QCOMPARE(far.kind, QStringLiteral("platform"));
        // The window was found, so this is not no_window: the grab itself failed.
        QCOMPARE(far.code, QStringLiteral("capture_fail"));
        // The owner is the window's class, and the rectangle is the window's full geometry in
        // screen coordinates, not the empty part left after cutting.
        QCOMPARE(far.message, std::optional<QString>(QStringLiteral(
                                  "Image capture failed (need Screen Recording?). "
                                  "Owner=orvanta-test-far Title=Loin Rect=(2500, 10, 120, 80)")));
        QVERIFY(!far.details.isValid());
        // The host must come back after a failed capture as well as after a good one.
        QVERIFY(m_display->stackIndex(m_hostWindow) > m_display->stackIndex(m_far));
    }

    void activatesTheHost()
    {
        // Puts the helper in front first and checks that below, since a host already on top would
        // prove nothing.
        m_display->raise(m_helper);
        m_display->sync();
        QVERIFY(m_display->stackIndex(m_helper) > m_display->stackIndex(m_hostWindow));

        const Outcome outcome = call(QStringLiteral("activateApp"));
        QCOMPARE(outcome.kind, QStringLiteral("value"));
        QVERIFY(!outcome.value.isValid());
        QVERIFY(m_display->stackIndex(m_hostWindow) > m_display->stackIndex(m_helper));
        // Raising and focusing are separate operations in X, so each has its own check.
        QCOMPARE(m_display->inputFocus(), m_hostWindow);
    }

    void answersErrors_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        // Tells an absent message from an empty one, which a plain QString column can't do. Where
        // it is false, the message column is ignored.
        QTest::addColumn<bool>("hasMessage");
        QTest::addColumn<QString>("message");

        const QString capture = QStringLiteral("captureWindowPng");
        const QString platform = QStringLiteral("platform");
        const QString badArgs = QStringLiteral("bad_args");
        QTest::newRow("no argument")
            << capture << QVariant() << platform << badArgs << false << QString();
        QTest::newRow("integer") << capture << QVariant(qint64(42)) << platform << badArgs << false
                                 << QString();
        QTest::newRow("double") << capture << QVariant(1.5) << platform << badArgs << false
                                << QString();
        QTest::newRow("bool") << capture << QVariant(true) << platform << badArgs << false
                              << QString();
        // The bytes, like the list and the map below, hold the id of a window that exists. A
        // plug-in that converted them to a string or unpacked them would find the helper and
        // capture it, and the row would fail.
        QTest::newRow("bytes") << capture << QVariant(QByteArray("orvanta-test-helper")) << platform
                               << badArgs << false << QString();
        QTest::newRow("list") << capture
                              << QVariant(QVariantList{QStringLiteral("orvanta-test-helper")})
                              << platform << badArgs << false << QString();
        QTest::newRow("map") << capture
                             << QVariant(QVariantMap{
                                    {QStringLiteral("id"), QStringLiteral("orvanta-test-helper")}})
                             << platform << badArgs << false << QString();

        const QString noWindow = QStringLiteral("no_window");
        const QString notFound = QStringLiteral("Window not found for app");
        QTest::newRow("not running") << capture << QVariant(QStringLiteral("com.example.none"))
                                     << platform << noWindow << true << notFound;
        // An existing title, to show that the lookup goes by id alone.
        QTest::newRow("display name is no id")
            << capture << QVariant(QStringLiteral("Fenêtre d'essai")) << platform << noWindow
            << true << notFound;
        QTest::newRow("other letter case")
            << capture << QVariant(QStringLiteral("Orvanta-Test-Helper")) << platform << noWindow
            << true << notFound;
        // Without a window manager an unmapped window is not a candidate.
        // followsTheWindowManager() shows the same window being captured once the client list
        // names it.
        QTest::newRow("only a hidden window")
            << capture << QVariant(QStringLiteral("orvanta-test-hidden")) << platform << noWindow
            << true << notFound;
        // A dock is mapped and has a class, yet it is left out of the lookup as it is out of the
        // listing.
        QTest::newRow("only a dock") << capture << QVariant(QStringLiteral("orvanta-test-dock"))
                                     << platform << noWindow << true << notFound;

        const QString missing = QStringLiteral("missing");
        // An unknown method is answered by kind alone, so the code is empty and there is no
        // message.
        QTest::newRow("method letter case") << QStringLiteral("ListRunningApps") << QVariant()
                                            << missing << QString() << false << QString();
        QTest::newRow("unknown method") << QStringLiteral("captureScreen") << QVariant() << missing
                                        << QString() << false << QString();
    }

    void answersErrors()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(bool, hasMessage);
        QFETCH(QString, message);

        useQuickPlugin(ScopeletPlugin::CaptureSource::WindowContents);
        // Nothing is brought forward by a call that fails before the grab.
        m_display->raise(m_helper);
        m_display->sync();
        // The index grows towards the front. The helper is on top now, so raising any other
        // window, the host included, would move it down by one and fail the last check.
        const int helperIndex = m_display->stackIndex(m_helper);

        const Outcome outcome = call(method, arguments);
        QCOMPARE(outcome.kind, kind);
        QCOMPARE(outcome.code, code);
        // The code and the details alone would not show a message sent where none is due, so
        // absence is compared too.
        QCOMPARE(outcome.message,
                 hasMessage ? std::optional<QString>(message) : std::optional<QString>());
        QVERIFY(!outcome.details.isValid());
        QCOMPARE(m_display->stackIndex(m_helper), helperIndex);
    }

    // With a window manager its client list is what counts, and windows are brought forward by
    // asking it (_NET_ACTIVE_WINDOW). The test stands in for it by publishing the list.
    void followsTheWindowManager()
    {
        useQuickPlugin(ScopeletPlugin::CaptureSource::WindowContents);
        // Needed before the first capture, so that the activation requests sent to the root window
        // are recorded from the start.
        m_display->watchRoot(true);
        // Bottom to top; the hidden window stands for a minimised one.
        m_display->setWindowList("_NET_CLIENT_LIST", {m_hostWindow, m_helper, m_hidden});
        // Read from the back this gives host, helper, hidden: the order, front window first, in
        // which the listing is expected.
        m_display->setWindowList("_NET_CLIENT_LIST_STACKING", {m_hidden, m_helper, m_hostWindow});
        m_display->sync();
        // The lists belong to the root window and would steer the calls of any later slot. The
        // guard removes them even when a check fails and leaves the slot early.
        const auto restore = qScopeGuard([this] {
            m_display->deleteRootProperty("_NET_CLIENT_LIST");
            m_display->deleteRootProperty("_NET_CLIENT_LIST_STACKING");
            m_display->watchRoot(false);
        });

        const QVariantList apps = call(QStringLiteral("listRunningApps")).value.toList();
        // Compares the whole list. The cover and the pair are on screen but not in the client
        // list, so they must be absent, while the unmapped window is present because the list
        // names it.
        QCOMPARE(apps, (QVariantList{appEntry(QStringLiteral("Orvanta"), m_hostClass),
                                     appEntry(QStringLiteral("Fenêtre d'essai"),
                                              QStringLiteral("orvanta-test-helper")),
                                     appEntry(QStringLiteral("Hidden"),
                                              QStringLiteral("orvanta-test-hidden"))}));

        // Nobody restacks on the request, so the cover stays over the helper's corner: its own
        // pixels still show there, while the screen shows the cover.
        m_display->raise(m_cover);
        m_display->sync();
        const Outcome helper =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-helper"));
        QCOMPARE(helper.kind, QStringLiteral("value"));
        QCOMPARE(decodePng(helper.value).pixel(5, 5), qRgb(255, 255, 0));
        // The order matters: the target is asked for first, and the host after the capture. Taking
        // the requests also empties the record, so each check sees those made since the last one.
        QCOMPARE(m_display->takeActivationRequests(),
                 (std::vector<xcb_window_t>{m_helper, m_hostWindow}));
        // Confirms that the plug-in asked for activation and did not restack by itself; otherwise
        // the yellow corner above would prove less.
        QVERIFY(m_display->stackIndex(m_cover) > m_display->stackIndex(m_helper));

        // Same window and same stacking, with the other source, so the two results can be set side
        // by side.
        useQuickPlugin(ScopeletPlugin::CaptureSource::Screen);
        const QImage screen = decodePng(
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-helper")).value);
        // Green is the cover, over the helper's corner. The next probe lies beyond its 40 x 30 and
        // still shows the helper's blue.
        QCOMPARE(screen.pixel(5, 5), qRgb(0, 255, 0));
        QCOMPARE(screen.pixel(150, 50), qRgb(0, 0, 255));
        // Drops the two requests of the capture above, which would otherwise be counted with the
        // next one.
        m_display->takeActivationRequests();

        // Off screen: asked to come back, and what the screen shows in its place is taken.
        const Outcome hidden =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-hidden"));
        QCOMPARE(hidden.kind, QStringLiteral("value"));
        // Checks the size but no pixel, since the image shows whatever the screen has at that
        // place.
        QCOMPARE(decodePng(hidden.value).size(), QSize(150, 90));
        QCOMPARE(m_display->takeActivationRequests(),
                 (std::vector<xcb_window_t>{m_hidden, m_hostWindow}));

        QCOMPARE(call(QStringLiteral("activateApp")).kind, QStringLiteral("value"));
        // A single request: nothing but the host is brought forward when no capture is involved.
        QCOMPARE(m_display->takeActivationRequests(), (std::vector<xcb_window_t>{m_hostWindow}));

        // The cover is mapped and visible, but the client list does not name it, so it can't be
        // found. The lookup fails before any window is asked to come forward, hence the empty
        // record.
        const Outcome absent =
            call(QStringLiteral("captureWindowPng"), QStringLiteral("orvanta-test-cover"));
        QCOMPARE(absent.code, QStringLiteral("no_window"));
        QVERIFY(m_display->takeActivationRequests().empty());
    }
};

// The host is a QWidget and needs a full QApplication. That connects to the display before the
// first slot runs, so the X server must already be up when the process starts.
QTEST_MAIN(TestScopeletXvfb)
#include "tst_scopelet_xvfb.moc"
