#pragma once

#include "platform/time/clock.h"
#include "src/features/log/domain/i_cloud_log_sender.h"

#include <QCoroTask>
#include <QVariantMap>

#include <memory>

namespace orvanta {

// Sends errors and exceptions as documents to the cloud collection "logs" while a cloud user is
// signed in. Time-outs of the HTTP client and the failures of the practice server search are
// never sent; a failed send is dropped without a trace.
class CloudLogSender : public ICloudLogSender {
public:
    static constexpr const char* collection = "logs";
    // Documents expire 60 days after they were sent.
    static constexpr qint64 expireAfterSeconds = 5'184'000;

    explicit CloudLogSender(std::shared_ptr<Clock> clock = Clock::system());

    void send(const QString& level, const QString& message, std::exception_ptr error,
              const QString& stackTrace) override;

    // The same send, awaitable: answers true when a document was written. Never fails.
    QCoro::Task<bool> sendNow(QString level, QString message, std::exception_ptr error,
                              QString stackTrace);

    // True when the entry must stay off the cloud whoever is signed in.
    static bool isExcluded(const QString& message, std::exception_ptr error);

private:
    std::shared_ptr<Clock> m_clock;
};

} // namespace orvanta
