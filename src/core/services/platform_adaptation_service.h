#pragma once

class QWidget;

namespace orvanta {

enum class DeviceType { Mobile, Tablet, Desktop };

class PlatformAdaptationService {
public:
    // By the window's logical width: below 600 mobile, below 1200 tablet, else desktop.
    static DeviceType deviceTypeForWidth(double logicalWidth);
    static DeviceType getDeviceType(const QWidget* context);
    static bool isTabletScreen(const QWidget* context);
};

} // namespace orvanta
