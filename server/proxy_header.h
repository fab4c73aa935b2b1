#pragma once
// The PROXY protocol (version 2) header that a load balancer sends first on each connection it passes
// on, naming the client it came from. With it, the TLS session still ends here (the game's certificate
// and CA file stay as they are) and the per-address caps count the player's address, not the balancer's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace gmserver {

struct ProxyHeader {
    enum class State { kIncomplete, kInvalid, kComplete } state = State::kIncomplete;
    /// Bytes the header takes, once complete.
    size_t size = 0;
    /// The client's address; empty for the balancer's own connections (its health checks).
    std::string clientAddress;
};

ProxyHeader ParseProxyHeader(std::span<const uint8_t> bytes);

/// Takes the header off a connection whose first bytes have arrived, without waiting: the balancer sends
/// it in one piece right after connecting. The client's address, `peer` for a health check, or nothing
/// when the connection does not start with a whole, well-formed header.
std::optional<std::string> TakeProxyHeader(int fd, const std::string& peer);

}  // namespace gmserver
