// Throw-away TLS certificates for serving the stand-in over HTTPS, made on first use with
// the stand-in's script (tools/standin/make-tls-pki.sh) in a temporary folder that is
// removed at exit. Names are those the script documents: "ca", "server", "wrong-name",
// "foreign".
#pragma once

#include <string>
#include <vector>

#include "platform/http_transport.h"

class TlsKit {
 public:
  static const TlsKit& Get();

  bool Ok() const { return ok_; }
  std::string Cert(const std::string& name) const { return dir_ + "/" + name + ".pem"; }
  std::string Key(const std::string& name) const { return dir_ + "/" + name + ".key"; }
  std::string CaPem() const { return Cert("ca"); }
  // The stand-in's arguments that make it serve HTTPS with the named certificate.
  std::vector<std::string> StandinArgs(const std::string& name) const {
    return {"--tls-cert", Cert(name), "--tls-key", Key(name)};
  }

 private:
  TlsKit();
  ~TlsKit();
  std::string dir_;
  bool ok_ = false;
};

// HTTPS connections opened while it lives trust the CAs of this PEM file instead of the
// system's store (empty: the system's store).
struct ScopedHttpsTrust {
  explicit ScopedHttpsTrust(const std::string& caFile) { SetHttpsTrustFileForTests(caFile); }
  ~ScopedHttpsTrust() { SetHttpsTrustFileForTests(""); }
  ScopedHttpsTrust(const ScopedHttpsTrust&) = delete;
  ScopedHttpsTrust& operator=(const ScopedHttpsTrust&) = delete;
};
