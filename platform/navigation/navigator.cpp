/*
 * Shows one page of a stack at a time and lets the code that pushed a page await its result.
 * Adding a page appends a route, and the task handed back stays suspended until that route's
 * completion is signalled. A change edits the stack first, then finishes the routes that left it,
 * then shows the new top and emits stackChanged(), so slots see the settled stack. The destructor
 * wakes waiters directly instead of through the event loop.
 */
#include "platform/navigation/navigator.h"

#include "platform/async/wake_up.h"
#include "platform/navigation/back_action.h"
#include "platform/navigation/route_completion.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <utility>

namespace orvanta {

// The page pointer turns null when the page is deleted elsewhere, while its route stays on the
// stack. The completion is shared because a waiter reads the result after the route is gone.
struct Navigator::Route {
    QPointer<QWidget> page;
    RouteTransition transition = RouteTransition::Plain;
    std::shared_ptr<RouteCompletion> completion = std::make_shared<RouteCompletion>();
};

Navigator::Navigator(QWidget* parent)
    : QWidget(parent)
{
    installBackInputFilter();
}

Navigator::~Navigator()
{
    // The pages go first, while this is still a navigator, so that their own waits for a route
    // see them gone; then every waiter wakes at once: no event loop may run again.
    std::vector<std::shared_ptr<Route>> routes = std::move(m_routes);
    m_routes.clear();
    for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
        delete (*it)->page.data();
    }
    for (auto& route : routes) {
        if (!route->completion->done) {
            // The result stays an invalid QVariant, and that is what these waiters receive.
            route->completion->done = true;
            Q_EMIT route->completion->abandoned();
        }
    }
    // A route finished just before is still waited for until the next turn, which may never
    // come: its waiters wake now, with the result they were given.
    for (const std::weak_ptr<RouteCompletion>& finished : std::exchange(m_finished, {})) {
        // The lock fails once the waiting coroutine has ended and let go of the completion.
        if (const std::shared_ptr<RouteCompletion> completion = finished.lock()) {
            Q_EMIT completion->abandoned();
        }
    }
}

QWidget* Navigator::currentPage() const
{
    return m_routes.empty() ? nullptr : m_routes.back()->page.data();
}

// Runs from the bottom page to the top one; an entry is null where a page was deleted elsewhere.
QList<QWidget*> Navigator::pages() const
{
    QList<QWidget*> result;
    for (const auto& route : m_routes) {
        result.append(route->page.data());
    }
    return result;
}

std::shared_ptr<Navigator::Route> Navigator::addRoute(QWidget* page, RouteTransition transition)
{
    auto route = std::make_shared<Route>();
    route->page = page;
    route->transition = transition;
    // Changing the parent hides the widget, so the page stays invisible until showTop() shows it.
    page->setParent(this);
    page->setGeometry(rect());
    m_routes.push_back(route);
    return route;
}

QCoro::Task<QVariant> Navigator::waitFor(std::shared_ptr<Route> route)
{
    std::shared_ptr<RouteCompletion> completion = route->completion;
    // While suspended, the coroutine keeps the completion alive but not the route.
    route.reset();
    if (!completion->done) {
        WakeUp wake;
        // Queued, so pop() and the replacing methods run to their end, signals included, before
        // the waiter resumes.
        QObject::connect(
            completion.get(), &RouteCompletion::completed, wake.context(),
            [&wake]() { wake.wake(); }, Qt::QueuedConnection);
        QObject::connect(completion.get(), &RouteCompletion::abandoned, wake.context(),
                         [&wake]() { wake.wake(); });
        co_await wake;
    }
    co_return completion->result;
}

QCoro::Task<QVariant> Navigator::push(QWidget* page, RouteTransition transition)
{
    auto route = addRoute(page, transition);
    showTop(transition == RouteTransition::Fade);
    Q_EMIT stackChanged();
    return waitFor(route);
}

QCoro::Task<QVariant> Navigator::pushReplacement(QWidget* page, RouteTransition transition,
                                                 const QVariant& result)
{
    // Stays null on an empty stack, where the call then works like push().
    std::shared_ptr<Route> old;
    if (!m_routes.empty()) {
        old = m_routes.back();
        m_routes.pop_back();
    }
    // The new route goes in before the old one is finished, so code that runs while the old page
    // hides already finds the new page on top.
    auto route = addRoute(page, transition);
    if (old) {
        finishRoute(old, result, false);
    }
    showTop(transition == RouteTransition::Fade);
    Q_EMIT stackChanged();
    return waitFor(route);
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(QWidget* page, RouteTransition transition,
                                                    const std::function<bool(QWidget*)>& keep)
{
    std::vector<std::shared_ptr<Route>> removed;
    // With pages A, B, C and a keep() that accepts only A, C and B are taken off and the stack
    // ends as A and the new page. Their waiters get a null result.
    while (!m_routes.empty() && !keep(m_routes.back()->page.data())) {
        removed.push_back(m_routes.back());
        m_routes.pop_back();
    }
    auto route = addRoute(page, transition);
    for (auto& old : removed) {
        finishRoute(old, {}, false);
    }
    showTop(transition == RouteTransition::Fade);
    Q_EMIT stackChanged();
    return waitFor(route);
}

bool Navigator::pop(const QVariant& result)
{
    // The bottom page cannot be popped: with one page or none, nothing changes and no signal is
    // sent.
    if (m_routes.size() <= 1) {
        return false;
    }
    auto route = m_routes.back();
    m_routes.pop_back();
    const QPointer<QWidget> page = route->page;
    finishRoute(route, result, route->transition == RouteTransition::Fade);
    showTop(false);
    Q_EMIT stackChanged();
    // The page is deleted through the event loop at the earliest, so slots normally still get a
    // live widget; the check covers one destroyed by the steps above.
    if (page) {
        Q_EMIT pagePopped(page);
    }
    return true;
}

void Navigator::popUntil(const std::function<bool(QWidget*)>& keep)
{
    // Each page goes through a full pop(), with its own signals and a null result. The bottom page
    // stays even when keep() refuses it.
    while (m_routes.size() > 1 && !keep(m_routes.back()->page.data())) {
        pop();
    }
}

// Disposes of the page and signals the waiter. Callers take the route off the stack beforehand, so
// showTop() no longer counts its page.
void Navigator::finishRoute(const std::shared_ptr<Route>& route, const QVariant& result,
                            bool animate)
{
    QPointer<QWidget> page = route->page;
    if (page) {
        if (animate) {
            page->raise();
            fade(page, 1.0, 0.0, [page]() {
                if (page) {
                    page->deleteLater();
                }
            });
        } else {
            page->hide();
            page->deleteLater();
        }
    }
    if (!route->completion->done) {
        // Both fields are set before the signal, because a waiter reads them when it resumes, and
        // one that starts later sees done and does not suspend.
        route->completion->done = true;
        route->completion->result = result;
        Q_EMIT route->completion->completed();
        // Completions whose waiters have ended are dropped here, so the list does not grow with
        // every finished route.
        std::erase_if(m_finished, [](const std::weak_ptr<RouteCompletion>& finished) {
            return finished.expired();
        });
        m_finished.push_back(route->completion);
    }
}

void Navigator::showTop(bool animateIn)
{
    if (m_routes.empty()) {
        return;
    }
    QWidget* top = m_routes.back()->page;
    for (const auto& route : m_routes) {
        if (route->page && route->page != top) {
            route->page->hide();
        }
    }
    if (!top) {
        return;
    }
    top->setGeometry(rect());
    top->show();
    top->raise();
    if (animateIn) {
        fade(top, 0.0, 1.0, {});
    }
    // A page that took the focus for one of its views on showing keeps it there.
    QWidget* focused = top->window()->focusWidget();
    if (!focused || !top->isAncestorOf(focused)) {
        top->setFocus();
    }
}

bool Navigator::goBack()
{
    return pressBackAction(currentPage());
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    // When no back action was pressed, the base class gets the key and leaves it to the parent
    // widget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && goBack()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Animates the opacity linearly over kFadeDurationMs: from 0 to 1 it stands at 0.5 after 100 ms.
// The page owns both effect and animation, and it is also the connection's context, so done does
// not run once the page is destroyed.
void Navigator::fade(QWidget* page, qreal from, qreal to, std::function<void()> done)
{
    auto* effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(from);
    page->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setDuration(kFadeDurationMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    QPointer<QWidget> guard = page;
    connect(animation, &QPropertyAnimation::finished, page, [guard, done = std::move(done)]() {
        if (guard) {
            // This deletes the effect, and the page is painted directly again.
            guard->setGraphicsEffect(nullptr);
        }
        if (done) {
            done();
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Hidden pages are resized too, so they already fit when a pop uncovers them.
    for (const auto& route : m_routes) {
        if (route->page) {
            route->page->setGeometry(rect());
        }
    }
}

} // namespace orvanta
