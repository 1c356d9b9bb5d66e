#pragma once

#include <QWidget>

#include <memory>

namespace orvanta {

class AppScope;
class ApiServerWebSocketEventHandler;

// Hands every event of the WebSocket channel to the event handler while the root view lives;
// draws nothing. Events are not serialised: one that waits (a dialog) does not hold the next.
class ApiServerWebSocketEventManager : public QWidget {
    Q_OBJECT
public:
    explicit ApiServerWebSocketEventManager(QWidget* parent, AppScope* scope = nullptr);

    QSize sizeHint() const override { return QSize(0, 0); }

private:
    AppScope* m_scope = nullptr;
    std::shared_ptr<ApiServerWebSocketEventHandler> m_handler;
};

} // namespace orvanta
