#include "standin/certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace orvane::standin {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Seconds in a day, for the validity offsets.
constexpr long kDay = 24L * 60 * 60;

// Turns each OpenSSL failure into an exception named by the step that failed.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what + " failed");
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Check(key != nullptr, "key generation");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  // Giving the issuer here lets keyid:always pull the subject key identifier from the issuing
  // certificate.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  Check(ext != nullptr, "extension");
  const bool added = X509_add_ext(cert, ext, -1) == 1;
  // Freed before the check so that a throw does not leak the extension.
  X509_EXTENSION_free(ext);
  Check(added, "adding an extension");
}

CertPtr NewCertificate(EVP_PKEY* key, const char* commonName) {
  CertPtr cert(X509_new(), X509_free);
  Check(cert != nullptr, "X509_new");
  // X.509 versions count from zero, so 2 makes a version 3 certificate, which extensions need.
  Check(X509_set_version(cert.get(), 2) == 1, "version");
  unsigned char serial[16];
  Check(RAND_bytes(serial, sizeof serial) == 1, "serial number");
  // Clearing the top bit keeps the DER integer positive, as a serial number must be.
  serial[0] &= 0x7F;  // Positive.
  BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
  Check(number != nullptr, "serial number");
  const bool serialSet = BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr;
  BN_free(number);
  Check(serialSet, "serial number");
  // Starts a day back, so a clock running slightly behind still finds the certificate valid.
  Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kDay) != nullptr, "validity");
  Check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650 * kDay) != nullptr, "validity");
  Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  // The issuer name is left to the caller: the authority names itself, the server names the
  // authority.
  X509_NAME* name = X509_get_subject_name(cert.get());
  Check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Orvane stand-in"), -1,
                                   -1, 0) == 1,
        "subject");
  Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) == 1,
        "subject");
  return cert;
}

std::string Pem(const std::function<int(BIO*)>& write) {
  BioPtr bio(BIO_new(BIO_s_mem()), BIO_free);
  // The writer must return 1; anything else throws before the buffer is read.
  Check(bio != nullptr && write(bio.get()) == 1, "PEM writing");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // The data belongs to the BIO, so it is copied into the string before the BIO is freed.
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

Credentials MakeLoopbackCredentials() {
  const KeyPtr authorityKey = NewKey();
  const CertPtr authority = NewCertificate(authorityKey.get(), "Orvane stand-in authority");
  // Self-signed: the issuer is the authority's own subject.
  Check(X509_set_issuer_name(authority.get(), X509_get_subject_name(authority.get())) == 1,
        "issuer");
  AddExtension(authority.get(), authority.get(), NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(authority.get(), authority.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // The server's authority key identifier below is taken from this, so it must be added before the
  // server certificate is built.
  AddExtension(authority.get(), authority.get(), NID_subject_key_identifier, "hash");
  Check(X509_sign(authority.get(), authorityKey.get(), EVP_sha256()) > 0, "signing");

  const KeyPtr serverKey = NewKey();
  const CertPtr server = NewCertificate(serverKey.get(), "localhost");
  Check(X509_set_issuer_name(server.get(), X509_get_subject_name(authority.get())) == 1, "issuer");
  AddExtension(server.get(), authority.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), authority.get(), NID_key_usage,
               "critical,digitalSignature,keyEncipherment");
  AddExtension(server.get(), authority.get(), NID_ext_key_usage, "serverAuth");
  // Clients match the host they dialled against these names, so both the name and the loopback
  // address are listed.
  AddExtension(server.get(), authority.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  AddExtension(server.get(), authority.get(), NID_subject_key_identifier, "hash");
  AddExtension(server.get(), authority.get(), NID_authority_key_identifier, "keyid:always");
  // Signed with the authority's key, so a client trusting authorityPem accepts it.
  Check(X509_sign(server.get(), authorityKey.get(), EVP_sha256()) > 0, "signing");

  Credentials credentials;
  credentials.certificatePem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, server.get()); });
  credentials.privateKeyPem = Pem([&](BIO* b) {
    // No cipher is given, so the key is written unencrypted.
    return PEM_write_bio_PrivateKey(b, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
  credentials.authorityPem = Pem([&](BIO* b) { return PEM_write_bio_X509(b, authority.get()); });
  return credentials;
}

}  // namespace orvane::standin
