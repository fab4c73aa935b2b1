#pragma once
// The dashboard's accounts. The store keeps a slow salted hash (argon2id) of each password, never the
// password, so a copy of the store does not hand out the sign-ins.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/database.h"

namespace gmserver {

class AdminAccounts {
public:
    explicit AdminAccounts(Database& db);

    /// Creates the account, or gives an existing one this password and ends its sessions. True when the
    /// account is new. Throws std::invalid_argument for a bad name or password (see the Problem checks).
    bool Set(std::string_view name, std::string_view password, int64_t nowMs);
    bool Exists(std::string_view name);
    /// The account's id when the name and password match. An unknown name costs the same time as a wrong
    /// password, so the answer's speed does not tell which names exist.
    std::optional<int64_t> Verify(std::string_view name, std::string_view password);
    /// The account's name, or none when it is gone.
    std::optional<std::string> NameOf(int64_t id);

    /// Why a name cannot be an account's: 1 to 64 characters of A-Z a-z 0-9 . _ -.
    static std::optional<std::string> NameProblem(std::string_view name);
    /// Why a password given on stdin is refused: 12 to 256 characters, no control characters.
    static std::optional<std::string> PasswordProblem(std::string_view password);
    /// A new random password of 24 URL-safe characters (144 bits).
    static std::string RandomPassword();

private:
    Database& db_;
};

}  // namespace gmserver
