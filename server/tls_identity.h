#pragma once
// The server's own small certificate authority and the certificate it serves for 127.0.0.1 and localhost.
#include <filesystem>
#include <functional>
#include <string_view>

namespace gmserver {

struct TlsFiles {
    std::filesystem::path caCert;
    std::filesystem::path caKey;
    std::filesystem::path serverCert;
    std::filesystem::path serverKey;
};

/// Makes sure `dir` holds a CA and a server certificate signed by it, creating what is missing and renewing
/// what is damaged or expires within 30 days (a new CA also gets a new server certificate). The private keys
/// are owner-only files. `note` hears one line per thing created. Throws std::runtime_error on failure.
TlsFiles EnsureTlsIdentity(const std::filesystem::path& dir,
                           const std::function<void(std::string_view)>& note);

}  // namespace gmserver
