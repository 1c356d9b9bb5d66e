#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace orvanta {

// The error body that the camera gateway sends with a failed request.
struct ErrorDetailsEntity {
    QString message;
    std::optional<QStringList> stackTrace;

    // Reads {"message": text, "stackTrace": [text, ...] (optional)}; throws FormatException
    // when "message" is missing or not a text, or when the trace holds anything but texts.
    static ErrorDetailsEntity fromJson(const QVariantMap& json);
    QVariantMap toJson() const;

    // "ErrorDetailsEntity(message: ..., stackTrace: [..])"
    QString toString() const;

    bool operator==(const ErrorDetailsEntity&) const = default;
};

} // namespace orvanta
