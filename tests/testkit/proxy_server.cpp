#include "testkit/proxy_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/crypto.h"
#include "testkit/standin_process.h"

namespace fs = std::filesystem;

namespace {

const char* const kTinyproxy = "/usr/bin/tinyproxy";
const char* const kSquid = "/usr/sbin/squid";
const char* const kDigestHelper = "/usr/lib/squid/digest_file_auth";
const char* const kNtlmHelper = "/usr/lib/squid/ntlm_fake_auth";
// Squid drops root for this user (Debian's proxy user); as another user it stays itself.
const char* const kSquidUser = "proxy";

bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

void Write(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

bool ProxyServer::Installed(Kind kind) {
  if (kind == Kind::SquidDigest) return access(kSquid, X_OK) == 0 && access(kDigestHelper, X_OK) == 0;
  if (kind == Kind::SquidNtlm) return access(kSquid, X_OK) == 0 && access(kNtlmHelper, X_OK) == 0;
  return access(kTinyproxy, X_OK) == 0;
}

ProxyServer::ProxyServer(Kind kind, const std::string& folder) : kind_(kind), folder_(folder) {
  ready_ = Start();
}

ProxyServer::~ProxyServer() { Stop(); }

std::string ProxyServer::Url(bool withLogin) const {
  if (!withLogin) return "http://" + HostPort();
  return std::string("http://") + kUser + ":" + kPassword + "@" + HostPort();
}

std::string ProxyServer::Log() const {
  const bool squid = kind_ == Kind::SquidDigest || kind_ == Kind::SquidNtlm;
  return Read(folder_ + (squid ? "/cache.log" : "/tinyproxy.log"));
}

bool ProxyServer::Start() {
  if (!Installed(kind_)) {
    error_ = "not installed";
    return false;
  }
  fs::create_directories(folder_);
  port_ = ClosedLoopbackPort();
  std::vector<std::string> argv;
  if (kind_ == Kind::SquidDigest || kind_ == Kind::SquidNtlm) {
    // Squid's helper runs as the unprivileged user: it must reach the folder and the file.
    const bool root = geteuid() == 0;
    if (root) {
      for (fs::path p = folder_; p.has_relative_path() && p != p.root_path(); p = p.parent_path()) {
        struct stat st{};
        if (stat(p.c_str(), &st) == 0 && st.st_uid == 0) chmod(p.c_str(), (st.st_mode & 07777) | 0711);
        if (p.parent_path() == p) break;
      }
      chmod(folder_.c_str(), 0777);
    }
    const std::string secret = std::string(kUser) + ":" + kRealm + ":" + kPassword;
    const std::string ha1 = Md5Hex(secret.data(), secret.size());
    Write(folder_ + "/htdigest", std::string(kUser) + ":" + kRealm + ":" + ha1 + "\n", 0644);
    std::ostringstream conf;
    conf << "http_port 127.0.0.1:" << port_ << "\n"
         << "pid_filename none\n"
         << "cache_log " << folder_ << "/cache.log\n"
         << "access_log none\ncache_store_log none\ncache deny all\ncache_mem 8 MB\n"
         << "coredump_dir " << folder_ << "\n"
         << "visible_hostname pellanor-test-proxy\nshutdown_lifetime 0 seconds\n"
         << (kind_ == Kind::SquidNtlm
                 ? std::string("auth_param ntlm program ") + kNtlmHelper + "\nauth_param ntlm children 1 startup=1 idle=1\n"
                 : std::string("auth_param digest program ") + kDigestHelper + " -c " + folder_ +
                       "/htdigest\nauth_param digest children 1 startup=1 idle=1\nauth_param digest realm " + kRealm +
                       "\n")
         << "acl login proxy_auth REQUIRED\n"
         << "http_access allow login\nhttp_access deny all\n";
    if (root) conf << "cache_effective_user " << kSquidUser << "\n";
    Write(folder_ + "/squid.conf", conf.str(), 0644);
    serviceName_ = "pellanor" + std::to_string(getpid()) + "p" + std::to_string(port_);
    argv = {kSquid, "-N", "-n", serviceName_, "-f", folder_ + "/squid.conf"};
  } else {
    std::ostringstream conf;
    conf << "Port " << port_ << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
         << "LogFile \"" << folder_ << "/tinyproxy.log\"\nLogLevel Info\n"
         << "PidFile \"" << folder_ << "/tinyproxy.pid\"\nAllow 127.0.0.1\n";
    if (kind_ == Kind::TinyproxyBasic) conf << "BasicAuth " << kUser << " " << kPassword << "\n";
    Write(folder_ + "/tinyproxy.conf", conf.str(), 0644);
    argv = {kTinyproxy, "-d", "-c", folder_ + "/tinyproxy.conf"};
  }
  const std::string output = folder_ + "/output.txt";
  pid_ = fork();
  if (pid_ == 0) {
    int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "fork failed";
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Listening(port_)) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "exited at start: " + Read(output) + Log();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  error_ = "not listening on " + HostPort() + ": " + Read(output) + Log();
  return false;
}

void ProxyServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
  }
  // Squid's shared memory segments carry its service name.
  if (!serviceName_.empty()) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
      if (entry.path().filename().string().rfind(serviceName_ + "-", 0) == 0) fs::remove(entry.path(), ec);
  }
}
