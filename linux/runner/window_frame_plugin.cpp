/*
 * Answers method calls that retitle, resize, centre or show one window. The delegate handed to the
 * registrar holds that window through a QPointer, so a call first checks that it still exists,
 * then validates its arguments before touching it. Each path through the handler answers the
 * result exactly once.
 */
#include "linux/runner/window_frame_plugin.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

#include <QGuiApplication>
#include <QScreen>

namespace orvanta {

namespace {
// Arguments that are not a map read as an empty one, and an absent key is neither LongLong nor
// Double, so both are refused. Fractions round to the nearest pixel: 800.5 gives 801. A negative
// size is refused only after `size` has been written, so use it only when this returns true.
bool readSize(const QVariant& arguments, QSize* size)
{
    const QVariantMap map = arguments.toMap();
    const QVariant width = map.value(QStringLiteral("width"));
    const QVariant height = map.value(QStringLiteral("height"));
    const auto isNumber = [](const QVariant& v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (!isNumber(width) || !isNumber(height)) {
        return false;
    }
    *size = QSize(qRound(width.toDouble()), qRound(height.toDouble()));
    return size->width() >= 0 && size->height() >= 0;
}
} // namespace

WindowFramePlugin::WindowFramePlugin(QWidget* window)
    : m_window(window)
{}

void WindowFramePlugin::registerWithRegistrar(PluginRegistrar* registrar, QWidget* window)
{
    MethodChannel channel(QString::fromLatin1(kChannel), registrar->messenger());
    registrar->addMethodCallDelegate(std::make_shared<WindowFramePlugin>(window), channel);
}

void WindowFramePlugin::handleMethodCall(const MethodCall& call, const MethodResult& result)
{
    if (!m_window) {
        result.error(QStringLiteral("no_window"), QStringLiteral("The main window is gone"));
        return;
    }
    if (call.method == QLatin1String("setTitle")) {
        if (call.arguments.typeId() != QMetaType::QString) {
            result.error(QStringLiteral("bad_args"), QStringLiteral("Expected a title"));
            return;
        }
        m_window->setWindowTitle(call.arguments.toString());
        result.success();
    } else if (call.method == QLatin1String("setMinimumSize")) {
        QSize size;
        if (!readSize(call.arguments, &size)) {
            result.error(QStringLiteral("bad_args"), QStringLiteral("Expected width and height"));
            return;
        }
        m_window->setMinimumSize(size);
        result.success();
    } else if (call.method == QLatin1String("setSize")) {
        QSize size;
        if (!readSize(call.arguments, &size)) {
            result.error(QStringLiteral("bad_args"), QStringLiteral("Expected width and height"));
            return;
        }
        m_window->resize(size);
        result.success();
    } else if (call.method == QLatin1String("center")) {
        QScreen* screen =
            m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        // With no screen at all the window stays where it is and the call still succeeds.
        if (screen) {
            // The frame includes the window's decorations and move() places the frame too, so the
            // whole window is centred: 800x600 in a 1920x1040 area at the origin lands at (560,
            // 220).
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
        result.success();
    } else if (call.method == QLatin1String("show")) {
        m_window->show();
        // show() alone does not lift a window that is already visible.
        m_window->raise();
        m_window->activateWindow();
        result.success();
    } else {
        result.notImplemented();
    }
}

} // namespace orvanta
