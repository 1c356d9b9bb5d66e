/*
 * Shows which control has the keyboard inside marked pages, with one ring widget that is moved
 * from control to control. showFocusRingIn marks an area with a property and starts the tracker,
 * which listens to the application's focusChanged. Each change runs follow, which hides the ring
 * or lays it over the newly focused control, and an event filter on that control keeps the ring at
 * its size.
 */
#include "platform/widgets/focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

namespace orvanta {

namespace {

const char kAreaProperty[] = "orvantaFocusRingArea";
constexpr qreal kStrokePx = 2.0;
constexpr qreal kCornerRadiusPx = 10.0;

// Drawn over the focused control, as a child of it: it moves, scrolls and hides with it and
// lets every click through.
class FocusRingFrame : public QWidget {
    Q_OBJECT
public:
    explicit FocusRingFrame(QWidget* target)
        : QWidget(target)
    {
        setObjectName(QStringLiteral("FocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
        setAttribute(Qt::WA_NoSystemBackground, true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving in by half a stroke keeps the outer edge inside
        // the widget.
        const qreal half = kStrokePx / 2;
        const QRectF outer = QRectF(rect()).adjusted(half, half, -half, -half);
        // On a wide control 16 px high, outer is 14 high and the radius becomes 7 instead of 10.
        const qreal radius = std::min(kCornerRadiusPx, std::min(outer.width(), outer.height()) / 2);
        painter.setPen(QPen(Qt::white, kStrokePx));
        painter.drawRoundedRect(outer, radius, radius);
        // A full stroke further in, the two lines touch: white covers 0 to 2 px from the edge, the
        // highlight 2 to 4.
        const QRectF inner = outer.adjusted(kStrokePx, kStrokePx, -kStrokePx, -kStrokePx);
        const qreal innerRadius = std::max<qreal>(0, radius - kStrokePx);
        painter.setPen(QPen(palette().color(QPalette::Highlight), kStrokePx));
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
};

// The casts match subclasses too, so a custom line edit or spin box goes without a ring as well.
bool drawsItsOwnFocus(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget);
}

// Whether widget lies inside a marked area (the area itself left out), not inside a dialog.
bool isInMarkedArea(const QWidget* widget)
{
    // The walk ends at the nearest dialog, marked area or window. Dialogs are tested before the
    // mark, so even a marked dialog gives false.
    for (const QWidget* holder = widget; holder; holder = holder->parentWidget()) {
        if (qobject_cast<const QDialog*>(holder)) {
            return false;
        }
        if (holder->property(kAreaProperty).toBool()) {
            return holder != widget;
        }
        // parentWidget() leads on from a window to its owner, so without this a popup opened from
        // a marked page would count as inside it.
        if (holder->isWindow()) {
            return false;
        }
    }
    return false;
}

class FocusRingTracker : public QObject {
public:
    explicit FocusRingTracker(QObject* parent)
        : QObject(parent)
    {
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { follow(now); });
    }

    QWidget* ringOver(const QWidget* widget) const
    {
        // A hidden ring keeps its last parent, so the parent alone does not prove that it is
        // shown.
        return m_ring && m_ring->isVisible() && m_ring->parentWidget() == widget ? m_ring.data()
                                                                                 : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_target && m_ring && event->type() == QEvent::Resize) {
            m_ring->setGeometry(m_target->rect());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void follow(QWidget* now)
    {
        // Unhooked before anything is decided, so that at most one control carries the filter.
        if (m_target) {
            m_target->removeEventFilter(this);
        }
        m_target = nullptr;
        // Qt sets WA_KeyboardFocusChange on a window when the keyboard moves the focus in it, so a
        // window used by mouse alone shows no ring.
        const bool ringed = now && isInMarkedArea(now) && !drawsItsOwnFocus(now) &&
                            now->window()->testAttribute(Qt::WA_KeyboardFocusChange);
        if (!ringed) {
            if (m_ring) {
                m_ring->hide();
            }
            return;
        }
        m_target = now;
        if (!m_ring) {
            // Also reached when a deleted control has taken the earlier ring with it.
            m_ring = new FocusRingFrame(now);
        } else if (m_ring->parentWidget() != now) {
            // Reparenting hides a widget; the show() below brings the ring back.
            m_ring->setParent(now);
        }
        now->installEventFilter(this);
        m_ring->setGeometry(now->rect());
        m_ring->raise();
        m_ring->show();
    }

    QPointer<QWidget> m_target;
    // Goes with the control it was drawn over when that control is deleted.
    QPointer<FocusRingFrame> m_ring;
};

// Creates the tracker on first use as a child of the application. Without an application and an
// existing tracker it gives null, which callers must check.
FocusRingTracker* tracker()
{
    static QPointer<FocusRingTracker> instance;
    if (!instance && qApp) {
        instance = new FocusRingTracker(qApp);
    }
    return instance;
}

} // namespace

void showFocusRingIn(QWidget* area)
{
    if (area && tracker()) {
        area->setProperty(kAreaProperty, true);
    }
}

QWidget* focusRingOver(const QWidget* widget)
{
    FocusRingTracker* ringTracker = tracker();
    return ringTracker && widget ? ringTracker->ringOver(widget) : nullptr;
}

} // namespace orvanta

#include "focus_ring.moc"
