#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPropertyAnimation;

namespace orvanta {

class RouteCompletion;

enum class RouteTransition {
    Plain, // the toolkit's plain route: no animation
    Fade,  // AppPageRoute: 200 ms fade in and out
};

// The one page stack. Pages are widgets the navigator takes ownership of; only the top page is
// shown. push() answers, when awaited, the result its page was popped with (null when the page
// was removed another way).
class Navigator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeDurationMs = 200;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    QCoro::Task<QVariant> push(QWidget* page, RouteTransition transition = RouteTransition::Plain);
    // Replaces the top page; the replaced page's waiter gets `result`.
    QCoro::Task<QVariant> pushReplacement(QWidget* page,
                                          RouteTransition transition = RouteTransition::Plain,
                                          const QVariant& result = {});
    // Pushes a page, then removes every page below it for which keep() answers false, from the
    // top down, stopping at the first that is kept. With keep always false the new page is
    // alone on the stack.
    QCoro::Task<QVariant> pushAndRemoveUntil(QWidget* page, RouteTransition transition,
                                             const std::function<bool(QWidget*)>& keep);
    bool pop(const QVariant& result = {});
    bool canPop() const { return m_routes.size() > 1; }
    // Pops pages until keep() answers true for the top page.
    void popUntil(const std::function<bool(QWidget*)>& keep);

    // The top page's way back, as Escape and the mouse's back button take it: presses the
    // page's shown back action (see back_action.h). Answers whether there was one.
    bool goBack();

    QWidget* currentPage() const;
    QList<QWidget*> pages() const;
    int depth() const { return static_cast<int>(m_routes.size()); }

Q_SIGNALS:
    void stackChanged();
    // A page left the stack by pop() (a back action), not by being replaced or removed.
    void pagePopped(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Route;
    QCoro::Task<QVariant> waitFor(std::shared_ptr<Route> route);
    std::shared_ptr<Route> addRoute(QWidget* page, RouteTransition transition);
    void finishRoute(const std::shared_ptr<Route>& route, const QVariant& result, bool animate);
    void showTop(bool animateIn);
    void fade(QWidget* page, qreal from, qreal to, std::function<void()> done);

    std::vector<std::shared_ptr<Route>> m_routes;
    // Finished routes whose waiters may not have resumed yet: they resume from the next turn.
    std::vector<std::weak_ptr<RouteCompletion>> m_finished;
};

} // namespace orvanta
