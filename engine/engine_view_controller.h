#pragma once

#include "engine/app_host.h"
#include "engine/engine_export.h"
#include "engine/plugin_registry.h"

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

namespace orvanta {

// The engine's view: loads App from the executable's own folder, starts it on the next turn of
// the event loop (after the plug-ins have been registered) and hosts its root view.
class ORVANTA_ENGINE_EXPORT EngineViewController : public QWidget,
                                                   public PluginRegistry,
                                                   public AppHost {
    Q_OBJECT
public:
    struct Settings {
        QString versionName;
        QString buildNumber;
        // Absolute path of App; empty means "libApp.so" beside the executable.
        QString appLibraryPath;
    };

    explicit EngineViewController(Settings settings, QWidget* parent = nullptr);
    ~EngineViewController() override;

    QString versionName() const override { return m_settings.versionName; }
    QString buildNumber() const override { return m_settings.buildNumber; }
    void setRootView(QWidget* rootView) override;
    void addPostFrameCallback(std::function<void()> callback) override;

    QWidget* rootView() const { return m_rootView; }
    QString loadError() const { return m_loadError; }

Q_SIGNALS:
    void firstFrameDrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startApp();
    void runPostFrameCallbacks();

    Settings m_settings;
    QLibrary m_library;
    QString m_loadError;
    QStackedLayout* m_layout = nullptr;
    QPointer<QWidget> m_rootView;
    bool m_firstFrameDrawn = false;
    std::vector<std::function<void()>> m_postFrameCallbacks;
};

} // namespace orvanta
