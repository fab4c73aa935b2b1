#pragma once
// The process-wide runner of web requests: one libcurl multi handle, advanced by Poll once a frame on the
// main thread. Poll never waits on the network. libcurl runs without signals (CURLOPT_NOSIGNAL) and
// resolves names on its own thread.
//
// TLS peers are always verified (certificate chain and host name). SetExtraCaFile adds certificates to
// the trusted set without replacing the system bundle: the system bundle and the extra file are joined in
// memory and handed to libcurl as CURLOPT_CAINFO_BLOB (libcurl keeps using its CA folder as well).
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class WebRequest;

class WebRequests {
public:
    /// Advances every request and raises the completions; returns at once.
    static void Poll();
    /// Requests sent and not yet done.
    static int ActiveCount();
    /// Aborts every request in flight (their Completed handlers run); for quitting.
    static void AbortAll();

    /// Trusts the certificates in this PEM file in addition to the system's; an empty path removes it.
    /// False (and an error in the log naming the file) when it cannot be read or holds no certificate;
    /// the previous setting is then kept. Applies to requests sent afterwards.
    static bool SetExtraCaFile(const std::filesystem::path& file);
    /// The bundle the extra file is added to; empty means libcurl's built-in system bundle.
    static void SetCaBundle(const std::filesystem::path& file);

private:
    friend class WebRequest;
    static bool Start(WebRequest& request);
    static void Stop(WebRequest& request);
    static void Defer(const std::shared_ptr<WebRequest>& request);
    /// Sets the trusted certificates on a transfer; `keep` holds the memory libcurl reads them from.
    static void ApplyTrust(void* easy, std::shared_ptr<const std::string>& keep);
};

}  // namespace engine
