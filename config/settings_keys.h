// Every settings section and key the program reads or writes, in one place. Values are
// read and written only through IniFile.
#pragma once

#include <string>

class IniFile;

namespace keys {
// launcher.ini
inline constexpr const char* kLauncherIni = "launcher.ini";
inline constexpr const char* kLauncherSection = "Launcher";
inline constexpr const char* kShopId = "shopId";
inline constexpr const char* kProductId = "productId";
inline constexpr const char* kLogCode = "logCode";
inline constexpr const char* kServiceSection = "Service";
inline constexpr const char* kSwitchHost = "SwitchHost";
inline constexpr const char* kSwitchHostPattern = "SwitchHostPattern";
inline constexpr const char* kLogisticsHost = "LogisticsHost";
inline constexpr const char* kUpdateHost = "UpdateHost";
inline constexpr const char* kPublicKey = "PublicKey";
inline constexpr const char* kLoginKey = "LoginKey";
inline constexpr const char* kLoginIV = "LoginIV";
inline constexpr const char* kPublisher = "Publisher";
inline constexpr const char* kTrustAnchors = "TrustAnchors";
inline constexpr const char* kTimeoutMs = "TimeoutMs";
inline constexpr const char* kSecure = "Secure";
// client.ini
inline constexpr const char* kManagerSection = "Manager";
inline constexpr const char* kDebug = "Debug";
inline constexpr const char* kBetaLevel = "BetaLevel";
inline constexpr const char* kScale = "Scale";
inline constexpr const char* kTestServerSection = "TestServer";
inline constexpr const char* kSwiServer = "SWIserver";
inline constexpr const char* kUpdServer = "UPDserver";
// services.ini
inline constexpr const char* kAccounts = "Accounts";
}  // namespace keys

// client.ini "Manager"/"Debug" (0 when absent): read afresh at every call.
int DebugLevel();
// client.ini "Manager"/"Scale" as written (empty when absent): the support's choice of
// the wizard's display scale.
std::string ScaleSetting();
// client.ini "TestServer" override ("SWIserver" or "UPDserver"): host and port text,
// cut at the first colon; a port that reads as 0 becomes "80". False when not set.
bool TestServerOverride(const char* key, std::string* host, std::string* port);
// "%s/ManagerDebug.LOG" in the logs folder, which is created when the debug log is on.
std::string DebugLogPath();
