#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace orvanta {

// How fresh a peer's last heartbeat is.
enum class ConnectivityFreshness { Connected, Lost, NeverSeen };

// What the status icon of one peer shows: its colour, its icon (a Material icon name), the
// title and an optional second line of its tooltip.
struct ConnectivityDisplayInfo {
    ConnectivityFreshness freshness = ConnectivityFreshness::NeverSeen;
    QColor color;
    QString icon;
    QString title;
    std::optional<QString> subtitle;

    // The title, or the title, a line break and the second line.
    QString tooltip() const { return subtitle ? title + QLatin1Char('\n') + *subtitle : title; }

    bool operator==(const ConnectivityDisplayInfo&) const = default;
};

} // namespace orvanta
