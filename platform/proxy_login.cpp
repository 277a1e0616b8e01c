#include "platform/proxy_login.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/crypto.h"

namespace {

struct Login {
  std::string user, password;
};

std::mutex g_mutex;
std::map<std::string, Login>& Logins() {
  static std::map<std::string, Login> logins;
  return logins;
}

void Wipe(std::string& text) {
  if (!text.empty()) SecureZero(&text[0], text.size());
  text.clear();
}

}  // namespace

void RememberProxyLogin(const std::string& proxy, const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Login& login = Logins()[proxy];
  Wipe(login.user);
  Wipe(login.password);
  login.user = user;
  login.password = password;
}

bool FindProxyLogin(const std::string& proxy, std::string* user, std::string* password) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Logins().find(proxy);
  if (it == Logins().end()) return false;
  if (user) *user = it->second.user;
  if (password) *password = it->second.password;
  return true;
}

void ForgetProxyLogins() {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& entry : Logins()) {
    Wipe(entry.second.user);
    Wipe(entry.second.password);
  }
  Logins().clear();
}
