/*
 * Generates random hex secrets and checks supplied ones against a stored SHA-256 hash; a failure
 * in OpenSSL throws instead of yielding a weak or partial result.
 */
#include "server/secret_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace gmserver {

std::string RandomHex(size_t byteCount) {
    std::vector<unsigned char> bytes(byteCount);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the system's random generator failed");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(byteCount * 2);
    for (unsigned char b : bytes) {
        // High half first: byte 0xAF becomes the characters a and f.
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0xF]);
    }
    // Wipes the raw bytes in a way the compiler does not drop as a dead store.
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return hex;
}

SecretHash HashSecret(std::string_view secret) {
    SecretHash hash{};
    unsigned int size = 0;
    if (EVP_Digest(secret.data(), secret.size(), hash.data(), &size, EVP_sha256(), nullptr) != 1 ||
        size != hash.size()) {
        throw std::runtime_error("SHA-256 failed");
    }
    return hash;
}

bool SecretMatches(std::string_view supplied, const SecretHash& stored) {
    SecretHash hash = HashSecret(supplied);
    // Both sides are 32-byte hashes, so a supplied secret of any length is compared over the same
    // number of bytes.
    return CRYPTO_memcmp(hash.data(), stored.data(), hash.size()) == 0;
}

}  // namespace gmserver
