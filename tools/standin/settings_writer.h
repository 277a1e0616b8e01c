// Points a launcher's program folder at this stand-in: launcher.ini section "Service"
// (hosts, public modulus, login-exchange key) and the base client.ini in settings/,
// section "TestServer" (switch and update server overrides).
#pragma once

#include <string>

struct StandinSettings {
  int port = 0;
  std::string modulusHex;
  std::string loginKey;
  std::string loginIv;
  std::string publisher;     // written only when given
  std::string trustAnchors;  // written only when given
  long long timeoutMs = 0;   // written only when above 0
  bool secure = false;       // hosts written "https://127.0.0.1:<port>"
};

bool WriteStandinSettings(const std::string& programDir, const StandinSettings& s, std::string* error);
