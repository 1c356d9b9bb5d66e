// Starts the real Orvanta executable on the test's own X server and looks at its window.
#include "testing/mapped_libraries.h"
#include "testing/test_paths.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {
struct XWindow {
    xcb_window_t id = 0;
    QRect geometry;
    QSize minimumSize;
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                    xcb_atom_t type)
{
    auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &free);
    if (!reply) {
        return {};
    }
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

// The viewable top-level windows titled "Orvanta".
QList<XWindow> findOrvantaWindows(xcb_connection_t* connection, xcb_window_t root)
{
    QList<XWindow> found;
    auto treeCookie = xcb_query_tree(connection, root);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, treeCookie, nullptr), &free);
    if (!tree) {
        return found;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t window = children[i];
        auto attributesCookie = xcb_get_window_attributes(connection, window);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(connection, attributesCookie, nullptr), &free);
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        if (property(connection, window, netWmName, utf8) != "Orvanta") {
            continue;
        }
        XWindow entry;
        entry.id = window;
        auto geometryCookie = xcb_get_geometry(connection, window);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection, geometryCookie, nullptr), &free);
        if (geometry) {
            entry.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
        }
        const QByteArray hints =
            property(connection, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
        if (hints.size() >= 7 * 4) {
            const auto* words = reinterpret_cast<const uint32_t*>(hints.constData());
            if (words[0] & (1u << 4)) { // PMinSize
                entry.minimumSize = QSize(int(words[5]), int(words[6]));
            }
        }
        found.append(entry);
    }
    return found;
}
// Sends the window manager's ping to the window and waits for the application's answer. Qt
// answers from its event loop, so whatever the application did before that turn (another
// window shown, say) is done by then.
bool answersPing(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                 int timeoutMs)
{
    // Qt sends the answer to the root window for the clients that watch its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    constexpr uint32_t kPingTime = 4242;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = kPingTime;
    event.data.data32[2] = window;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    bool answered = false;
    return QTest::qWaitFor(
        [&]() {
            while (xcb_generic_event_t* received = xcb_poll_for_event(connection)) {
                std::unique_ptr<xcb_generic_event_t, decltype(&free)> owned(received, &free);
                if ((received->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                    continue;
                }
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(received);
                if (message->type == protocols && message->data.data32[0] == ping &&
                    message->data.data32[1] == kPingTime) {
                    answered = true;
                }
            }
            return answered;
        },
        timeoutMs);
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Starts Orvanta and waits for its window: the viewable windows titled "Orvanta" then, none when
// it does not come.
QList<XWindow> startAndWaitForWindow(QProcess* orvanta, xcb_connection_t* connection,
                                     xcb_window_t root)
{
    orvanta->setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer sinceStart;
    sinceStart.start();
    orvanta->start(orvanta::testing::binDir() + QStringLiteral("/Orvanta"), {});
    QList<XWindow> windows;
    if (!orvanta->waitForStarted()) {
        return windows;
    }
    const bool shown = QTest::qWaitFor(
        [&]() {
            windows = findOrvantaWindows(connection, root);
            return !windows.isEmpty();
        },
        60000);
    if (shown) {
        qInfo("window shown %lld ms after the process started", sinceStart.elapsed());
    }
    return windows;
}
} // namespace

class TestOrvantaWindow : public QObject {
    Q_OBJECT

private:
    // The X server resets when its last client leaves, and refuses connections while it does:
    // this one stays from the first test to the last.
    Connection m_keepServer{nullptr, &xcb_disconnect};

private Q_SLOTS:
    void initTestCase()
    {
        m_keepServer.reset(xcb_connect(nullptr, nullptr));
        QVERIFY(!xcb_connection_has_error(m_keepServer.get()));
    }

    void opensOneCentredWindowAndEndsWhenItCloses()
    {
        const Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
        QVERIFY(!xcb_connection_has_error(connection.get()));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        QProcess orvanta;
        QList<XWindow> windows = startAndWaitForWindow(&orvanta, connection.get(), screen->root);
        QVERIFY(!windows.isEmpty());
        // One window, still once the application has been through its event loop again.
        QVERIFY(answersPing(connection.get(), screen->root, windows.first().id, 60000));
        windows = findOrvantaWindows(connection.get(), screen->root);
        QCOMPARE(windows.size(), 1);
        const XWindow window = windows.first();
        QCOMPARE(window.geometry.size(), QSize(1280, 720));
        const QPoint screenCentre(screen->width_in_pixels / 2, screen->height_in_pixels / 2);
        QVERIFY(qAbs(window.geometry.center().x() - screenCentre.x()) <= 1);
        QVERIFY(qAbs(window.geometry.center().y() - screenCentre.y()) <= 1);
        QCOMPARE(window.minimumSize, QSize(640, 360));

        // Close it the way a window manager does.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window.id;
        event.type = atom(connection.get(), "WM_PROTOCOLS");
        event.data.data32[0] = atom(connection.get(), "WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection.get(), 0, window.id, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection.get());

        QVERIFY(orvanta.waitForFinished(10000));
        QCOMPARE(orvanta.exitStatus(), QProcess::NormalExit);
        QCOMPARE(orvanta.exitCode(), 0);
    }

    // The text recognition engine, with the image, archive and transfer libraries it brings, is
    // loaded when a name is first read: none of it is mapped when the window comes, while the
    // plug-in that serves the channel is. Nor are Qt's image format plug-ins, which the first
    // window's one picture (the icon, a PNG that Qt reads itself) does not need.
    void showsItsWindowBeforeTheTextEngineIsLoaded()
    {
        const Connection connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
        QVERIFY(!xcb_connection_has_error(connection.get()));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        QProcess orvanta;
        QVERIFY(!startAndWaitForWindow(&orvanta, connection.get(), screen->root).isEmpty());
        const QSet<QString> mapped = orvanta::testing::mappedLibraries(orvanta.processId());
        orvanta.kill();
        QVERIFY(orvanta.waitForFinished(10000));
        const QStringList names(mapped.cbegin(), mapped.cend());
        QVERIFY2(mapped.contains(QStringLiteral("libglyphwell.so")),
                 qPrintable(names.join(QLatin1Char(' '))));
        for (const char* engine :
             {"libglyphwell_recognition.", "libtesseract.", "liblept.", "libarchive.", "libcurl.",
              "libqgif.", "libqtiff.", "libqwebp."}) {
            QVERIFY2(std::none_of(names.cbegin(), names.cend(),
                                  [engine](const QString& name) {
                                      return name.startsWith(QLatin1String(engine));
                                  }),
                     engine);
        }
    }
};

QTEST_GUILESS_MAIN(TestOrvantaWindow)
#include "tst_orvanta_window_xvfb.moc"
