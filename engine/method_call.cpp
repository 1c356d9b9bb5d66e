/*
 * Implements the answering side of a channel call on top of a shared ReplyState. Each answering
 * method goes through finish, which accepts only the first answer, then stores its payload and
 * emits finished to wake the waiting coroutine. The copies of a MethodResult also share one Guard,
 * whose destructor answers if nobody else did.
 */
#include "engine/method_call.h"

#include "engine/method_codec.h"
#include "engine/reply_state.h"

#include <QDebug>

namespace orvanta {

namespace {
bool finish(ReplyState& state, ReplyState::Kind kind)
{
    if (state.kind != ReplyState::Kind::Pending) {
        qWarning().noquote() << "Channel" << state.channel << "method" << state.method
                             << "answered more than once; the later answer is ignored";
        return false;
    }
    state.kind = kind;
    return true;
}
} // namespace

class MethodResult::Guard {
public:
    explicit Guard(std::shared_ptr<ReplyState> state)
        : m_state(std::move(state))
    {}
    ~Guard()
    {
        // Runs when the last copy of the result goes away; after a normal answer there is nothing
        // left to do.
        if (m_state->kind == ReplyState::Kind::Pending) {
            m_state->kind = ReplyState::Kind::Error;
            m_state->errorCode = QStringLiteral("no_reply");
            m_state->errorMessage =
                QStringLiteral("The handler dropped the call without answering");
            Q_EMIT m_state->finished();
        }
    }

private:
    std::shared_ptr<ReplyState> m_state;
};

MethodResult::MethodResult(std::shared_ptr<ReplyState> state)
    : m_state(state)
    , m_guard(std::make_shared<Guard>(state))
{}

void MethodResult::success(const QVariant& value) const
{
    QVariant normalized;
    try {
        // Normalize before claiming the answer: a value the codec refuses can then still be
        // reported as "codec_error", whereas after finish that error would count as a second
        // answer.
        normalized = MethodCodec::normalize(value);
    } catch (const std::invalid_argument& e) {
        error(QStringLiteral("codec_error"), QString::fromUtf8(e.what()));
        return;
    }
    if (!finish(*m_state, ReplyState::Kind::Success)) {
        return;
    }
    // Store the value before the signal, since the waiting side may read it as soon as finished is
    // emitted.
    m_state->value = normalized;
    Q_EMIT m_state->finished();
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const
{
    if (!finish(*m_state, ReplyState::Kind::Error)) {
        return;
    }
    m_state->errorCode = code;
    m_state->errorMessage = message;
    m_state->errorDetails = details;
    Q_EMIT m_state->finished();
}

void MethodResult::errorWithoutMessage(const QString& code, const QVariant& details) const
{
    if (!finish(*m_state, ReplyState::Kind::Error)) {
        return;
    }
    m_state->errorCode = code;
    // Leaves the message absent, which differs from the empty text that error() stores by default.
    m_state->errorMessage.reset();
    m_state->errorDetails = details;
    Q_EMIT m_state->finished();
}

void MethodResult::notImplemented() const
{
    if (!finish(*m_state, ReplyState::Kind::NotImplemented)) {
        return;
    }
    Q_EMIT m_state->finished();
}

bool MethodResult::answered() const
{
    return m_state->kind != ReplyState::Kind::Pending;
}

} // namespace orvanta
