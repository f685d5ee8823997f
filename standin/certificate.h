// TLS credentials for loopback: a certificate authority made for this run
// and a server certificate it signed for 127.0.0.1 and localhost.
#pragma once

#include <string>

namespace orvane::standin {

struct Credentials {
  std::string certificatePem;  // The server's certificate.
  std::string privateKeyPem;   // Its key.
  std::string authorityPem;    // What a client trusts (--ca-out).
};

// Throws std::runtime_error when OpenSSL fails.
Credentials MakeLoopbackCredentials();

}  // namespace orvane::standin
