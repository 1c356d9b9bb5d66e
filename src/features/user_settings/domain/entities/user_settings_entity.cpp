/*
 * Derives changed copies of the settings value and renders it as text, leaving the original
 * untouched.
 */
#include "src/features/user_settings/domain/entities/user_settings_entity.h"

namespace orvanta {

namespace {
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

// An absent argument keeps the current value, while an explicit false switches off:
// copyWith(std::nullopt, false) changes showTestsMenu alone. The parameters carry a Value suffix
// so that the plain names inside value_or() still mean this object's fields.
UserSettingsEntity UserSettingsEntity::copyWith(std::optional<bool> showHttpErrorDetailsValue,
                                                std::optional<bool> showTestsMenuValue,
                                                std::optional<bool> showAdditionalInfosValue,
                                                std::optional<bool> showLegacyImportValue) const
{
    UserSettingsEntity copy = *this;
    copy.showHttpErrorDetails = showHttpErrorDetailsValue.value_or(showHttpErrorDetails);
    copy.showTestsMenu = showTestsMenuValue.value_or(showTestsMenu);
    copy.showAdditionalInfos = showAdditionalInfosValue.value_or(showAdditionalInfos);
    copy.showLegacyImport = showLegacyImportValue.value_or(showLegacyImport);
    return copy;
}

// Writes the fields in declaration order as "name: true" or "name: false"; a new field has to be
// added here by hand.
QString UserSettingsEntity::toString() const
{
    return QStringLiteral("UserSettingsEntity(showHttpErrorDetails: ") +
           boolText(showHttpErrorDetails) + QStringLiteral(", showTestsMenu: ") +
           boolText(showTestsMenu) + QStringLiteral(", showAdditionalInfos: ") +
           boolText(showAdditionalInfos) + QStringLiteral(", showLegacyImport: ") +
           boolText(showLegacyImport) + QStringLiteral(")");
}

} // namespace orvanta
