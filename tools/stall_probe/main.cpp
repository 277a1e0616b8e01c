// pellanor-stall-probe --standin-port N [--interval-ms MS] [--timeout-ms MS]
//
// Measures from outside a program how long its event loop is blocked. The program must own
// the PRIMARY selection on $DISPLAY (the wizard does once text of one of its fields is
// selected). The probe asks the owner for the selection, waits for the answer, waits the
// interval (10 ms by default) and asks again; each answer's delay is how long the owner's
// event loop was away. Meanwhile it reads the stand-in's request log on 127.0.0.1:N every
// 20 ms: each request names the phase that begins with it (identity, check-flags, login,
// acknowledgement, file; "page" before the first request).
//
// It prints "READY" once the owner has answered a first time, then runs until the
// selection has no owner any more (the program ended), SIGINT or SIGTERM, or the time-out
// (120000 ms by default), and prints one line per phase that had samples:
//
//   phase <name> samples <n> longest <ms> median <ms>
//
// Exit code 0 on success, 1 when the display, the owner or the stand-in cannot be reached.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};

void OnSignal(int) { g_stop = true; }

double MsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The request log of the stand-in; false when no reply came.
bool FetchLog(int port, std::string* log) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  timeval tv{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string all;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    std::string request = "GET /_control/requests HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buf[16384];
      for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) all.append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  size_t body = all.find("\r\n\r\n");
  if (body == std::string::npos) return false;
  *log = all.substr(body + 4);
  return true;
}

const char* PhaseOf(const std::string& line) {
  struct Name {
    const char* part;
    const char* phase;
  } static const kNames[] = {
      {"SWI-C-REQIDENTITY", "identity"}, {"SWI-C-CHECKFLAGS", "check-flags"}, {"DRM-C-REQLOGIN", "login"},
      {"DRM-C-ACKACCOUNT", "acknowledgement"}, {"UPD-C-REQFILE", "file"},
  };
  for (const Name& n : kNames)
    if (line.find(n.part) != std::string::npos) return n.phase;
  return nullptr;
}

// The phase in progress, as the stand-in's log tells it.
class PhaseWatch {
 public:
  std::string Current() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
  }
  void Run(int port) {
    size_t seen = 0;
    while (!g_stop) {
      std::string log;
      FetchLog(port, &log);
      size_t lines = 0, start = 0;
      while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        if (++lines > seen) {
          if (const char* phase = PhaseOf(log.substr(start, end - start))) {
            std::lock_guard<std::mutex> lock(mutex_);
            current_ = phase;
          }
        }
        start = end + 1;
      }
      seen = std::max(seen, lines);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  std::mutex mutex_;
  std::string current_ = "page";
};

struct PhaseSamples {
  std::string name;
  std::vector<double> delays;
};

// Asks for the selection and waits for the owner's answer: its delay in ms, or -1 when
// the selection has no owner (or the wait was stopped).
double AskOnce(Display* d, Window w, Atom target, Atom property) {
  auto asked = Clock::now();
  XConvertSelection(d, XA_PRIMARY, target, property, w, CurrentTime);
  XFlush(d);
  for (;;) {
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != SelectionNotify || e.xselection.requestor != w) continue;
      double delay = MsBetween(asked, Clock::now());
      if (e.xselection.property == None) return -1;
      XDeleteProperty(d, w, property);
      return delay;
    }
    if (g_stop) return -1;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    // An owner that ends after it got the request never answers: no owner, no wait.
    if (poll(&p, 1, 100) == 0 && XGetSelectionOwner(d, XA_PRIMARY) == None) return -1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, intervalMs = 10, timeoutMs = 120000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--standin-port") == 0) port = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--interval-ms") == 0) intervalMs = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--timeout-ms") == 0) timeoutMs = std::atoi(argv[i + 1]);
  }
  if (port <= 0 || intervalMs < 0 || timeoutMs <= 0) {
    std::fprintf(stderr, "usage: %s --standin-port N [--interval-ms MS] [--timeout-ms MS]\n", argv[0]);
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "pellanor-stall-probe: no display\n");
    return 1;
  }
  if (XGetSelectionOwner(d, XA_PRIMARY) == None) {
    std::fprintf(stderr, "pellanor-stall-probe: nobody owns the PRIMARY selection\n");
    return 1;
  }
  std::string log;
  if (!FetchLog(port, &log)) {
    std::fprintf(stderr, "pellanor-stall-probe: no stand-in on port %d\n", port);
    return 1;
  }
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom target = XInternAtom(d, "UTF8_STRING", False);
  Atom property = XInternAtom(d, "PELLANOR_STALL_PROBE", False);

  if (AskOnce(d, w, target, property) < 0) {
    std::fprintf(stderr, "pellanor-stall-probe: the owner did not answer\n");
    return 1;
  }
  PhaseWatch watch;
  std::thread watcher([&] { watch.Run(port); });
  std::printf("READY\n");
  std::fflush(stdout);

  std::vector<PhaseSamples> phases;  // in the order they began
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!g_stop && Clock::now() < deadline) {
    // A sample belongs to the phase in which it was asked: a stall that began there is
    // counted there, however late the answer.
    std::string phase = watch.Current();
    double delay = AskOnce(d, w, target, property);
    if (delay < 0) break;  // the owner has gone
    auto it = std::find_if(phases.begin(), phases.end(), [&](const PhaseSamples& p) { return p.name == phase; });
    if (it == phases.end()) it = phases.insert(phases.end(), {phase, {}});
    it->delays.push_back(delay);
    std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
  }
  g_stop = true;
  watcher.join();
  for (PhaseSamples& p : phases) {
    std::sort(p.delays.begin(), p.delays.end());
    double median = p.delays[p.delays.size() / 2];
    std::printf("phase %s samples %zu longest %.0f median %.1f\n", p.name.c_str(), p.delays.size(), p.delays.back(),
                median);
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
  return 0;
}
