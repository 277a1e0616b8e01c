// The user's proxy on Windows, under Wine: the Internet Options of the test prefix's user
// (the registry value WinINet and WinHTTP read) name tinyproxy on 127.0.0.1 (started by
// proxy-fixture.sh), plainly, behind a bypass list, through a PAC script, or with Basic
// authentication; the requests go to the wire fixture's servers. Run alone: the proxy
// setting is the whole prefix's.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/http_transport.h"
#include "platform/proxy_login.h"
#include "platform/win32/user_proxy.h"

namespace {

int Port(const char* file, const std::string& name) {
  std::ifstream in(file);
  std::string n;
  int port = 0;
  while (in >> n >> port)
    if (n == name) return port;
  return 0;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

constexpr DWORD kUseProxy = 2, kUsePac = 4, kDirect = 1;
const wchar_t kConnections[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

// The user's connection settings as Internet Options store them: a header (0x46, a
// counter, the flags), then the proxy, the bypass list and the PAC script's URL, each as
// a length and its characters.
void SetUserProxy(DWORD flags, const std::string& proxy, const std::string& bypass, const std::string& pac) {
  std::vector<BYTE> blob;
  auto dword = [&blob](DWORD v) {
    for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto text = [&](const std::string& s) {
    dword(static_cast<DWORD>(s.size()));
    blob.insert(blob.end(), s.begin(), s.end());
  };
  dword(0x46);
  dword(0);
  dword(flags);
  text(proxy);
  text(bypass);
  text(pac);
  blob.resize(blob.size() + 32);
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                           nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(),
                                          static_cast<DWORD>(blob.size())));
  RegCloseKey(key);
}

void ClearUserProxy() { SetUserProxy(kDirect, "", "", ""); }

struct Result {
  int status = 0;
  std::string error;
  int proxyStatus = 0;
  std::string proxyName;
  bool loginOffered = false;
};

Result Get(const std::string& target, const std::string& server = "created") {
  Result r;
  HttpSession session("PellanorTest/1.0", 5000);
  std::unique_ptr<HttpConnection> c = HttpConnection::Open(session, "127.0.0.1", Port("wire-ports.txt", server));
  if (!c || !c->OpenRequest("GET", target.c_str())) return r;
  c->Send("", nullptr, 0);
  r.status = c->StatusCode();
  r.error = c->ErrorText();
  r.proxyStatus = c->ProxyStatus();
  r.proxyName = c->ProxyName();
  r.loginOffered = c->ProxyLoginOffered();
  char buffer[4096];
  while (c->Read(buffer, sizeof buffer) > 0) {
  }
  return r;
}

TEST(WindowsUserProxy, RequestsGoThroughTheProxyTheUsersSettingsName) {
  const int proxy = Port("proxy-ports.txt", "proxy"), basic = Port("proxy-ports.txt", "proxy-basic");
  const int pac = Port("proxy-ports.txt", "pac");
  ASSERT_NE(0, proxy) << "the proxy fixture did not run";
  // The proxy by name and the server by address: Wine takes a proxy of the server's own
  // host name for no proxy at all.
  const std::string loopback = "localhost:";
  struct Case {
    const char* what;
    DWORD flags;
    std::string proxy, bypass, pac;
    const char* target;
    int status;
    bool seenByProxy;
  } cases[] = {
      {"a fixed proxy", kUseProxy, loopback + std::to_string(proxy), "", "", "/fixed/a", 201, true},
      {"the server in the bypass list", kUseProxy, loopback + std::to_string(proxy), "*.example;127.0.0.*", "",
       "/bypassed/a", 201, false},
      {"per-scheme proxies", kUseProxy, "https=localhost:1 http=" + loopback + std::to_string(proxy), "", "",
       "/scheme/a", 201, true},
      {"the PAC script's proxy", kUsePac, "", "", "http://127.0.0.1:" + std::to_string(pac) + "/proxy.pac",
       "/via-proxy/a", 201, true},
      {"the PAC script's direct", kUsePac, "", "", "http://127.0.0.1:" + std::to_string(pac) + "/proxy.pac",
       "/pac-direct/a", 201, false},
      {"an unreachable PAC script: direct", kUsePac, "", "", "http://127.0.0.1:1/proxy.pac", "/pac-gone/a", 201,
       false},
      {"nothing set: direct", kDirect, "", "", "", "/direct/a", 201, false},
      {"a proxy wanting a Basic login: its 407", kUseProxy, loopback + std::to_string(basic), "", "", "/basic/a", 407,
       false},
  };
  for (const Case& c : cases) {
    SetUserProxy(c.flags, c.proxy, c.bypass, c.pac);
    const Result r = Get(c.target);
    EXPECT_EQ(c.status, r.status) << c.what << ": " << r.error;
    const bool seen = ReadAll("proxy-logs/proxy.log").find(c.target) != std::string::npos;
    EXPECT_EQ(c.seenByProxy, seen) << c.what;
  }
  ClearUserProxy();
}

// Whose answer a reply is: the proxy's own (it wants a login, refused the one given, or
// refused the request), or the service's, passed on. A login the customer typed is offered
// in the scheme the proxy asks for.
TEST(WindowsUserProxy, TheProxysOwnAnswerIsToldFromTheServicesAndATypedLoginIsOffered) {
  const std::string basic = "localhost:" + std::to_string(Port("proxy-ports.txt", "proxy-basic"));
  const std::string plain = "localhost:" + std::to_string(Port("proxy-ports.txt", "proxy"));
  const std::string refusing = "localhost:" + std::to_string(Port("wire-ports.txt", "proxy_refuses"));
  struct Case {
    const char* what;
    std::string proxy;
    const char* user;  // typed for the proxy; null: none
    const char* password;
    const char* server;
    int status, proxyStatus;
    bool offered;
  } cases[] = {
      {"no login: the proxy's 407", basic, nullptr, nullptr, "created", 407, 407, false},
      {"the typed login: through", basic, "anna", "secret", "created", 201, 0, true},
      {"a wrong login: the proxy's own 401", basic, "anna", "wrong", "created", 401, 401, true},
      {"the service's 503, passed on", plain, nullptr, nullptr, "unavailable", 503, 0, false},
      {"a proxy's own 502", refusing, nullptr, nullptr, "created", 502, 502, false},
  };
  for (const Case& c : cases) {
    ForgetProxyLogins();
    if (c.user) RememberProxyLogin(c.proxy, c.user, c.password);
    SetUserProxy(kUseProxy, c.proxy, "", "");
    const Result r = Get("/judged/a", c.server);
    EXPECT_EQ(c.status, r.status) << c.what << ": " << r.error;
    EXPECT_EQ(c.proxyStatus, r.proxyStatus) << c.what;
    EXPECT_EQ(c.proxy, r.proxyName) << c.what;
    EXPECT_EQ(c.offered, r.loginOffered) << c.what;
  }
  ForgetProxyLogins();
  ClearUserProxy();
  EXPECT_EQ("", Get("/judged/direct").proxyName);
}

TEST(WindowsUserProxy, TheBypassListMatchesNamesAndLocalHosts) {
  struct Case {
    const wchar_t* list;
    const wchar_t* host;
    bool bypassed;
  } cases[] = {
      {L"<local>", L"intranet", true},          {L"<local>", L"upd.trevan.example", false},
      {L"*.trevan.example", L"UPD.Trevan.Example", true}, {L"*.trevan.example", L"trevan.example.org", false},
      {L"a.example; 10.*  b.example", L"10.1.2.3", true}, {L"", L"anything", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.bypassed, BypassesProxy(c.list, c.host)) << c.list << " " << c.host;
  EXPECT_EQ(L"p:3128", ProxyForScheme(L"https=s:443;http=p:3128", false));
  EXPECT_EQ(L"s:443", ProxyForScheme(L"https=s:443;http=p:3128", true));
  EXPECT_EQ(L"any:8080", ProxyForScheme(L"ftp=f:21 any:8080", true));
  EXPECT_EQ(L"", ProxyForScheme(L"ftp=f:21", false));
}

}  // namespace
