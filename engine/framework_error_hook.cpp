/*
 * Keeps one error hook for the whole process in a function-local static; reportFrameworkError
 * forwards to it, or answers false when none is installed.
 */
#include "engine/app_host.h"

#include <QDebug>

namespace orvanta {

namespace {
FrameworkErrorHook& hookSlot()
{
    static FrameworkErrorHook hook;
    return hook;
}
} // namespace

void setFrameworkErrorHook(FrameworkErrorHook hook)
{
    hookSlot() = std::move(hook);
}

bool reportFrameworkError(std::exception_ptr error, const QString& stack)
{
    if (!hookSlot()) {
        return false;
    }
    hookSlot()(std::move(error), stack);
    return true;
}

} // namespace orvanta
