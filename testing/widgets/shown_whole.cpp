/*
 * Checks a widget against its holders one by one, from its parent up to its window, and words the
 * first problem found as text for a test's failure message. An empty string means no problem,
 * which the list version relies on to keep its lines.
 */
#include "testing/widgets/shown_whole.h"

#include <QRect>
#include <QStringList>
#include <QWidget>

namespace orvanta::testing {

namespace {
QString describe(const QWidget* widget)
{
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("(%1, %2 %3 x %4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}
} // namespace

QString notShownWhole(const QWidget* widget)
{
    if (!widget) {
        return QStringLiteral("no widget");
    }
    // Also true when a holder is hidden, as isVisible() takes the ancestors into account.
    if (!widget->isVisible()) {
        return describe(widget) + QStringLiteral(" is hidden");
    }
    if (widget->width() <= 0 || widget->height() <= 0) {
        return describe(widget) + QStringLiteral(" has no size");
    }
    for (const QWidget* holder = widget->parentWidget(); holder; holder = holder->parentWidget()) {
        // A 100 x 40 widget at x 250 in a 300 wide holder would reach to 350, so it is reported as
        // sticking out. Touching the edge is allowed.
        const QRect inHolder(widget->mapTo(holder, QPoint(0, 0)), widget->size());
        if (!holder->rect().contains(inHolder)) {
            return describe(widget) + QStringLiteral(" at ") + rectText(inHolder) +
                   QStringLiteral(" sticks out of ") + describe(holder) + QStringLiteral(" ") +
                   rectText(holder->rect());
        }
        // What owns a window does not clip it, so the walk ends here.
        if (holder->isWindow()) {
            break;
        }
    }
    return {};
}

QString notShownWhole(const QList<const QWidget*>& widgets)
{
    QStringList problems;
    for (const QWidget* widget : widgets) {
        const QString problem = notShownWhole(widget);
        if (!problem.isEmpty()) {
            problems.append(problem);
        }
    }
    return problems.join(QLatin1Char('\n'));
}

} // namespace orvanta::testing
