#pragma once
// Game secrets: generated from the system's random source, kept only as a hash, compared in constant time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gmserver {

using SecretHash = std::array<uint8_t, 32>;

/// `byteCount` random bytes from OpenSSL's generator, as lower-case hex (twice as many characters).
std::string RandomHex(size_t byteCount);

/// SHA-256 of the secret; the store keeps this, never the secret itself.
SecretHash HashSecret(std::string_view secret);

/// Whether the supplied secret hashes to the stored value. The time taken does not depend on where the two
/// differ, so a caller cannot guess the secret byte by byte.
bool SecretMatches(std::string_view supplied, const SecretHash& stored);

}  // namespace gmserver
