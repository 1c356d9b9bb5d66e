/*
 * Holds the outcome of one channel call: the answering side writes kind and payload, then emits
 * finished for the side that waits.
 */
#pragma once

#include "engine/engine_export.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace orvanta {

// Shared between a pending call and its MethodResult copies.
class ORVANTA_ENGINE_EXPORT ReplyState : public QObject {
    Q_OBJECT
public:
    enum class Kind { Pending, Success, Error, NotImplemented };

    explicit ReplyState(QString channel, QString method)
        : channel(std::move(channel))
        , method(std::move(method))
    {}

    QString channel;
    QString method;
    // Leaves Pending once; the first answer is final.
    Kind kind = Kind::Pending;
    QVariant value;
    QString errorCode;
    // Empty when the error carries no message at all.
    std::optional<QString> errorMessage;
    QVariant errorDetails;

Q_SIGNALS:
    void finished();
};

} // namespace orvanta
