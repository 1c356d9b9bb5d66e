#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The held user id: set at sign-in, the empty text after sign-out. An empty id counts as
// absent.
class CurrentUserService {
public:
    const std::optional<QString>& userId() const { return m_userId; }
    void setUserId(std::optional<QString> userId) { m_userId = std::move(userId); }
    // True when an id is held and it is not empty.
    bool hasUserId() const { return m_userId && !m_userId->isEmpty(); }

private:
    std::optional<QString> m_userId;
};

} // namespace orvanta
