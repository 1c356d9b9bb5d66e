/*
 * Keeps the cloud options in one process-wide optional; initializeApp fills it and then restores
 * the stored session.
 */
#include "platform/cloud/cloud_app.h"

#include "platform/cloud/cloud_auth.h"

#include <optional>

namespace orvanta {

namespace {
std::optional<CloudOptions>& slot()
{
    static std::optional<CloudOptions> options;
    return options;
}
} // namespace

QCoro::Task<> CloudApp::initializeApp(CloudOptions options)
{
    // Set before the restore, because restoreSession returns at once while isInitialized() is
    // false.
    slot() = std::move(options);
    co_await CloudAuth::instance()->restoreSession();
}

bool CloudApp::isInitialized()
{
    return slot().has_value();
}

const CloudOptions& CloudApp::options()
{
    static const CloudOptions empty;
    return slot() ? *slot() : empty;
}

void CloudApp::resetForTesting()
{
    slot().reset();
    CloudAuth::resetForTesting();
}

} // namespace orvanta
