/*
 * Keeps a certificate authority and the server certificate it signs as PEM files, and replaces
 * whatever can't be used any more. EnsureTlsIdentity loads the CA pair first, because the server
 * pair is judged against it, so a replaced CA always brings a new server certificate. Both kinds
 * come from MakeCertificate, where a null issuer means self-signed. A file that can't be loaded
 * comes back as null and counts as missing, while a failure during creation throws through Check.
 */
#include "server/tls_identity.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/core/bounded_file.h"
#include "server/file_store.h"

namespace gmserver {

namespace {

// The free function is part of the type, so a deleter holds no state and a new OpenSSL type needs
// only one more alias.
template <auto Free>
struct Deleter {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;

constexpr int kCaDays = 3650;
constexpr int kServerDays = 825;
// A certificate counts as usable only while more than 30 days remain. A server certificate made
// for 825 days is therefore replaced by the first call after about day 795.
constexpr long kRenewBeforeSeconds = 30L * 24 * 3600;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("creating the TLS identity failed: ") + what);
}

KeyPtr GenerateKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    return key;
}

// X509_add_ext stores its own copy, so the extension made here is still freed on return. The -1
// appends it after those already present.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, ctx, nid, value));
    Check(ext != nullptr && X509_add_ext(cert, ext.get(), -1) == 1, "certificate extension");
}

// issuer/issuerKey are null for the self-signed CA.
CertPtr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, int days) {
    CertPtr cert(X509_new());
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    Check(cert != nullptr && X509_set_version(cert.get(), 2) == 1, "certificate");

    unsigned char serial[16];
    Check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
    serial[0] &= 0x7F;  // serial numbers are positive
    BnPtr bn(BN_bin2bn(serial, sizeof serial, nullptr));
    Check(bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())) != nullptr, "serial number");

    // An hour of slack lets a client whose clock runs a little behind accept a certificate made just now.
    Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
              X509_time_adj_ex(X509_getm_notAfter(cert.get()), days, 0, nullptr) != nullptr,
          "validity");
    Check(X509_set_pubkey(cert.get(), key) == 1, "public key");

    // This points into the certificate itself: the entries added below change it directly, and the
    // pointer must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Bumpa local GM server"), -1, -1,
                                     0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0) == 1,
          "subject");
    // The name is copied at this moment, so for the self-signed CA the subject entries must
    // already be filled in.
    Check(X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells the extension builder whose keys and names to use. For the CA, issuer and
    // subject are the same certificate.
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    // The hash is taken from the certificate's public key, so the key has to be set before this.
    AddExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash");
    if (issuer) {
        // This copies the issuer's subject key identifier, which the CA received from the line
        // above when it was made.
        AddExtension(cert.get(), &ctx, NID_authority_key_identifier, "keyid:always");
        AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    } else {
        // With pathlen:0 the CA can sign server certificates but no further CA below it.
        AddExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        AddExtension(cert.get(), &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers everything set above. On success X509_sign
    // returns the signature's size, hence the test for more than 0.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return cert;
}

std::string ToPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "writing a certificate");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string ToPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    std::string pem(data, static_cast<size_t>(size));
    // The text must be copied out first, as this overwrites the BIO's own buffer.
    OPENSSL_cleanse(data, static_cast<size_t>(size));
    return pem;
}

std::optional<BioPtr> OpenPem(const std::filesystem::path& path) {
    auto text = ReadWholeFile(path, engine::file_limits::kCertificates);
    if (!text) return std::nullopt;
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || BIO_write(bio.get(), text->data(), static_cast<int>(text->size())) !=
                    static_cast<int>(text->size())) {
        return std::nullopt;
    }
    // BIO_write has copied the text by now, so this buffer, which may hold a private key, can be
    // wiped.
    OPENSSL_cleanse(text->data(), text->size());
    return bio;
}

CertPtr LoadCert(const std::filesystem::path& path) {
    auto bio = OpenPem(path);
    return CertPtr(bio ? PEM_read_bio_X509(bio->get(), nullptr, nullptr, nullptr) : nullptr);
}

KeyPtr LoadKey(const std::filesystem::path& path) {
    auto bio = OpenPem(path);
    return KeyPtr(bio ? PEM_read_bio_PrivateKey(bio->get(), nullptr, nullptr, nullptr) : nullptr);
}

// X509_cmp_time returns 0 when it can't read the time, so testing for more than 0 treats an
// unreadable end date as expired.
bool StillValid(X509* cert) {
    time_t renewAt = std::time(nullptr) + kRenewBeforeSeconds;
    return X509_cmp_time(X509_get0_notAfter(cert), &renewAt) > 0;
}

}  // namespace

TlsFiles EnsureTlsIdentity(const std::filesystem::path& dir,
                           const std::function<void(std::string_view)>& note) {
    EnsureDirectory(dir);
    TlsFiles files{dir / "ca.pem", dir / "ca-key.pem", dir / "server.pem", dir / "server-key.pem"};

    CertPtr ca = LoadCert(files.caCert);
    KeyPtr caKey = LoadKey(files.caKey);
    bool newCa = false;
    // Key and certificate are written separately, so a run stopped between the two writes can
    // leave a pair that doesn't match. The key check catches that and both are made again.
    if (!ca || !caKey || X509_check_private_key(ca.get(), caKey.get()) != 1 || !StillValid(ca.get())) {
        caKey = GenerateKey();
        ca = MakeCertificate(caKey.get(), "Bumpa local GM CA", nullptr, nullptr, kCaDays);
        WriteFileAtomically(files.caKey, ToPem(caKey.get()), 0600);
        WriteFileAtomically(files.caCert, ToPem(ca.get()), 0644);
        newCa = true;
        note("created a new certificate authority: " + files.caCert.string());
    }

    CertPtr server = LoadCert(files.serverCert);
    KeyPtr serverKey = LoadKey(files.serverKey);
    // The tests run left to right, so the null checks protect the calls after them. X509_verify
    // checks the signature against the current CA key, which refuses a certificate signed by
    // another CA.
    bool serverOk = !newCa && server && serverKey &&
                    X509_check_private_key(server.get(), serverKey.get()) == 1 &&
                    X509_verify(server.get(), caKey.get()) == 1 && StillValid(server.get()) &&
                    X509_check_ip_asc(server.get(), "127.0.0.1", 0) == 1;
    if (!serverOk) {
        serverKey = GenerateKey();
        server = MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), kServerDays);
        WriteFileAtomically(files.serverKey, ToPem(serverKey.get()), 0600);
        WriteFileAtomically(files.serverCert, ToPem(server.get()), 0644);
        note("created a new server certificate: " + files.serverCert.string());
    }
    // Failed loads leave entries in OpenSSL's per-thread error queue, where later code could
    // mistake them for its own errors.
    ERR_clear_error();
    return files;
}

}  // namespace gmserver
