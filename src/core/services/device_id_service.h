#pragma once

#include <QString>

#include <memory>

namespace orvanta {

class PreferenceStore;

// A device id that stays the same across runs ("device_id", a version 4 UUID).
class DeviceIdService {
public:
    explicit DeviceIdService(std::shared_ptr<PreferenceStore> preferences);
    QString getDeviceId();

private:
    std::shared_ptr<PreferenceStore> m_preferences;
};

} // namespace orvanta
