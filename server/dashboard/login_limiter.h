#pragma once
// Failed dashboard sign-ins counted per client address in the store, so a guesser gets a few tries per
// window whichever server of a database it reaches.
#include <cstdint>
#include <string_view>

#include "server/store/database.h"

namespace gmserver {

class LoginLimiter {
public:
    /// More failures than this within the window and the address must wait.
    static constexpr int64_t kMaxFailures = 5;
    static constexpr int64_t kWindowMs = 15 * 60 * 1000;

    explicit LoginLimiter(Database& db) : db_(db) {}

    /// Seconds until the address may try again; 0 when it may now.
    int64_t RetryAfterSeconds(std::string_view address, int64_t nowMs);
    void Failed(std::string_view address, int64_t nowMs);
    /// A right password clears the address's count.
    void Succeeded(std::string_view address);

private:
    Database& db_;
};

}  // namespace gmserver
