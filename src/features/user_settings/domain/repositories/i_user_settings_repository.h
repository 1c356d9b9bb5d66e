#pragma once

#include "src/features/user_settings/domain/entities/user_settings_entity.h"

#include <QCoroTask>

namespace orvanta {

// Where the administration switches are kept across restarts.
class IUserSettingsRepository {
public:
    virtual ~IUserSettingsRepository() = default;

    virtual QCoro::Task<UserSettingsEntity> load() = 0;
    virtual QCoro::Task<> save(UserSettingsEntity settings) = 0;
};

} // namespace orvanta
