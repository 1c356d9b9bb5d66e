#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// The channel's record of one recognised picture: its path as the plug-in gives it back and
// the recognised text, absent when there is none.
struct OcrResultModel {
    QString path;
    std::optional<QString> text;

    bool operator==(const OcrResultModel&) const = default;

    // {"path", "text"}; "text" is null when absent.
    QVariantMap toJson() const;
};

} // namespace orvanta
