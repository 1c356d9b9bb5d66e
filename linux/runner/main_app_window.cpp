/*
 * Fills the main window with the engine's view, then registers the plug-ins against that view.
 */
#include "linux/runner/main_app_window.h"

#include "engine/engine_view_controller.h"
#include "linux/runner/generated_plugin_registrant.h"

namespace orvanta {

MainAppWindow::MainAppWindow(QWidget* parent)
    : QMainWindow(parent)
{}

void MainAppWindow::awakeFromNib()
{
    EngineViewController::Settings settings;
    settings.versionName = QStringLiteral(ORVANTA_VERSION_NAME);
    settings.buildNumber = QStringLiteral(ORVANTA_BUILD_NUMBER);
    m_viewController = new EngineViewController(settings, this);
    // Saved before the view goes in and restored after, so installing it leaves the window's frame
    // unchanged.
    const QRect frame = geometry();
    setCentralWidget(m_viewController);
    setGeometry(frame);
    RegisterGeneratedPlugins(m_viewController, this);
}

} // namespace orvanta
