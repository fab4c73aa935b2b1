/*
 * Creates, checks and looks up the dashboard's accounts in the admin_accounts table. Set hashes
 * the password before it takes the database lease, then inserts or updates the row in one
 * transaction. Verify holds the lease just long enough to copy the row out and checks the password
 * afterwards, so a hash, slow by design, never runs here while the store is held. The name and
 * password rules and the password generator touch no database.
 */
#include "server/dashboard/admin_accounts.h"

#include <sodium.h>

#include <stdexcept>

namespace gmserver {

namespace {

// libsodium's interactive limits: about a tenth of a second and 64 MB a guess.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void InitSodium() {
    // Safe to call from several threads and more than once; it only fails without a random source.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start (no random source)");
}

// The result is text that ends in a NUL and carries its own random salt and both limits. One
// column is therefore enough to check a password later, and hashes stored under other limits still
// verify after the constants above change.
std::string Hash(std::string_view password) {
    InitSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0)
        throw std::runtime_error("hashing a password ran out of memory");
    return out;
}

}  // namespace

AdminAccounts::AdminAccounts(Database& db) : db_(db) {}

bool AdminAccounts::Set(std::string_view name, std::string_view password, int64_t nowMs) {
    // Both checks come first, so a refused name or password costs neither a hash nor a lease.
    if (auto problem = NameProblem(name)) throw std::invalid_argument(*problem);
    if (auto problem = PasswordProblem(password)) throw std::invalid_argument(*problem);
    std::string hash = Hash(password);
    std::lock_guard lease(db_);
    Transaction transaction(db_);
    Statement existing = db_.Prepare("SELECT id FROM admin_accounts WHERE name = ?");
    existing.Bind(1, name);
    bool created = !existing.Step();
    if (created) {
        db_.Prepare(
               "INSERT INTO admin_accounts(name, password_hash, created_at, updated_at) VALUES(?, ?, ?, ?)")
            .Bind(1, name)
            .Bind(2, std::string_view(hash))
            .Bind(3, nowMs)
            .Bind(4, nowMs)
            .Run();
    } else {
        int64_t id = existing.ColumnInt(0);
        existing.Run();
        // The row keeps its id and created_at; just the hash and updated_at change.
        db_.Prepare("UPDATE admin_accounts SET password_hash = ?, updated_at = ? WHERE id = ?")
            .Bind(1, std::string_view(hash))
            .Bind(2, nowMs)
            .Bind(3, id)
            .Run();
        // A reset password is often a leaked one: whoever signed in with it is signed out.
        db_.Prepare("DELETE FROM admin_sessions WHERE admin_id = ?").Bind(1, id).Run();
    }
    // The new hash and the end of the old sessions take effect together.
    transaction.Commit();
    return created;
}

bool AdminAccounts::Exists(std::string_view name) {
    std::lock_guard lease(db_);
    return db_.Prepare("SELECT 1 FROM admin_accounts WHERE name = ?").Bind(1, name).Step();
}

std::optional<int64_t> AdminAccounts::Verify(std::string_view name, std::string_view password) {
    std::optional<int64_t> id;
    std::string hash;
    {
        std::lock_guard lease(db_);
        Statement select = db_.Prepare("SELECT id, password_hash FROM admin_accounts WHERE name = ?");
        select.Bind(1, name);
        if (select.Step()) {
            id = select.ColumnInt(0);
            hash = select.ColumnText(1);
        }
    }
    // The slow part runs without the lease, so sign-ins do not hold up the store.
    InitSodium();
    if (!id) {
        // The result is dropped on purpose: the call spends about the time that checking a stored
        // hash takes. Without it an unknown name would be answered at once.
        Hash(password);
        return std::nullopt;
    }
    // Zero means a match. The salt and limits are read out of the stored string itself.
    if (crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) != 0) return std::nullopt;
    return id;
}

std::optional<std::string> AdminAccounts::NameOf(int64_t id) {
    std::lock_guard lease(db_);
    Statement select = db_.Prepare("SELECT name FROM admin_accounts WHERE id = ?");
    select.Bind(1, id);
    if (!select.Step()) return std::nullopt;
    return select.ColumnText(0);
}

std::optional<std::string> AdminAccounts::NameProblem(std::string_view name) {
    // ok can only turn from true to false, so one bad character decides, whatever follows it.
    bool ok = !name.empty() && name.size() <= 64;
    for (char c : name) {
        ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-');
    }
    if (ok) return std::nullopt;
    return "an admin name is 1 to 64 characters of A-Z a-z 0-9 . _ -";
}

std::optional<std::string> AdminAccounts::PasswordProblem(std::string_view password) {
    bool ok = password.size() >= 12 && password.size() <= 256;
    // The unsigned type matters: where char is signed, the bytes of non-ASCII UTF-8 text (0x80 and
    // up) would be negative and fail the 0x20 test.
    for (unsigned char c : password) ok = ok && c >= 0x20 && c != 0x7f;
    if (ok) return std::nullopt;
    return "a password is 12 to 256 characters without control characters";
}

std::string AdminAccounts::RandomPassword() {
    InitSodium();
    // 18 bytes are six groups of three, and each group becomes four characters: 24 with no
    // padding. The encoded length below also counts the closing NUL, so text holds 25.
    unsigned char bytes[18];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // Unlike a plain memset, this clearing is not optimised away.
    sodium_memzero(bytes, sizeof bytes);
    return text;
}

}  // namespace gmserver
