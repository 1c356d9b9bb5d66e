#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace orvanta {

// A single-shot timer that counts only the time during which this thread's event loop ran: a
// pause of the loop (a busy start-up on a slow or loaded machine) counts for at most one tick.
// A peer's time-out measured with it is not blamed for this process's own stalls.
class ResponsiveTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    explicit ResponsiveTimer(QObject* parent = nullptr);

    // (Re)starts the count from zero.
    void start(int limitMs);
    void stop();
    bool isActive() const { return m_ticker.isActive(); }

Q_SIGNALS:
    void timeout();

private:
    void tick();

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_countedMs = 0;
    int m_limitMs = 0;
    int m_tickMs = kTickMs;
};

} // namespace orvanta
