// The implementer-supplied service settings: launcher.ini (program folder, single file),
// section "Service", each key falling back to its build-time default.
#pragma once

#include <string>

struct ServiceSettings {
  std::string switchHost;
  std::string switchHostPattern;  // one %d for the number
  std::string logisticsHost;
  std::string updateHost;
  std::string publicKey;     // RSA modulus, 256 hex digits, big-endian
  std::string loginKey;      // 16 characters, or empty: no built-in value
  std::string loginIV;       // 16 characters, or empty
  std::string publisher;     // common name the installer's signer must carry
  std::string trustAnchors;  // PEM file path resolved against the program folder, or empty
  int timeoutMs = 60000;
  // Every service host is reached over HTTPS: "Secure" is not 0, or one of the hosts above
  // is written "https://...". The servers that the service's replies name are then reached
  // over HTTPS too, so a secure switch never sends the login on to a plain server.
  bool secure = false;
};

// The settings of launcher.ini in the program folder (Layout().ProgramFolder): those of the
// innermost ServiceSettingsScope alive, else read afresh.
ServiceSettings LoadServiceSettings();

// Reads launcher.ini once and, while it lives, gives those settings to every
// LoadServiceSettings: the launcher never writes that file, so one attempt at the service
// (its requests, the sealing of their credentials) need not read it once per request.
// Main thread only, like the requests.
class ServiceSettingsScope {
 public:
  ServiceSettingsScope();
  ~ServiceSettingsScope();
  ServiceSettingsScope(const ServiceSettingsScope&) = delete;
  ServiceSettingsScope& operator=(const ServiceSettingsScope&) = delete;
  const ServiceSettings& Settings() const { return settings_; }

 private:
  ServiceSettings settings_;
};
// The numbered switch host for index n (pattern with %d), at most 255 characters.
std::string NumberedSwitchHost(const ServiceSettings& s, int n);
