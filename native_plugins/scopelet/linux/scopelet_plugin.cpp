/*
 * Lists the applications that have windows on an X11 display, captures one application's window as
 * PNG and brings the host's own windows forward. Calls arrive in one handler; a capture runs on a
 * worker of Qt's shared pool and its outcome is answered on the main thread, while the other calls
 * are answered before the handler returns. Listing, capture and activation each open their own X11
 * connection, so the worker and the main thread share none.
 */
#include "native_plugins/scopelet/linux/scopelet_plugin.h"

#include "engine/plugin_registry.h"
#include "native_plugins/scopelet/linux/x11_connection.h"
#include "native_plugins/scopelet/linux/x11_window_activation.h"
#include "native_plugins/scopelet/linux/x11_window_capture.h"
#include "native_plugins/scopelet/linux/x11_window_list.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QSet>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <memory>
#include <thread>

namespace orvanta {

namespace {
// Gives an empty array when the buffer or the encoder fails; captureWindow reports that as a
// failed capture.
QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

// Left, top, width and height, not the right and bottom edges: "(10, 20, 800, 600)" ends at x 809.
QString describeRect(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}
} // namespace

ScopeletPlugin::ScopeletPlugin()
    : ScopeletPlugin(ScopeletTimings{})
{}

ScopeletPlugin::ScopeletPlugin(ScopeletTimings timings, CaptureSource source)
    : m_timings(timings)
    , m_source(source)
{}

void ScopeletPlugin::registerWithRegistrar(PluginRegistrar* registrar)
{
    BinaryMessenger* messenger = registrar->messenger();
    auto plugin = std::make_shared<ScopeletPlugin>();
    // Filled before the registration below, which dereferences it.
    plugin->m_channel.emplace(QString::fromLatin1(kChannel), messenger);
    registrar->addMethodCallDelegate(plugin, *plugin->m_channel);
}

void ScopeletPlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    const QString& method = call.method;
    if (method == QLatin1String("hasScreenCapturePermission")) {
        result.success(hasScreenCapturePermission());
    } else if (method == QLatin1String("openScreenCaptureSettings")) {
        openScreenCaptureSettings();
        result.success();
    } else if (method == QLatin1String("listRunningApps")) {
        result.success(listRunningApps());
    } else if (method == QLatin1String("captureWindowPng")) {
        if (call.arguments.metaType().id() != QMetaType::QString) {
            result.errorWithoutMessage(QStringLiteral("bad_args"));
            return;
        }
        captureWindowPng(call.arguments.toString(), result);
    } else if (method == QLatin1String("activateApp")) {
        activateApp();
        result.success();
    } else {
        result.notImplemented();
    }
}

bool ScopeletPlugin::hasScreenCapturePermission() const
{
    // Any client of an X server may read the screen; without one there is nothing to read.
    return X11Connection::displayAvailable();
}

void ScopeletPlugin::openScreenCaptureSettings()
{
    // X11 has no screen-capture permission and so no settings page for it.
}

QVariantList ScopeletPlugin::listRunningApps()
{
    X11Connection x11;
    const X11WindowList windows = X11WindowList::read(x11);
    QVariantList apps;
    QSet<QString> seen;
    for (const X11WindowRecord& record : windows.windows()) {
        if (seen.contains(record.className)) {
            continue;
        }
        // Marked before the main window is looked up, so several windows of one class cost one
        // lookup and give at most one entry, even when that lookup finds nothing.
        seen.insert(record.className);
        // Only applications with a window of their own: docks, desktops and panels are left out.
        const std::optional<X11WindowRecord> main = windows.findWindow(record.className);
        if (!main) {
            continue;
        }
        // An untitled window is shown by its class name. The id is the class name too, and
        // captureWindowPng matches its argument against it.
        const QString displayName = main->title.isEmpty() ? main->className : main->title;
        apps.append(QVariantMap{{QStringLiteral("displayName"), displayName},
                                {QStringLiteral("id"), main->className}});
    }
    return apps;
}

void ScopeletPlugin::captureWindowPng(const QString& bundleId, const MethodResult& result)
{
    // The capture waits for the target to come to the front: never on the thread that draws
    // the windows. It has its own connection to the X server, so a worker can run it.
    QtConcurrent::run([this, bundleId]() {
        return captureWindow(bundleId);
    }).then(QCoreApplication::instance(), [result](const CaptureOutcome& outcome) {
        // An empty code is what marks success; captureWindow sets one on every failing path.
        if (outcome.errorCode.isEmpty()) {
            result.success(outcome.png);
        } else {
            result.error(outcome.errorCode, outcome.errorMessage);
        }
    });
}

// Blocks its thread during the activation pause. The outcome holds either a PNG and no error code,
// or an error code and no PNG.
ScopeletPlugin::CaptureOutcome ScopeletPlugin::captureWindow(const QString& bundleId) const
{
    X11Connection x11;
    if (!x11.isOpen()) {
        return {{},
                QStringLiteral("no_permission"),
                QStringLiteral("Screen recording permission not granted")};
    }

    // Bring the target forward and give its window time to come to the front.
    const X11WindowList before = X11WindowList::read(x11);
    // An id that matches nothing is not an error yet: the pause is skipped and the second read
    // below decides.
    if (const std::optional<X11WindowRecord> target = before.findWindow(bundleId)) {
        X11WindowActivation::activate(x11, before.managed(), *target);
        // Done before the sleep, so that the pause is not spent with the requests still waiting on
        // the client's side.
        x11.sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(m_timings.activationPauseMs));
    }

    // Read afresh, because activation may have moved or restacked windows and `before` still holds
    // the old bounds.
    const X11WindowList windows = X11WindowList::read(x11);
    const std::optional<X11WindowRecord> window = windows.findWindow(bundleId);
    if (!window) {
        return {{}, QStringLiteral("no_window"), QStringLiteral("Window not found for app")};
    }
    if (!window->bounds) {
        return {{}, QStringLiteral("no_bounds"), QStringLiteral("No bounds for window")};
    }
    const QRect rect = *window->bounds;

    QImage image;
    if (m_source == CaptureSource::WindowContents) {
        image = X11WindowCapture::grabWindowContents(x11, *window, m_timings.redirectSettleMs);
    }
    // Reached with a null image both when another source was chosen and when grabbing the contents
    // gave nothing. This way reads the screen at the window's bounds, so it depends on the target
    // having come to the front.
    if (image.isNull()) {
        image = X11WindowCapture::grabScreenArea(x11, rect);
    }
    const QByteArray png = image.isNull() ? QByteArray() : encodePng(image);

    // Must follow the grab, or the host's windows could cover the captured area. It precedes the
    // check for an empty PNG, so the host returns whether or not the grab worked.
    bringHostToFront(x11, X11WindowList::read(x11));
    if (png.isEmpty()) {
        const QString owner = window->className.isEmpty() ? QStringLiteral("?") : window->className;
        const QString title =
            window->title.isEmpty() ? QStringLiteral("(no title)") : window->title;
        return {{},
                QStringLiteral("capture_fail"),
                QStringLiteral("Image capture failed (need Screen Recording?). Owner=") + owner +
                    QStringLiteral(" Title=") + title + QStringLiteral(" Rect=") +
                    describeRect(rect)};
    }
    return {png, {}, {}};
}

// Without a display this does nothing, and the handler still answers success.
void ScopeletPlugin::activateApp()
{
    X11Connection x11;
    if (!x11.isOpen()) {
        return;
    }
    bringHostToFront(x11, X11WindowList::read(x11));
}

// Borrows the caller's connection and window list, so a capture can end with it without opening a
// second connection.
void ScopeletPlugin::bringHostToFront(X11Connection& x11, const X11WindowList& windows)
{
    X11WindowActivation::activateAll(x11, windows.managed(), windows.ownWindows());
    x11.sync();
}

} // namespace orvanta
