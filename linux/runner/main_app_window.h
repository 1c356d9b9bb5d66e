#pragma once

#include <QMainWindow>

namespace orvanta {

class EngineViewController;

// The main window: hosts the engine's view and registers every plug-in before it is shown.
class MainAppWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainAppWindow(QWidget* parent = nullptr);

    // The window's load: view controller, frame, content, plug-ins, in this order.
    void awakeFromNib();

    EngineViewController* viewController() const { return m_viewController; }

private:
    EngineViewController* m_viewController = nullptr;
};

} // namespace orvanta
