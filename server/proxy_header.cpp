/*
 * Recognises a binary PROXY header at the start of some bytes and takes it off a socket. The
 * socket function peeks first, lets the parser judge what has arrived, then reads again for
 * exactly the parsed size, so whatever follows the header stays queued. An incomplete or invalid
 * header consumes nothing.
 */
#include "server/proxy_header.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace gmserver {

namespace {

constexpr std::array<uint8_t, 12> kSignature{0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0x0D,
                                             0x0A, 0x51, 0x55, 0x49, 0x54, 0x0A};
constexpr size_t kFixedPart = 16;
// The largest header we accept: addresses of a Unix socket pair plus some extensions.
constexpr size_t kMaxHeader = kFixedPart + 512;

ProxyHeader Invalid() {
    ProxyHeader header;
    header.state = ProxyHeader::State::kInvalid;
    return header;
}

}  // namespace

ProxyHeader ParseProxyHeader(std::span<const uint8_t> bytes) {
    ProxyHeader header;
    // With fewer than 12 bytes only those present are compared, so a matching prefix stays
    // incomplete while a wrong byte is refused at once.
    size_t compared = std::min(bytes.size(), kSignature.size());
    if (std::memcmp(bytes.data(), kSignature.data(), compared) != 0) return Invalid();
    if (bytes.size() < kFixedPart) return header;
    uint8_t version = bytes[12] >> 4, command = bytes[12] & 0x0F, family = bytes[13] >> 4;
    // The length is big-endian and leaves out the fixed part: 0x00 0x0C gives 12, so a header of
    // 28 bytes.
    size_t length = static_cast<size_t>(bytes[14]) << 8 | bytes[15];
    if (version != 2 || command > 1 || kFixedPart + length > kMaxHeader) return Invalid();
    if (bytes.size() < kFixedPart + length) return header;
    header.size = kFixedPart + length;
    header.state = ProxyHeader::State::kComplete;
    if (command == 0) return header;  // LOCAL: the balancer's own connection
    const uint8_t* address = bytes.data() + kFixedPart;
    char text[INET6_ADDRSTRLEN] = {};
    // Two addresses and two 2-byte ports must fit: 4+4+2+2 is 12, 16+16+2+2 is 36. The source
    // address comes first, and extensions may make the length larger.
    if (family == 1 && length >= 12) {
        ::inet_ntop(AF_INET, address, text, sizeof text);
    } else if (family == 2 && length >= 36) {
        ::inet_ntop(AF_INET6, address, text, sizeof text);
    } else {
        // A fresh value drops the size and the complete state set above.
        return Invalid();
    }
    header.clientAddress = text;
    return header;
}

std::optional<std::string> TakeProxyHeader(int fd, const std::string& peer) {
    std::array<uint8_t, kMaxHeader> buffer{};
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n <= 0) return std::nullopt;
    ProxyHeader header = ParseProxyHeader(std::span(buffer.data(), static_cast<size_t>(n)));
    if (header.state != ProxyHeader::State::kComplete) return std::nullopt;
    // Only the header is taken; the TLS handshake behind it stays for the server to read.
    if (::recv(fd, buffer.data(), header.size, MSG_DONTWAIT) != static_cast<ssize_t>(header.size))
        return std::nullopt;
    return header.clientAddress.empty() ? peer : header.clientAddress;
}

}  // namespace gmserver
