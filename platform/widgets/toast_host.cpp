/*
 * Stacks toasts and at most one current snack bar upward from the bottom edge of an overlay that
 * covers its parent. showToast and showSnackBar create a child, lay it out, then show and start
 * it; when a child is destroyed, forget asks for a new layout in a later event loop turn. Children
 * are held through QPointer, so code that walks them must expect null entries. An event filter on
 * the parent and its child widgets keeps the overlay at the parent's size and on top. Each layout
 * ends by rebuilding the mask that decides where the overlay takes the mouse.
 */
#include "platform/widgets/toast_host.h"

#include "platform/widgets/toast_snack_bar.h"

#include <QChildEvent>
#include <QEvent>
#include <QRegion>
#include <QTimer>

namespace orvanta {

namespace {
// One slot for the whole program, filled by the constructor. Being a QPointer, it reads as null
// once its host is destroyed.
QPointer<ToastHost>& currentHost()
{
    static QPointer<ToastHost> host;
    return host;
}
} // namespace

ToastHost::ToastHost(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ToastHost"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    currentHost() = this;
    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
        // ChildAdded reports only children added from now on, so those already present are watched
        // here. The list includes this host too, which watchSibling skips.
        for (QObject* child : parent->children()) {
            watchSibling(child);
        }
    }
    updateInputRegion();
    raise();
}

ToastHost::~ToastHost()
{
    // The children outlive this part of the object: they must not call back into it.
    for (const auto& toast : std::as_const(m_toasts)) {
        if (toast) {
            disconnect(toast, nullptr, this, nullptr);
        }
    }
    if (m_snackBar) {
        disconnect(m_snackBar, nullptr, this, nullptr);
    }
    // A newer host may have taken the slot since; it must stay registered.
    if (currentHost() == this) {
        currentHost() = nullptr;
    }
}

ToastHost* ToastHost::instance()
{
    return currentHost().data();
}

ToastHost* ToastHost::forWidget(QWidget* context)
{
    if (context) {
        QWidget* window = context->window();
        // A host can itself be the window, and findChild searches only below the window, so this
        // case is tested first.
        if (auto* own = qobject_cast<ToastHost*>(window)) {
            return own;
        }
        if (auto* host = window->findChild<ToastHost*>()) {
            return host;
        }
    }
    return instance();
}

ToastWidget* ToastHost::showToast(ToastOptions options)
{
    auto* toast = new ToastWidget(std::move(options), this);
    // Entries emptied by deletion go first, so they do not count toward kMaxToasts. A toast still
    // fading out is not null yet and does count.
    m_toasts.removeIf([](const QPointer<ToastWidget>& shown) { return shown.isNull(); });
    m_toasts.append(toast);
    connect(toast, &QObject::destroyed, this, &ToastHost::forget);
    // With five toasts held, a sixth makes the size 6, so the first is taken out and the loop
    // ends. It is disconnected because the layout below already accounts for its leaving.
    while (m_toasts.size() > kMaxToasts) {
        const QPointer<ToastWidget> oldest = m_toasts.takeFirst();
        if (oldest) {
            disconnect(oldest, &QObject::destroyed, this, &ToastHost::forget);
            oldest->closeAtOnce();
        }
    }
    // Placed before it is shown, so the toast first appears at its final position.
    relayout();
    toast->show();
    toast->start();
    raise();
    Q_EMIT toastShown(toast);
    return toast;
}

ToastSnackBar* ToastHost::showSnackBar(const QString& text, int durationMs,
                                       const QColor& background)
{
    if (m_snackBar) {
        m_snackBar->close();
    }
    auto* bar = new ToastSnackBar(text, durationMs, background, this);
    m_snackBar = bar;
    connect(bar, &QObject::destroyed, this, &ToastHost::forget);
    relayout();
    bar->show();
    bar->start();
    raise();
    return bar;
}

void ToastHost::dismissAll()
{
    // Iterates over a copy: closeAtOnce emits dismissed, and a slot that shows another toast would
    // change m_toasts during the loop.
    const QList<QPointer<ToastWidget>> shown = m_toasts;
    for (const QPointer<ToastWidget>& toast : shown) {
        if (toast) {
            toast->closeAtOnce();
        }
    }
    if (m_snackBar) {
        m_snackBar->close();
    }
    relayout();
}

QList<ToastWidget*> ToastHost::toasts() const
{
    QList<ToastWidget*> shown;
    for (const auto& toast : m_toasts) {
        if (toast && !toast->isClosing()) {
            shown.append(toast.data());
        }
    }
    return shown;
}

ToastSnackBar* ToastHost::snackBar() const
{
    if (m_snackBar && !m_snackBar->isClosing()) {
        return m_snackBar.data();
    }
    return nullptr;
}

void ToastHost::forget()
{
    // Called from a child's destructor, while it is no longer a toast but its pointers are not
    // yet cleared: nothing of it is touched here, not even to compare it (that would read it as
    // the toast it no longer is). By the later turn its pointers are empty and go.
    relayoutLater();
}

void ToastHost::relayoutLater()
{
    // Several requests in one turn share a single layout. The timer has this host as its context,
    // so nothing runs if the host is destroyed first.
    if (m_relayoutPending) {
        return;
    }
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this]() {
        m_relayoutPending = false;
        relayout();
    });
}

// Works upward from the bottom margin. In a 1000 x 700 host, bottom starts at 682; a bar with a
// hinted width of 300 becomes 332 wide at x = 334, and if it is 48 high it sits at y = 634 and
// leaves bottom at 626 for the toasts.
void ToastHost::relayout()
{
    m_toasts.removeIf([](const QPointer<ToastWidget>& toast) { return toast.isNull(); });
    const int availableWidth = width() - 2 * kSideMarginPx;
    int bottom = height() - kBottomMarginPx;

    if (ToastSnackBar* bar = snackBar()) {
        // std::clamp needs its lower bound not above its upper one. A host 200 wide has only 168
        // available, so the upper bound is raised to 220.
        const int barWidth =
            std::clamp(bar->sizeHint().width() + 32, 220, std::max(220, availableWidth));
        const int barHeight = bar->heightForWidth(barWidth) > 0 ? bar->heightForWidth(barWidth)
                                                                : bar->sizeHint().height();
        bar->setGeometry((width() - barWidth) / 2, bottom - barHeight, barWidth, barHeight);
        bottom -= barHeight + 8;
    }

    // Shadow margins are part of each toast's rectangle.
    const int toastWidth = std::max(120, std::min(kMaxToastWidthPx, availableWidth) +
                                             2 * ToastWidget::kShadowMarginPx);
    // Lets the newest toast's lower shadow margin reach into the space below it. Between toasts,
    // the subtraction in the loop makes neighbouring rectangles overlap by kShadowMarginPx -
    // kSpacingPx.
    bottom += ToastWidget::kShadowMarginPx;
    // The newest toast is last in the list, so walking backwards puts it at the bottom. A closing
    // toast keeps its place until it is destroyed.
    for (auto it = m_toasts.crbegin(); it != m_toasts.crend(); ++it) {
        ToastWidget* toast = it->data();
        if (!toast) {
            continue;
        }
        const int hinted = toast->heightForWidth(toastWidth);
        const int toastHeight = hinted > 0 ? hinted : toast->sizeHint().height();
        toast->setGeometry((width() - toastWidth) / 2, bottom - toastHeight, toastWidth,
                           toastHeight);
        bottom -= toastHeight + kSpacingPx - ToastWidget::kShadowMarginPx;
    }
    updateInputRegion();
}

// The mask is a snapshot of the children's rectangles and does not follow them, so it must be
// rebuilt after they move.
void ToastHost::updateInputRegion()
{
    QRegion region;
    for (const auto& toast : m_toasts) {
        if (toast) {
            region += toast->geometry();
        }
    }
    if (m_snackBar) {
        region += m_snackBar->geometry();
    }
    // Nothing to show: the whole layer lets the mouse through. Otherwise only the toasts take
    // it (the mask also bounds painting, and nothing else is drawn here).
    const bool empty = region.isEmpty();
    setAttribute(Qt::WA_TransparentForMouseEvents, empty);
    if (empty) {
        clearMask();
    } else {
        setMask(region);
    }
}

void ToastHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            // The new geometry brings a resizeEvent, which lays out the children again.
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            watchSibling(static_cast<QChildEvent*>(event)->child());
            raiseLater();
        }
    } else if (event->type() == QEvent::ZOrderChange || event->type() == QEvent::Show) {
        // A sibling came to the front: go back above it.
        raiseLater();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastHost::watchSibling(QObject* child)
{
    if (child != this && child->isWidgetType()) {
        child->installEventFilter(this);
    }
}

// Requests are merged into one check in a later turn. Qt keeps a parent's child widgets in
// stacking order and raise() moves a widget to the end, so being last means already on top.
void ToastHost::raiseLater()
{
    if (m_raisePending) {
        return;
    }
    m_raisePending = true;
    QTimer::singleShot(0, this, [this]() {
        m_raisePending = false;
        if (auto* p = parentWidget()) {
            const auto siblings = p->children();
            if (!siblings.isEmpty() && siblings.last() != this) {
                raise();
            }
        }
    });
}

} // namespace orvanta
