// The proxy a request goes through: the environment as curl reads it, the no_proxy list,
// and the desktop's own settings through libproxy (GNOME's, in a keyfile of the test's
// own), asked in a fresh process per case.
#include "platform/system_proxy.h"

#include <gtest/gtest.h>

#include <glob.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "testkit/standin_process.h"
#include "testkit/temp_world.h"
#include "tool_runner.h"

namespace {

TEST(SystemProxy, TheEnvironmentAsCurlReadsIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool secure;
    const char* host;
    const char* proxy;
  } cases[] = {
      {"nothing set", {}, false, "switch.test", ""},
      {"http_proxy for http", {{"http_proxy", "http://p:3128"}}, false, "switch.test", "http://p:3128"},
      {"the capital HTTP_PROXY is not read", {{"HTTP_PROXY", "http://p:3128"}}, false, "switch.test", ""},
      {"https_proxy for https", {{"http_proxy", "http://p:1"}, {"HTTPS_PROXY", "http://s:2"}}, true, "h", "http://s:2"},
      {"all_proxy when nothing else", {{"ALL_PROXY", "socks5://p:1080"}}, false, "h", "socks5://p:1080"},
      {"a bare host:port is HTTP", {{"http_proxy", "p:8080"}}, false, "h", "http://p:8080"},
      {"the login in the URL stays", {{"http_proxy", "http://u:pw@p:8080"}}, false, "h", "http://u:pw@p:8080"},
      {"no_proxy covers the host", {{"http_proxy", "http://p:1"}, {"no_proxy", "127.0.0.1,localhost"}}, false,
       "127.0.0.1", ""},
      {"no_proxy covers a domain", {{"http_proxy", "http://p:1"}, {"NO_PROXY", ".pellanor.example"}}, false,
       "switch.pellanor.example", ""},
      {"no_proxy of another host", {{"http_proxy", "http://p:1"}, {"no_proxy", "pellanor.example"}}, false,
       "notpellanor.example", "http://p:1"},
  };
  for (const Case& c : cases) {
    auto lookup = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(EnvironmentProxyFor(c.secure, c.host, lookup), c.proxy) << c.name;
  }
}

TEST(SystemProxy, NoProxyList) {
  struct Case {
    const char* list;
    const char* host;
    bool covered;
  } cases[] = {
      {"*", "anything", true},          {"a.example, b.example", "b.example", true},
      {"example", "x.example", true},   {".example", "x.example", true},
      {"example", "xexample", false},   {"EXAMPLE", "x.Example", true},
      {"", "x", false},                 {" , ", "x", false},
      {"long.name.example", "example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NoProxyCovers(c.list, c.host), c.covered) << c.list << " / " << c.host;
}

// The environment of one probe run; restored afterwards.
class ScopedEnvironment {
 public:
  void Set(const char* name, const std::string& value) {
    Save(name);
    setenv(name, value.c_str(), 1);
  }
  void Unset(const char* name) {
    Save(name);
    unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value.first) setenv(name.c_str(), value.second.c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  void Save(const char* name) {
    if (saved_.count(name)) return;
    const char* v = getenv(name);
    saved_[name] = {v != nullptr, v ? v : ""};
  }
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

std::string Probe(const std::string& url) {
  std::string out;
  if (RunTool({PROXY_PROBE, url}, &out) != 0) return "probe failed";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// GNOME's proxy settings, as the desktop keeps them, read by libproxy: the keyfile
// settings backend stands in for the session's dconf.
TEST(SystemProxy, TheGnomeSettingsNameTheProxyPerUrl) {
  TempWorld world;
  const std::string config = world.Root() + "/config";
  struct Case {
    const char* name;
    const char* keyfile;
    const char* url;
    const char* proxy;
  } cases[] = {
      {"manual, for http", "[system/proxy]\nmode='manual'\n\n[system/proxy/http]\nhost='127.0.0.1'\nport=3999\n",
       "http://switch.pellanor.example/services/x", "http://127.0.0.1:3999"},
      {"manual, a host it ignores",
       "[system/proxy]\nmode='manual'\nignore-hosts=['*.pellanor.example']\n\n"
       "[system/proxy/http]\nhost='127.0.0.1'\nport=3999\n",
       "http://switch.pellanor.example/services/x", ""},
      {"none", "[system/proxy]\nmode='none'\n", "http://switch.pellanor.example/services/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.WriteFile(config + "/glib-2.0/settings/keyfile", c.keyfile);
    ScopedEnvironment env;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY", "KDE_FULL_SESSION", "XDG_CURRENT_DESKTOP"})
      env.Unset(name);
    env.Set("DESKTOP_SESSION", "gnome");
    env.Set("GSETTINGS_BACKEND", "keyfile");
    env.Set("XDG_CONFIG_HOME", config);
    EXPECT_EQ(Probe(c.url), c.proxy);
  }
}

// Without a desktop, the environment names the proxy (libproxy reads it, and the
// environment's own reading takes what libproxy leaves, such as all_proxy).
TEST(SystemProxy, WithoutADesktopTheEnvironmentNamesIt) {
  ScopedEnvironment env;
  for (const char* name : {"DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID", "KDE_FULL_SESSION", "XDG_CURRENT_DESKTOP",
                           "https_proxy", "HTTPS_PROXY", "no_proxy", "NO_PROXY", "ALL_PROXY"})
    env.Unset(name);
  env.Set("http_proxy", "http://127.0.0.1:3998");
  env.Unset("all_proxy");
  EXPECT_EQ(Probe("http://switch.pellanor.example/x"), "http://127.0.0.1:3998");
  env.Unset("http_proxy");
  env.Set("all_proxy", "socks5://127.0.0.1:1080");
  EXPECT_EQ(Probe("http://switch.pellanor.example/x"), "socks5://127.0.0.1:1080");
  env.Unset("all_proxy");
  EXPECT_EQ(Probe("http://switch.pellanor.example/x"), "");
}

// libproxy evaluates PAC files only with a PAC runner plugin (libproxy1-plugin-webkit on
// Debian 12); without it a PAC setting means a direct connection.
bool LibproxyRunsPacFiles() {
  glob_t found{};
  const bool any = glob("/usr/lib/*/libproxy/*/modules/pacrunner_*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

// GNOME's automatic proxy setting with a PAC file the stand-in serves: the service's
// requests go through the proxy it names, other URLs directly. The URLs asked about name
// the service's hosts, as libproxy sends every loopback address direct whatever the PAC says.
TEST(SystemProxy, APacFileOfTheStandinSendsTheServiceThroughTheProxy) {
  StandinProcess standin({"--pac-proxy", "127.0.0.1:3997"});
  ASSERT_TRUE(standin.Ready()) << standin.Error();
  LoopbackReply pac = LoopbackFetch(standin.Port(), "GET", "/proxy.pac");
  ASSERT_EQ(pac.status, 200);
  EXPECT_NE(pac.body.find("return \"PROXY 127.0.0.1:3997\""), std::string::npos) << pac.body;
  if (!LibproxyRunsPacFiles()) GTEST_SKIP() << "libproxy has no PAC runner here";

  TempWorld world;
  const std::string config = world.Root() + "/config";
  world.WriteFile(config + "/glib-2.0/settings/keyfile",
                  "[system/proxy]\nmode='auto'\nautoconfig-url='http://" + standin.HostPort() + "/proxy.pac'\n");
  ScopedEnvironment env;
  for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY", "KDE_FULL_SESSION"})
    env.Unset(name);
  env.Set("DESKTOP_SESSION", "gnome");
  env.Set("GSETTINGS_BACKEND", "keyfile");
  env.Set("XDG_CONFIG_HOME", config);
  // The PAC runner's JavaScript engine keeps collector threads that LeakSanitizer's
  // stop-the-world scan crashes on at exit; the probe is a test tool, its leaks are not ours.
  const char* asan = getenv("ASAN_OPTIONS");
  env.Set("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
  EXPECT_EQ(Probe("http://switch.pellanor.example/services/swi/SWI-C-CHECKFLAGS.PHP"), "http://127.0.0.1:3997");
  EXPECT_EQ(Probe("http://update.pellanor.example/UPD-C-REQFILE/x"), "http://127.0.0.1:3997");
  EXPECT_EQ(Probe("http://switch.pellanor.example/elsewhere"), "");
}

}  // namespace
