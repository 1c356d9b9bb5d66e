#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace orvanta {

struct MethodCall {
    QString method;
    QVariant arguments;
};

class ReplyState;

// The answer to one method call. Copies share one answer: the first of success, error or
// notImplemented counts, later ones are ignored with a warning. A call whose every copy of the
// result is dropped unanswered fails with the code "no_reply", so no caller waits for ever.
class ORVANTA_ENGINE_EXPORT MethodResult {
public:
    explicit MethodResult(std::shared_ptr<ReplyState> state);

    void success(const QVariant& value = {}) const;
    void error(const QString& code, const QString& message = {},
               const QVariant& details = {}) const;
    void errorWithoutMessage(const QString& code, const QVariant& details = {}) const;
    void notImplemented() const;
    bool answered() const;

private:
    class Guard;
    std::shared_ptr<ReplyState> m_state;
    std::shared_ptr<Guard> m_guard;
};

using MethodCallHandler = std::function<void(const MethodCall& call, const MethodResult& result)>;

// A plug-in object that answers the calls of one or more channels.
class ORVANTA_ENGINE_EXPORT MethodCallDelegate {
public:
    virtual ~MethodCallDelegate() = default;
    virtual void handleMethodCall(const MethodCall& call, const MethodResult& result) = 0;
};

} // namespace orvanta
