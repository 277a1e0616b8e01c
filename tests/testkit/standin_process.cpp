/*
 * Runs helper servers as child processes and talks to them over loopback. Start puts the child's
 * standard output on a pipe, and ReadStartLines collects its lines until READY, so the port is
 * known before a test uses it. A failed start leaves a text in error_ and ready_ false.
 * StandinProcess then steers and inspects its child through HTTP control requests sent with
 * LoopbackFetch, while ResponderProcess hands over a script file and reads a log file. Stop ends
 * and reaps the child; a second call just returns the stored exit code.
 */
#include "testkit/standin_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/unique_fd.h"

extern char** environ;

namespace {

constexpr int kStopTimeoutMs = 10000;

using Clock = std::chrono::steady_clock;

// Whole milliseconds until the deadline, never negative, because poll takes a negative timeout as
// no limit. Fractions are cut off: 1.9 ms left gives 1, and 0.4 ms gives 0, which ReadStartLines
// treats as expired.
int MsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

// Waits for the child to end within the time; true when it was reaped.
bool ReapWithin(pid_t pid, int ms, int* status) {
  // A pidfd turns readable when the process ends, so poll supplies the deadline that waitpid
  // lacks. On a timeout the child stays unreaped, which keeps its pid from being reused before
  // Stop sends SIGKILL.
  int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    UniqueFd owner(pidfd);
    pollfd p{pidfd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    return waitpid(pid, status, 0) == pid;
  }
  // No pidfd: the kernel is older than 5.3; wait without a deadline.
  return waitpid(pid, status, 0) == pid;
}

// Encodes a form value byte by byte, so that "&" or "=" inside it can't split the form. Unsigned
// bytes keep the table index from going negative; "/" is 0x2F, so 2 and 15 pick "%2F".
std::string PercentEncode(const std::string& text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kDigits[c >> 4]);
      out.push_back(kDigits[c & 15]);
    }
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == separator) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // A separator ends a piece, so "a\n\nb\n" gives "a", "" and "b": empty pieces in the middle
  // stay, and nothing is added after a final separator.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

int ClosedLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // sin_port is still 0, so bind lets the kernel pick a free port and getsockname reads it back. A
  // failure leaves port at 0.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

LoopbackReply LoopbackFetch(int port, const std::string& method, const std::string& target, const std::string& body,
                            const std::string& contentType, int timeoutMs) {
  LoopbackReply reply;
  UniqueFd sock(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.Get() < 0) return reply;
  // The limit applies to each blocking socket call, not to the exchange as a whole; 1500 ms
  // becomes 1 s and 500000 us.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(sock.Get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(sock.Get(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(sock.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return reply;
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n";
  if (method == "POST" || !body.empty())
    request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  for (size_t sent = 0; sent < request.size();) {
    ssize_t n = send(sock.Get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return reply;
    sent += size_t(n);
  }
  std::string all;
  char buf[16384];
  for (;;) {
    ssize_t n = recv(sock.Get(), buf, sizeof buf, 0);
    // The server closing the connection marks the end of the reply. An error or timeout also ends
    // the loop, and what arrived is still parsed, so ok says nothing about the body being
    // complete.
    if (n <= 0) break;
    all.append(buf, size_t(n));
  }
  size_t headEnd = all.find("\r\n\r\n");
  if (headEnd == std::string::npos || all.compare(0, 5, "HTTP/") != 0) return reply;
  reply.head = all.substr(0, headEnd + 2);
  reply.body = all.substr(headEnd + 4);
  size_t sp = reply.head.find(' ');
  reply.status = sp == std::string::npos ? 0 : atoi(reply.head.c_str() + sp + 1);
  reply.ok = reply.status > 0;
  return reply;
}

ChildServer::~ChildServer() { Stop(); }

std::string ChildServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string ChildServer::Printed(const std::string& key) const {
  auto it = printed_.find(key);
  return it == printed_.end() ? "" : it->second;
}

void ChildServer::Start(const std::string& program, const std::vector<std::string>& args, int timeoutMs) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = "pipe: " + std::string(strerror(errno));
    return;
  }
  UniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);

  std::vector<std::string> argStore = {program, "--port", "0"};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argStore's strings, so argStore must not change from here until posix_spawn
  // returns.
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), 1);
  // The child starts with default signal dispositions and an empty mask whatever the test
  // process has set, so SIGTERM always reaches it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, reset;
  sigemptyset(&none);
  sigemptyset(&reset);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&reset, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &reset);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error_ = "cannot start " + program + ": " + strerror(rc);
    return;
  }
  pid_ = pid;
  // The parent must drop its own write end, or read would not see end of file when the child ends
  // early.
  writeEnd.Reset();
  ReadStartLines(readEnd.Get(), timeoutMs);
}

// Reads until READY, an error or one overall deadline, so a child that keeps printing other lines
// can't extend the wait. On failure pid_ stays set, and Stop still ends the child.
void ChildServer::ReadStartLines(int fd, int timeoutMs) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string pending;
  for (;;) {
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line == "READY") {
        if (port_ <= 0) {
          error_ = "READY without a PORT line";
          return;
        }
        ready_ = true;
        return;
      }
      size_t sp = line.find(' ');
      if (sp == std::string::npos) continue;
      printed_[line.substr(0, sp)] = line.substr(sp + 1);
      if (line.compare(0, sp, "PORT") == 0) port_ = atoi(line.c_str() + sp + 1);
    }
    int left = MsLeft(deadline);
    if (left == 0) {
      error_ = "no READY line in time";
      return;
    }
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = "the program ended before READY";
      return;
    }
    pending.append(buf, size_t(n));
  }
}

int ChildServer::Stop() {
  if (pid_ <= 0) return exitCode_;
  int status = 0;
  kill(pid_, SIGTERM);
  if (!ReapWithin(pid_, kStopTimeoutMs, &status)) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  ready_ = false;
  // Follows the shell's convention: the exit code as it is, or 128 plus the signal number, so
  // SIGTERM gives 143 and the SIGKILL above 137.
  exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return exitCode_;
}

std::string StandinProcess::ProgramPath() { return LAUNCHER_BINARY_DIR "/tools/standin/pellanor-standin"; }

StandinProcess::StandinProcess(const std::vector<std::string>& args) { Start(ProgramPath(), args); }

std::vector<std::string> StandinProcess::Requests() const {
  LoopbackReply r = LoopbackFetch(Port(), "GET", "/_control/requests");
  // A failed fetch also gives an empty list, so callers can't tell it from an empty log.
  if (!r.ok || r.status != 200) return {};
  return SplitLines(r.body, '\n');
}

std::vector<std::vector<std::string>> StandinProcess::RequestFields() const {
  std::vector<std::vector<std::string>> out;
  for (const std::string& line : Requests()) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    out.push_back(fields);
  }
  return out;
}

size_t StandinProcess::RequestCount(const std::string& piece) const {
  size_t n = 0;
  for (const std::string& r : Requests()) n += r.find(piece) != std::string::npos;
  return n;
}

bool StandinProcess::ClearRequests() const {
  LoopbackReply r = LoopbackFetch(Port(), "POST", "/_control/clear");
  return r.ok && r.status == 200;
}

// Sends only the options that differ from their defaults. earlyClose uses -1 as unset because 0 is
// a real value, and replaceBody is separate from body so that an empty body can be asked for.
bool StandinProcess::SetFault(const StandinFault& f) const {
  std::string form = "endpoint=" + PercentEncode(f.endpoint);
  if (f.status) form += "&status=" + std::to_string(f.status);
  if (f.noOk) form += "&no_ok=1";
  if (f.wrongDigest) form += "&wrong_digest=1";
  if (f.earlyClose >= 0) form += "&early_close=" + std::to_string(f.earlyClose);
  if (f.slowMs) form += "&slow_ms=" + std::to_string(f.slowMs);
  if (f.blockBytes) form += "&block=" + std::to_string(f.blockBytes);
  if (f.delayMs) form += "&delay_ms=" + std::to_string(f.delayMs);
  if (f.times) form += "&times=" + std::to_string(f.times);
  if (f.replaceBody) form += "&body=" + PercentEncode(f.body);
  if (!f.extra.empty()) form += "&extra=" + PercentEncode(f.extra);
  LoopbackReply r = LoopbackFetch(Port(), "POST", "/_control/fault", form);
  return r.ok && r.status == 200;
}

bool StandinProcess::ClearFaults(const std::string& endpoint) const {
  std::string form = "clear=1";
  if (!endpoint.empty()) form += "&endpoint=" + PercentEncode(endpoint);
  LoopbackReply r = LoopbackFetch(Port(), "POST", "/_control/fault", form);
  return r.ok && r.status == 200;
}

std::string ResponderProcess::ProgramPath() { return LAUNCHER_BINARY_DIR "/tools/responder/pellanor-responder"; }

ResponderProcess::ResponderProcess(const std::string& script) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "pellanor-responder-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's own buffer. dir_ is set only after
  // it succeeds, and the destructor removes nothing while dir_ is empty.
  if (!mkdtemp(pattern.data())) {
    error_ = "mkdtemp failed";
    return;
  }
  dir_ = pattern;
  scriptPath_ = dir_ + "/script.txt";
  logPath_ = dir_ + "/requests.log";
  // The temporary stream closes at the end of this statement, so the script is written out before
  // the program starts.
  std::ofstream(scriptPath_, std::ios::binary) << script;
  Start(ProgramPath(), {"--script", scriptPath_, "--log", logPath_});
}

ResponderProcess::~ResponderProcess() {
  // Ends the child before its folder is removed, so it can't write there meanwhile; the base
  // destructor's Stop then finds nothing to do.
  Stop();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

std::vector<std::string> ResponderProcess::Requests() const {
  std::ifstream in(logPath_, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // A request holds line breaks of its own, so entries are split at NUL bytes. A log that doesn't
  // exist yet gives an empty list.
  return SplitLines(s.str(), '\0');
}
