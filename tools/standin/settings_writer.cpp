#include "settings_writer.h"

#include <filesystem>
#include <system_error>

#include "ini_update.h"

namespace {

constexpr char kLoopback[] = "127.0.0.1";

}  // namespace

bool WriteStandinSettings(const std::string& programDir, const StandinSettings& s, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dir(programDir);
  fs::create_directories(dir / "settings", ec);
  if (ec) {
    *error = "cannot create " + (dir / "settings").string() + ": " + ec.message();
    return false;
  }
  // The numbered switch hosts are all this one server: the pattern holds no number. Served
  // over HTTPS, the hosts carry the scheme and the port, which makes the launcher secure.
  const std::string host = s.secure ? "https://" + std::string(kLoopback) + ":" + std::to_string(s.port) : kLoopback;
  IniValues service = {{"SwitchHost", host},      {"SwitchHostPattern", host},
                       {"LogisticsHost", host},   {"UpdateHost", host},
                       {"PublicKey", s.modulusHex},    {"LoginKey", s.loginKey},
                       {"LoginIV", s.loginIv}};
  if (!s.publisher.empty()) service.push_back({"Publisher", s.publisher});
  if (!s.trustAnchors.empty()) service.push_back({"TrustAnchors", s.trustAnchors});
  if (s.timeoutMs > 0) service.push_back({"TimeoutMs", std::to_string(s.timeoutMs)});
  std::string hostPort = std::string(kLoopback) + ":" + std::to_string(s.port);
  IniValues testServer = {{"SWIserver", hostPort}, {"UPDserver", hostPort}};
  return UpdateIniSection((dir / "launcher.ini").string(), "Service", service, error) &&
         UpdateIniSection((dir / "settings" / "client.ini").string(), "TestServer", testServer, error);
}
