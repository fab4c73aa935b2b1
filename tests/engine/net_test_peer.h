#pragma once
// A local HTTPS peer for the web-request tests: cpp-httplib's SSLServer on 127.0.0.1 in its own thread,
// with a throw-away CA and server certificate made with OpenSSL when the test runs.
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

/// A key and a certificate, owned.
struct KeyAndCert {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};

/// A self-signed CA.
KeyAndCert MakeCa(const std::string& commonName);
/// A server certificate signed by the CA; `altNames` in OpenSSL's form, e.g. "IP:127.0.0.1,DNS:localhost".
KeyAndCert MakeServerCert(const KeyAndCert& ca, const std::string& altNames);
/// Writes the certificate as PEM.
void WritePem(const X509* cert, const std::filesystem::path& file);

/// What the peer saw of one request.
struct SeenRequest {
    std::string path;
    std::string body;
    std::multimap<std::string, std::string> params;
    std::string expect;
    std::string transferEncoding;
};

class TestPeer {
public:
    /// Serves: POST /echo (200, records the request, answers "ok"), GET /hello (200 "hello"),
    /// POST /fail (500 "server trouble"), POST /slow (answers only once Release is called), GET /big
    /// (1 MiB with its length), GET /endless (chunks until the client hangs up).
    TestPeer(const KeyAndCert& serverCert);
    ~TestPeer();

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<SeenRequest> Seen();
    /// Lets the slow handlers answer.
    void Release();

private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<SeenRequest> seen_;
};

}  // namespace test
