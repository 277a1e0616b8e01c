/*
 * Builds a text report of the settings in use and decides whether they can be used. CheckSettings
 * loads the settings once and hands each value, with the problem its checker found, to a Report,
 * which adds the lines to the text. A problem does not end the run, so one report lists them all.
 * The verdict starts as usable and is only ever cleared, so a single problem decides the closing
 * line.
 */
#include "app/settings_check.h"

#include "build_config.h"
#include "config/host_syntax.h"
#include "config/service_settings.h"
#include "config/settings_keys.h"
#include "platform/trust_anchor_list.h"

namespace {

// The switch hosts the check-flags request may try: the default, then numbers 1 to 3.
constexpr int kNumberedSwitchHosts = 3;

class Report {
 public:
  void Line(const std::string& text) { out.text += text + "\n"; }
  // A setting line, and why it cannot be used when problem is not empty.
  void Setting(const char* name, const std::string& value, const std::string& problem = "") {
    // An empty value is shown as "(empty)" but does not by itself change the verdict; only a
    // problem text does.
    Line(std::string(name) + ": " + (value.empty() ? "(empty)" : value));
    if (!problem.empty()) Unusable(problem);
  }
  void Unusable(const std::string& why) {
    Line("  unusable: " + why);
    out.usable = false;
  }
  SettingsReport out{"", true};
};

const char* YesNo(bool on) { return on ? "on" : "off"; }

}  // namespace

SettingsReport CheckSettings() {
  Report r;
  const ServiceSettings s = LoadServiceSettings();

  // The column macro must be a string literal, since it is joined to its neighbours at compile
  // time.
  r.Setting("Shop", std::string(LAUNCHER_SHOP_TITLE) + " (localisation column " LAUNCHER_LOCALISATION_COLUMN ")");
  r.Setting("Page flow", std::string(LAUNCHER_HAS_HOME_AND_FORM ? "Home and form pages, then " : "") +
                             (LAUNCHER_AUTH_LOGIN_PASSWORD ? "login and password" : "access code") +
                             " (LAUNCHER_HAS_HOME_AND_FORM " + YesNo(LAUNCHER_HAS_HOME_AND_FORM) +
                             ", LAUNCHER_AUTH_LOGIN_PASSWORD " + YesNo(LAUNCHER_AUTH_LOGIN_PASSWORD) + ")");
  r.Setting(keys::kSwitchHost, s.switchHost, HostProblem(s.switchHost));
  std::string numbered;
  for (int n = 1; n <= kNumberedSwitchHosts; ++n) numbered += (n > 1 ? ", " : "") + NumberedSwitchHost(s, n);
  r.Setting(keys::kSwitchHostPattern, s.switchHostPattern + " (" + numbered + ")",
            SwitchPatternProblem(s.switchHostPattern));
  r.Setting(keys::kLogisticsHost, s.logisticsHost, HostProblem(s.logisticsHost));
  r.Setting(keys::kUpdateHost, s.updateHost, HostProblem(s.updateHost));
  r.Setting(keys::kSecure, s.secure ? "on: every service host over HTTPS" : "off: plain HTTP");
  r.Setting(keys::kTimeoutMs, std::to_string(s.timeoutMs));
  // An override gets a line only when one is found; host and port are then checked joined by a
  // colon, and a bad one makes the settings unusable too.
  for (const char* key : {keys::kSwiServer, keys::kUpdServer}) {
    std::string host, port;
    if (TestServerOverride(key, &host, &port))
      r.Setting((std::string("client.ini ") + keys::kTestServerSection + " " + key).c_str(), host + ":" + port,
                HostProblem(host + ":" + port));
  }

  std::string keyProblem;
  std::string fingerprint = ModulusFingerprint(s.publicKey, &keyProblem);
  r.Setting(keys::kPublicKey, fingerprint.empty() ? "" : "SHA-256 of the modulus " + fingerprint,
            keyProblem.empty() ? "" : keyProblem + " (the 1024-bit modulus as `openssl rsa -pubin -noout -modulus` prints it)");
  if (!fingerprint.empty())
    r.Line("  SHA-256 of the SubjectPublicKeyInfo (openssl pkey -pubin -outform DER | sha256sum): " +
           PublicKeyInfoFingerprint(s.publicKey, &keyProblem));

  TrustAnchors anchors;
  anchors.pemFile = s.trustAnchors;
  // The built-in anchors are used only when no file is named; they do not stand in for a named
  // file that has a problem.
  if (anchors.pemFile.empty()) anchors.pemText = LAUNCHER_BUILTIN_TRUST_ANCHORS;
  AnchorList list = ListTrustAnchors(anchors);
  r.Setting(keys::kTrustAnchors, list.source, list.problem);
  for (const std::string& subject : list.subjects) r.Line("  " + subject);

  r.Setting(keys::kPublisher, s.publisher, s.publisher.empty() ? "no publisher: no installer can run" : "");
  // The login exchange's secrets are never printed, only whether they are there.
  const bool loginSecrets = !s.loginKey.empty() && !s.loginIV.empty();
  // One empty value of the two counts as not set. No problem is passed, so unlike a missing
  // publisher this leaves the verdict alone.
  r.Setting("LoginKey/LoginIV", loginSecrets ? "set" : "not set: handed-over accounts are stored as they arrive");
  // Stays last, because any setting above may still clear the flag.
  r.Line(r.out.usable ? "Settings usable." : "Settings unusable.");
  return r.out;
}
