#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace orvanta {

// The native side answered a channel call with an error.
class ORVANTA_ENGINE_EXPORT PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, std::optional<QString> message, QVariant details = {});

    const QString& code() const { return m_code; }
    const std::optional<QString>& message() const { return m_message; }
    const QVariant& details() const { return m_details; }

private:
    QString m_code;
    std::optional<QString> m_message;
    QVariant m_details;
};

// Nobody serves the channel, or its handler does not implement the method.
class ORVANTA_ENGINE_EXPORT MissingPluginException : public std::runtime_error {
public:
    explicit MissingPluginException(const QString& message);
};

} // namespace orvanta
