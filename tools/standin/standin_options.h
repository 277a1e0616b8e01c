// The stand-in's command line.
#pragma once

#include <string>
#include <vector>

struct StandinOptions {
  int port = 0;                     // --port N (0: a free port)
  std::string keyFile;              // --key FILE.pem
  std::string accountsFile;         // --accounts FILE
  std::string filesDir;             // --files DIR
  std::string settingsDir;          // --write-settings PROGRAMDIR
  std::string publisher;            // --publisher NAME
  std::string trustAnchors;         // --trust-anchors PATH
  long long timeoutMs = 0;          // --timeout-ms N
  std::string loginKey;             // --login-key K (16 characters)
  std::string loginIv;              // --login-iv V (16 characters)
  std::vector<std::string> faults;  // --fault FORM (repeatable)
  std::string tlsCert;              // --tls-cert FILE.pem: serve HTTPS with this certificate
  std::string tlsKey;               // --tls-key FILE.pem: its private key
  std::string pacProxy;             // --pac-proxy HOST:PORT: GET /proxy.pac names it for the service
  bool help = false;
};

// False with a message for an unknown option, a missing value or a bad number.
bool ParseStandinOptions(int argc, char** argv, StandinOptions* o, std::string* error);
const char* StandinUsage();
