// One login attempt and the installer download through real proxies on loopback, and what
// each failure is judged to be: tinyproxy plain and with Basic, squid with Digest, the
// login from the proxy's URL or typed by the customer (kept in memory), squid's NTLM
// handshake, a proxy that refuses or cannot reach the service, and the service's own
// server errors and refusals through a proxy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/account.h"
#include "platform/proxy_login.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "service/service_failure.h"
#include "testkit/proxy_server.h"
#include "testkit/service_world.h"
#include "testkit/tls_kit.h"

namespace {

// The environment's proxy for the life of a case; loopback is not exempted from it.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& url) {
    for (const char* name : {"no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(name);
    if (url.empty()) {
      unsetenv("http_proxy");
    } else {
      setenv("http_proxy", url.c_str(), 1);
      setenv("https_proxy", url.c_str(), 1);
    }
  }
  ~ProxyEnvironment() {
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    ForgetProxyLogins();
  }
};

enum class Proxy { Tinyproxy, TinyproxyBasic, SquidDigest, SquidNtlm, Refusing };
enum class Login { None, InUrl, Typed, TypedWrong };
enum class Fault { None, CheckFlags500, Login500, File503, ServiceDown, WrongPassword };

struct Case {
  const char* name;
  Proxy proxy;
  Login login;
  Fault fault;
  const char* refusal;           // Refusing: the proxy's own status line
  ServiceFailure failure;        // of the step that failed, Ok when everything passed
  const char* failedStep;        // "check", "login", "download", or "" when none failed
  bool https = false;            // the service over HTTPS: a tunnel through the proxy
};

const Case kCases[] = {
    {"tinyproxy, no login needed", Proxy::Tinyproxy, Login::None, Fault::None, "", ServiceFailure::Ok, ""},
    {"tinyproxy Basic, the login in the proxy's URL", Proxy::TinyproxyBasic, Login::InUrl, Fault::None, "",
     ServiceFailure::Ok, ""},
    {"tinyproxy Basic, the login typed", Proxy::TinyproxyBasic, Login::Typed, Fault::None, "", ServiceFailure::Ok,
     ""},
    {"tinyproxy Basic, no login known", Proxy::TinyproxyBasic, Login::None, Fault::None, "",
     ServiceFailure::ProxyLogin, "check"},
    {"tinyproxy Basic, a wrong login typed", Proxy::TinyproxyBasic, Login::TypedWrong, Fault::None, "",
     ServiceFailure::ProxyLogin, "check"},
    {"squid Digest, the login typed", Proxy::SquidDigest, Login::Typed, Fault::None, "", ServiceFailure::Ok, ""},
    {"squid Digest, no login known", Proxy::SquidDigest, Login::None, Fault::None, "", ServiceFailure::ProxyLogin,
     "check"},
    {"squid Digest, a wrong login typed", Proxy::SquidDigest, Login::TypedWrong, Fault::None, "",
     ServiceFailure::ProxyLogin, "check"},
    {"squid NTLM, the login typed", Proxy::SquidNtlm, Login::Typed, Fault::None, "", ServiceFailure::Ok, ""},
    {"squid NTLM, no login known", Proxy::SquidNtlm, Login::None, Fault::None, "", ServiceFailure::ProxyLogin,
     "check"},
    {"the switch's 500 through the proxy", Proxy::Tinyproxy, Login::None, Fault::CheckFlags500, "",
     ServiceFailure::ServerError, "check"},
    {"the DRM server's 500 through the proxy", Proxy::Tinyproxy, Login::None, Fault::Login500, "",
     ServiceFailure::ServerError, "login"},
    {"the update server's 503 through the proxy", Proxy::Tinyproxy, Login::None, Fault::File503, "",
     ServiceFailure::ServerError, "download"},
    {"a wrong password through the proxy", Proxy::Tinyproxy, Login::None, Fault::WrongPassword, "",
     ServiceFailure::Refused, "login"},
    {"tinyproxy cannot reach the service", Proxy::Tinyproxy, Login::None, Fault::ServiceDown, "",
     ServiceFailure::ProxyRefused, "check"},
    {"a proxy refusing with 403", Proxy::Refusing, Login::None, Fault::None, "HTTP/1.1 403 Forbidden",
     ServiceFailure::ProxyRefused, "check"},
    {"a proxy answering 502", Proxy::Refusing, Login::None, Fault::None, "HTTP/1.1 502 Bad Gateway",
     ServiceFailure::ProxyRefused, "check"},
    {"a proxy answering 504", Proxy::Refusing, Login::None, Fault::None, "HTTP/1.1 504 Gateway Timeout",
     ServiceFailure::ProxyRefused, "check"},
    {"HTTPS through tinyproxy Basic, the login typed", Proxy::TinyproxyBasic, Login::Typed, Fault::None, "",
     ServiceFailure::Ok, "", true},
    {"HTTPS through tinyproxy Basic, no login known", Proxy::TinyproxyBasic, Login::None, Fault::None, "",
     ServiceFailure::ProxyLogin, "check", true},
    {"HTTPS through a proxy refusing the tunnel", Proxy::Refusing, Login::None, Fault::None,
     "HTTP/1.1 403 Forbidden", ServiceFailure::ProxyRefused, "check", true},
};

TEST(ProxyPaths, EveryStepThroughTheProxyAndWhoFailed) {
  // Made once, before any case leaves the process in a folder it removes.
  ASSERT_TRUE(TlsKit::Get().Ok());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ProxyServer::Kind kind = c.proxy == Proxy::SquidDigest      ? ProxyServer::Kind::SquidDigest
                                   : c.proxy == Proxy::SquidNtlm      ? ProxyServer::Kind::SquidNtlm
                                   : c.proxy == Proxy::TinyproxyBasic ? ProxyServer::Kind::TinyproxyBasic
                                                                      : ProxyServer::Kind::Tinyproxy;
    ServiceWorld service;
    std::vector<std::string> args;
    if (c.https) {
      ASSERT_TRUE(TlsKit::Get().Ok());
      args = TlsKit::Get().StandinArgs("server");
    }
    ASSERT_TRUE(service.Start(args));
    const TempWorld& world = service.world;
    StandinProcess& standin = *service.standin;
    std::unique_ptr<ScopedHttpsTrust> trust;
    if (c.https) trust = std::make_unique<ScopedHttpsTrust>(TlsKit::Get().CaPem());

    std::unique_ptr<ProxyServer> proxy;
    std::unique_ptr<ResponderProcess> refusing;
    std::string proxyName, proxyUrl;
    if (c.proxy == Proxy::Refusing) {
      refusing = std::make_unique<ResponderProcess>(std::string(c.refusal) +
                                                    "\nContent-Type: text/html\n@body\n<html>no</html>\n");
      ASSERT_TRUE(refusing->Ready()) << refusing->Error();
      proxyName = refusing->HostPort();
      proxyUrl = "http://" + proxyName;
    } else {
      proxy = std::make_unique<ProxyServer>(kind, world.Root() + "/proxy");
      ASSERT_TRUE(proxy->Ready()) << proxy->Error();
      proxyName = proxy->HostPort();
      proxyUrl = proxy->Url(c.login == Login::InUrl);
    }
    ProxyEnvironment environment(proxyUrl);
    if (c.login == Login::Typed) RememberProxyLogin(proxyName, ProxyServer::kUser, ProxyServer::kPassword);
    if (c.login == Login::TypedWrong) RememberProxyLogin(proxyName, ProxyServer::kUser, "not the secret");

    StandinFault fault;
    fault.status = 500;
    if (c.fault == Fault::CheckFlags500) fault.endpoint = "swi/SWI-C-CHECKFLAGS.PHP";
    if (c.fault == Fault::Login500) fault.endpoint = "drm/DRM-C-REQLOGIN.PHP";
    if (c.fault == Fault::File503) {
      fault.endpoint = "file";
      fault.status = 503;
    }
    if (!fault.endpoint.empty()) {
      ASSERT_TRUE(standin.SetFault(fault));
    }

    ServerDirectory dir;
    dir.Start();
    dir.encodeCredentials = 1;
    if (c.fault == Fault::ServiceDown) standin.Stop();
    Account account = DemoAccount(kDemoLogin, c.fault == Fault::WrongPassword ? "not the password" : kDemoPassword);
    std::string failedStep;
    StepResult step = dir.SwiCheckFlags(&account);
    if (!(step.accountFlags & ACC_KNOWN)) {
      failedStep = "check";
    } else if (!(step = dir.DrmReqLogin(&account, 0)).ok()) {
      failedStep = "login";
    } else if (!(step = dir.GetUpdate("_launcher_PellanorAutoInstall.exe")).ok()) {
      failedStep = "download";
    }

    EXPECT_EQ(failedStep, c.failedStep) << step.cause;
    if (!failedStep.empty()) {
      EXPECT_EQ(static_cast<int>(step.outcome), static_cast<int>(c.failure)) << step.cause;
      EXPECT_EQ(step.proxy, proxyName);
      EXPECT_NE(step.cause.find("proxy " + proxyName), std::string::npos) << step.cause;
    } else {
      EXPECT_EQ(TempWorld::ReadFile(world.ProgramDir() + "_launcher_PellanorAutoInstall.exe"), "installer bytes\n");
    }
    // Everything that reached the service went through the proxy: the proxy saw the
    // requests (tinyproxy logs each one); no secret of the proxy login is in its causes.
    if (c.proxy == Proxy::Tinyproxy && c.fault == Fault::None) {
      EXPECT_NE(proxy->Log().find("SWI-C-CHECKFLAGS.PHP"), std::string::npos) << proxy->Log();
    }
    EXPECT_EQ(step.cause.find(ProxyServer::kPassword), std::string::npos);
  }
}

// Straight to the service when no proxy is set: nothing is judged the proxy's.
TEST(ProxyPaths, WithoutAProxyTheServersOwnStatusesCount) {
  struct Row {
    int status, proxyStatus;
    ServiceFailure failure;
  } rows[] = {
      {200, 0, ServiceFailure::Ok},           {501, 0, ServiceFailure::Unreachable},
      {0, 0, ServiceFailure::Unreachable},    {500, 0, ServiceFailure::ServerError},
      {503, 0, ServiceFailure::ServerError},  {599, 0, ServiceFailure::ServerError},
      {403, 0, ServiceFailure::Refused},      {404, 0, ServiceFailure::Refused},
      {600, 0, ServiceFailure::Refused},      {501, 407, ServiceFailure::ProxyLogin}, {401, 401, ServiceFailure::ProxyLogin},
      {407, 407, ServiceFailure::ProxyLogin}, {502, 502, ServiceFailure::ProxyRefused},
      {501, 403, ServiceFailure::ProxyRefused},
  };
  for (const Row& r : rows)
    EXPECT_EQ(static_cast<int>(JudgeFailure(r.status, r.proxyStatus)), static_cast<int>(r.failure))
        << r.status << " " << r.proxyStatus;
}

}  // namespace
