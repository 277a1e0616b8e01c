#include "config/service_settings.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "build_config.h"
#include "config/folder_layout.h"
#include "config/ini_engine.h"
#include "config/ini_file.h"
#include "config/settings_keys.h"
#include "platform/absolute_path.h"

namespace {

constexpr int kDefaultTimeoutMs = 60000;
constexpr int kMinTimeoutMs = 100;     // a tenth of a second: the tests' silent servers cost little
constexpr int kMaxTimeoutMs = 600000;  // ten minutes
constexpr size_t kLoginSecretLength = 16;  // AES-128 key and initialisation vector
constexpr size_t kMaxHostName = 255;

std::string ReadSetting(const ini::Document& ini, const char* key, const char* defaultValue) {
  return ini::ReadString(ini, keys::kServiceSection, key, std::string(defaultValue), IniFile::kMaxValue);
}

// The login exchange needs exactly 16 characters; anything else counts as not configured,
// so no caller ever takes 16 bytes from a shorter value.
std::string ReadLoginSecret(const ini::Document& ini, const char* key) {
  std::string value = ReadSetting(ini, key, "");
  return value.size() == kLoginSecretLength ? value : std::string();
}

bool NamesHttps(const std::string& host) { return strncasecmp(host.c_str(), "https://", 8) == 0; }

// The scopes alive, innermost last.
std::vector<const ServiceSettingsScope*>& Scopes() {
  static std::vector<const ServiceSettingsScope*> scopes;
  return scopes;
}

ServiceSettings ReadServiceSettings() {
  const std::string& folder = Layout().ProgramFolder;
  // One read of the file for every key.
  ini::Document ini;
  ini.Load(folder + keys::kLauncherIni);  // unreadable: empty, so every key takes its default
  ServiceSettings s;
  s.switchHost = ReadSetting(ini, keys::kSwitchHost, LAUNCHER_DEFAULT_SWITCH_HOST);
  s.switchHostPattern = ReadSetting(ini, keys::kSwitchHostPattern, LAUNCHER_DEFAULT_SWITCH_HOST_PATTERN);
  s.logisticsHost = ReadSetting(ini, keys::kLogisticsHost, LAUNCHER_DEFAULT_LOGISTICS_HOST);
  s.updateHost = ReadSetting(ini, keys::kUpdateHost, LAUNCHER_DEFAULT_UPDATE_HOST);
  s.publicKey = ReadSetting(ini, keys::kPublicKey, LAUNCHER_DEFAULT_PUBLIC_KEY);
  s.loginKey = ReadLoginSecret(ini, keys::kLoginKey);
  s.loginIV = ReadLoginSecret(ini, keys::kLoginIV);
  s.publisher = ReadSetting(ini, keys::kPublisher, LAUNCHER_DEFAULT_PUBLISHER);
  s.trustAnchors = ReadSetting(ini, keys::kTrustAnchors, "");
  // An absolute path stays as it is ("/..."; on Windows also "C:\...", "C:/..." and
  // "\\server\share\..."); anything else is relative to the program folder.
  if (!s.trustAnchors.empty() && !IsAbsolutePath(s.trustAnchors)) s.trustAnchors = folder + s.trustAnchors;
  s.timeoutMs = ini::ReadInt(ini, keys::kServiceSection, keys::kTimeoutMs, kDefaultTimeoutMs);
  // A time-out of zero would mean "wait for ever" to the transport; any other value is held
  // to a range the transport's arithmetic (seconds rounded up, deadlines) takes without
  // overflowing and a customer would still wait for.
  if (s.timeoutMs <= 0) s.timeoutMs = kDefaultTimeoutMs;
  s.timeoutMs = std::clamp(s.timeoutMs, kMinTimeoutMs, kMaxTimeoutMs);
  s.secure = ini::ReadInt(ini, keys::kServiceSection, keys::kSecure, 0) != 0 || NamesHttps(s.switchHost) ||
             NamesHttps(s.switchHostPattern) || NamesHttps(s.logisticsHost) || NamesHttps(s.updateHost);
  return s;
}

}  // namespace

ServiceSettings LoadServiceSettings() {
  const std::vector<const ServiceSettingsScope*>& scopes = Scopes();
  return scopes.empty() ? ReadServiceSettings() : scopes.back()->Settings();
}

ServiceSettingsScope::ServiceSettingsScope() : settings_(ReadServiceSettings()) { Scopes().push_back(this); }

ServiceSettingsScope::~ServiceSettingsScope() {
  std::vector<const ServiceSettingsScope*>& scopes = Scopes();
  scopes.erase(std::find(scopes.begin(), scopes.end(), this));
}

std::string NumberedSwitchHost(const ServiceSettings& s, int n) {
  // The pattern comes from a settings file, so it is never used as a printf format: only the
  // first "%d" is replaced and "%%" stands for "%"; anything else is copied as it is.
  std::string out;
  bool numbered = false;
  const std::string& p = s.switchHostPattern;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%' && i + 1 < p.size()) {
      if (p[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (p[i + 1] == 'd' && !numbered) {
        out += std::to_string(n);
        numbered = true;
        ++i;
        continue;
      }
    }
    out += p[i];
  }
  if (out.size() > kMaxHostName) out.resize(kMaxHostName);
  return out;
}
