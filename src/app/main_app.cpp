/*
 * Assembles the root widget. The constructor applies the theme, installs pages, creates the
 * background components, pushes the first page and adds the toast host last. The navigator and the
 * overlays all fill the widget, and layoutLayers restores their geometry and stacking after a
 * resize. A process-wide slot hands the navigator to code that has no MainApp at hand.
 */
#include "src/app/main_app.h"

#include "platform/navigation/navigator.h"
#include "platform/widgets/toast_host.h"
#include "src/app/page_factories.h"
#include "src/app/root_page_factory.h"
#include "src/app/theme/app_theme_data.h"

#include <QApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QTimer>

namespace orvanta {

namespace {
QPointer<Navigator>& navigatorSlot()
{
    static QPointer<Navigator> navigator;
    return navigator;
}

constexpr BackgroundComponent kComponentOrder[] = {
    BackgroundComponent::ApiServerSyncManager,
    BackgroundComponent::ApiServerWebSocketSyncManager,
    BackgroundComponent::ApiServerWebSocketEventManager,
    BackgroundComponent::UserStatsSyncManager,
    BackgroundComponent::AccessGateSyncManager,
    BackgroundComponent::AccessGateOverlay,
    BackgroundComponent::GatewayMediaSyncManager,
    BackgroundComponent::AccessPointSyncManager,
};
} // namespace

Navigator* navigatorKeyState()
{
    return navigatorSlot().data();
}

MainApp::MainApp(QWidget* parent)
    : QWidget(parent)
    , m_navigator(new Navigator(this))
{
    setObjectName(QStringLiteral("MainApp"));
    setWindowTitle(QStringLiteral("Orvanta"));
    AppThemeData::apply(qApp);
    setAutoFillBackground(true);
    installLegacyImportPage();
    installMassImportPage();
    installTestPage();

    for (BackgroundComponent component : kComponentOrder) {
        QWidget* widget = createBackgroundComponent(component, this);
        if (!widget) {
            continue;
        }
        m_components.append(widget);
        if (component == BackgroundComponent::AccessGateOverlay) {
            addOverlayLayer(widget);
        } else {
            // Stays a child but is hidden at zero size, so it neither covers the pages nor takes
            // mouse input.
            widget->setFixedSize(0, 0);
            widget->hide();
        }
    }

    (void)m_navigator->push(createFirstPage(m_navigator));

    // The key gets its state once the first frame has been drawn.
    QPointer<Navigator> navigator = m_navigator;
    // With this as context, Qt drops the call if the root view is destroyed before the event loop
    // runs it.
    QTimer::singleShot(0, this, [navigator]() { navigatorSlot() = navigator; });
    addOverlayLayer(new ToastHost(this));
}

MainApp::~MainApp()
{
    // Clears the slot only while it holds this view's navigator, so a root view published later
    // keeps its own.
    if (navigatorSlot() == m_navigator) {
        navigatorSlot() = nullptr;
    }
}

QList<QWidget*> MainApp::backgroundComponents() const
{
    QList<QWidget*> result;
    for (const auto& component : m_components) {
        // A component destroyed meanwhile gives a null entry, so callers must check each pointer.
        result.append(component.data());
    }
    return result;
}

void MainApp::addOverlayLayer(QWidget* layer)
{
    layer->setParent(this);
    m_overlays.append(layer);
    layoutLayers();
    // Needed because Qt hides a widget when its parent changes.
    layer->show();
}

void MainApp::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutLayers();
}

void MainApp::layoutLayers()
{
    m_navigator->setGeometry(rect());
    // Raising in list order leaves the layer added last on top: the gate overlay comes first, the
    // toast host second, so toasts show over the gate.
    for (const auto& overlay : m_overlays) {
        if (overlay) {
            overlay->setGeometry(rect());
            overlay->raise();
        }
    }
}

} // namespace orvanta
