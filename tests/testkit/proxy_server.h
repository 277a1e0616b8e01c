// Real proxy servers for a test, on a free loopback port, configured wholly inside a folder
// of the test's own (configuration, logs, pid file; nothing cached on disk): tinyproxy,
// plain or with a Basic login, and squid with a Digest login checked by its digest helper
// against an htdigest file the test writes, or with NTLM (its fake helper takes any user
// name, so only the handshake is checked). Stopped and reaped when destroyed.
#pragma once

#include <sys/types.h>

#include <string>

class ProxyServer {
 public:
  enum class Kind { Tinyproxy, TinyproxyBasic, SquidDigest, SquidNtlm };
  static constexpr const char* kUser = "proxyuser";
  static constexpr const char* kPassword = "proxy-secret-2026";
  static constexpr const char* kRealm = "Pellanor test proxy";

  // folder: a folder of the test's own (made if missing).
  ProxyServer(Kind kind, const std::string& folder);
  ~ProxyServer();
  ProxyServer(const ProxyServer&) = delete;
  ProxyServer& operator=(const ProxyServer&) = delete;

  // False, with the reason, when the program is not installed or did not start listening.
  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }
  // "http://127.0.0.1:<port>", with the login in it when withLogin.
  std::string Url(bool withLogin = false) const;
  // What the proxy logged (tinyproxy's log, squid's cache log).
  std::string Log() const;
  // True when the program is installed (tinyproxy, or squid with its digest helper).
  static bool Installed(Kind kind);

 private:
  bool Start();
  void Stop();
  Kind kind_;
  std::string folder_;
  std::string serviceName_;  // squid's shared memory names
  pid_t pid_ = -1;
  int port_ = 0;
  bool ready_ = false;
  std::string error_;
};
