/*
 * Sorts windows into device types by width alone, with each limit belonging to the larger type:
 * 599 is mobile, 600 tablet, 1200 desktop.
 */
#include "src/core/services/platform_adaptation_service.h"

#include <QWidget>

#include <cmath>

namespace orvanta {

DeviceType PlatformAdaptationService::deviceTypeForWidth(double logicalWidth)
{
    if (std::isnan(logicalWidth)) {
        return DeviceType::Desktop;
    }
    if (logicalWidth < 600) {
        return DeviceType::Mobile;
    }
    if (logicalWidth < 1200) {
        return DeviceType::Tablet;
    }
    return DeviceType::Desktop;
}

DeviceType PlatformAdaptationService::getDeviceType(const QWidget* context)
{
    // The top-level window is measured, so a narrow child widget does not count as mobile. Without
    // a context the width is NaN, which gives desktop.
    const QWidget* window = context ? context->window() : nullptr;
    return deviceTypeForWidth(window ? window->width() : std::nan(""));
}

bool PlatformAdaptationService::isTabletScreen(const QWidget* context)
{
    return getDeviceType(context) == DeviceType::Tablet;
}

} // namespace orvanta
