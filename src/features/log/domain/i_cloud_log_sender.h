#pragma once

#include <QString>

#include <exception>

namespace orvanta {

// Sends one error record to the cloud log collection. Fire-and-forget: never throws, never
// blocks the caller; every failure of the send is swallowed.
class ICloudLogSender {
public:
    virtual ~ICloudLogSender() = default;
    // level is "error" or "exception"
    virtual void send(const QString& level, const QString& message, std::exception_ptr error,
                      const QString& stackTrace) = 0;
};

} // namespace orvanta
