#pragma once

#include <QString>

#include <optional>

namespace orvanta {

// The user id forced by the file "_forced_user_id.txt" in the working directory: its whole
// content as UTF-8, exactly as stored (an empty file gives the empty id). None when the file
// does not exist, cannot be read or is not valid UTF-8.
class GetForcedUserIdUseCase {
public:
    static constexpr const char* kFileName = "_forced_user_id.txt";

    std::optional<QString> getForcedUserId() const;
};

} // namespace orvanta
