#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace orvanta::testing {

// How one method-channel call ended, as plain values a test can compare.
struct ChannelOutcome {
    QVariant value;
    QString kind; // "value", "platform" (PlatformException) or "missing" (MissingPluginException)
    QString code;
    std::optional<QString> message;
    QVariant details;
};

// Calls a method on the process's messenger and waits for its answer.
ChannelOutcome callChannel(const QString& channel, const QString& method,
                           const QVariant& arguments = {});

} // namespace orvanta::testing
