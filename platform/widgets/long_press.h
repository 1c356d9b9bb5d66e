#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

namespace orvanta {

// Recognises a long press of the left button (or of a finger, which Qt turns into the left
// button) on a widget: held for `holdMs` without moving further than the drag distance. It then
// emits longPressed with the global position of the press, and the release that ends that press
// never reaches the widget, so a long press is never also a click. Presses, moves and short
// releases pass through untouched, so the widget's own click and drag handling stay as they are.
class LongPress : public QObject {
    Q_OBJECT
public:
    static constexpr int kHoldMs = 500;

    // Watches `widget`; lives as its child.
    explicit LongPress(QWidget* widget, int holdMs = kHoldMs);

    bool isArmed() const { return m_timer.isActive(); }

Q_SIGNALS:
    void longPressed(const QPoint& globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget = nullptr;
    QTimer m_timer;
    QPoint m_pressGlobalPos;
    bool m_swallowRelease = false;
};

} // namespace orvanta
