#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The signed-in cloud user.
struct CloudUser {
    QString uid;
    std::optional<QString> email;

    bool operator==(const CloudUser&) const = default;
};

} // namespace orvanta
