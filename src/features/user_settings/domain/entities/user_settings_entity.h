/*
 * Holds the switches as a plain value that is copied, compared and passed between the layers.
 */
#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The four administration switches; all off by default.
struct UserSettingsEntity {
    bool showHttpErrorDetails = false;
    bool showTestsMenu = false;
    bool showAdditionalInfos = false;
    bool showLegacyImport = false;

    // Returns a changed copy; arguments left out keep their current value.
    UserSettingsEntity copyWith(std::optional<bool> showHttpErrorDetails = std::nullopt,
                                std::optional<bool> showTestsMenu = std::nullopt,
                                std::optional<bool> showAdditionalInfos = std::nullopt,
                                std::optional<bool> showLegacyImport = std::nullopt) const;

    QString toString() const;

    // Compares all fields, including any added later.
    bool operator==(const UserSettingsEntity&) const = default;
};

} // namespace orvanta
