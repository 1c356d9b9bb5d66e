#pragma once

#include <QPointer>
#include <QWidget>

namespace orvanta {

class Navigator;

// The background components above the navigator, in their fixed order.
enum class BackgroundComponent {
    ApiServerSyncManager,
    ApiServerWebSocketSyncManager,
    ApiServerWebSocketEventManager,
    UserStatsSyncManager,
    AccessGateSyncManager,
    AccessGateOverlay,
    GatewayMediaSyncManager,
    AccessPointSyncManager,
};

// Builds one background component as a child of parent, or answers nullptr while its feature is
// not part of the application. One function per component lives beside its feature.
QWidget* createBackgroundComponent(BackgroundComponent component, QWidget* parent);

// The root view: the one navigator with the login page first, the background components above
// it for the whole life of the process, and the toast host over everything.
class MainApp : public QWidget {
    Q_OBJECT
public:
    explicit MainApp(QWidget* parent = nullptr);
    ~MainApp() override;

    Navigator* navigator() const { return m_navigator; }
    QList<QWidget*> backgroundComponents() const;
    // Layers drawn above the pages (the access gate overlay and the toast host).
    void addOverlayLayer(QWidget* layer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutLayers();

    Navigator* m_navigator = nullptr;
    QList<QPointer<QWidget>> m_components;
    QList<QPointer<QWidget>> m_overlays;
};

// The navigator of the root view; null before the root view has drawn its first frame.
Navigator* navigatorKeyState();

} // namespace orvanta
