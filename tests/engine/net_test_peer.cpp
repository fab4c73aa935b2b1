/*
 * Makes short-lived certificates and runs the HTTPS server that the web-request tests talk to. A
 * CA comes first, then server certificates signed with its key, then a peer that serves one of
 * them from its own thread. The handlers run outside the test's thread, so the recorded requests
 * and the release flag they share with it are guarded by one mutex. On destruction, waiting
 * handlers are let go before the server is stopped and its thread joined.
 */
#include "net_test_peer.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>

namespace test {

namespace {

// The context tells OpenSSL whose key and name a value refers to; "hash", for one, is computed
// from the subject's public key, so that must be set already. A failed ASSERT leaves only this
// helper, not the caller.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    ASSERT_NE(ext, nullptr) << value;
    // The certificate takes a copy, so `ext` still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns the certificate unsigned. The signature covers the extensions, so callers add those
// first and sign last. Without an issuer the certificate names itself as issuer.
KeyAndCert MakeCert(const std::string& commonName, const KeyAndCert* issuer, long serial) {
    KeyAndCert out;
    out.key.reset(EVP_EC_gen("P-256"));
    out.cert.reset(X509_new());
    X509* x = out.cert.get();
    // The field counts from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Valid from an hour ago, so a small clock difference does not make it not yet valid, and for
    // a day from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, out.key.get());
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(x, issuer ? X509_get_subject_name(issuer->cert.get()) : name);
    return out;
}

}  // namespace

KeyAndCert MakeCa(const std::string& commonName) {
    static long serial = 1;
    KeyAndCert ca = MakeCert(commonName, nullptr, serial++);
    X509* x = ca.cert.get();
    AddExtension(x, x, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(x, x, NID_subject_key_identifier, "hash");
    X509_sign(x, ca.key.get(), EVP_sha256());
    return ca;
}

KeyAndCert MakeServerCert(const KeyAndCert& ca, const std::string& altNames) {
    // Server serials start at 1000 and those of CAs at 1, and each call takes the next, so no two
    // certificates of one run share a number until 999 CAs exist.
    static long serial = 1000;
    KeyAndCert leaf = MakeCert("test peer", &ca, serial++);
    X509* x = leaf.cert.get();
    AddExtension(x, ca.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(x, ca.cert.get(), NID_key_usage, "critical,digitalSignature");
    AddExtension(x, ca.cert.get(), NID_ext_key_usage, "serverAuth");
    // The subject is just "test peer", so the host check has only these names to go by.
    AddExtension(x, ca.cert.get(), NID_subject_alt_name, altNames.c_str());
    // Signed with the CA's key, not the leaf's own.
    X509_sign(x, ca.key.get(), EVP_sha256());
    return leaf;
}

void WritePem(const X509* cert, const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    PEM_write_X509(f, cert);
    std::fclose(f);
}

TestPeer::TestPeer(const KeyAndCert& serverCert)
    : server_(std::make_unique<httplib::SSLServer>(serverCert.cert.get(), serverCert.key.get())) {
    // Copied into the /echo handler, so it outlives the constructor, but it holds `this`: the
    // server must not run on after the peer is gone.
    auto record = [this](const httplib::Request& req) {
        SeenRequest seen{req.path,
                         req.body,
                         {},
                         req.get_header_value("Expect"),
                         req.get_header_value("Transfer-Encoding")};
        for (auto& [k, v] : req.params) seen.params.emplace(k, v);
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
    };
    server_->Post("/echo", [record](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content("ok", "text/plain");
    });
    server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    server_->Post("/fail", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("server trouble", "text/plain");
    });
    server_->Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        // The wait gives up the mutex, so other handlers and Release can go on. The condition is
        // checked first, so a Release that came earlier is not missed, and after 30 seconds the
        // answer goes out anyway.
        released_.wait_for(lock, std::chrono::seconds(30), [this] { return isReleased_; });
        res.set_content("late", "text/plain");
    });
    server_->Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1u << 20, '['), "application/json");
    });
    // Without a length and without end, until the client hangs up.
    server_->Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [](size_t, httplib::DataSink& sink) {
            static const std::string chunk(16384, '[');
            // The offset is ignored and the same 16 KiB go out on each call; a failed write, once
            // the client is gone, ends the answer.
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // One request per connection: a kept-alive client connection would hold up the server's stop.
    server_->set_keep_alive_max_count(1);
    // Bound here rather than in the thread, so the port is known when the constructor returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Waits for the server to be running, for about a second at most (500 x 2 ms).
    for (int i = 0; i < 500 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TestPeer::~TestPeer() {
    // Has to come first: a /slow handler still waiting could otherwise hold up the shutdown for up
    // to 30 seconds.
    Release();
    server_->stop();
    thread_.join();
}

std::vector<SeenRequest> TestPeer::Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
}

void TestPeer::Release() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so it cannot slip in between a handler's check and its sleep. It is
        // never reset: later /slow requests answer at once.
        isReleased_ = true;
    }
    released_.notify_all();
}

}  // namespace test
