// pellanor-responder: a raw-socket HTTP responder on 127.0.0.1 for wire-level test cases.
// For each connection it reads the request head and answers with the bytes of its script
// (see README.md). Prints "PORT <n>" and "READY"; stops on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connection_registry.h"
#include "responder_script.h"
#include "scripted_connection.h"

namespace {

// The code becomes the exit status: 1 for a bad command line, 2 when the script, log, socket or
// signalfd cannot be set up.
int Fail(int code, const std::string& message) {
  fprintf(stderr, "pellanor-responder: %s\n", message.c_str());
  return code;
}

const char kUsage[] = "usage: pellanor-responder [--port N] --script FILE [--log FILE]\n";

}  // namespace

int main(int argc, char** argv) {
  // Blocked before any thread starts, since threads inherit the mask. Both signals then stay
  // pending until the signalfd reports them, instead of ending the process halfway through an
  // answer.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, writing to a connection the client has already closed could end the whole
  // process instead of failing that one write.
  signal(SIGPIPE, SIG_IGN);

  int port = 0;
  std::string scriptPath, logPath;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    // Every option takes a value, so a trailing one is refused here before its name is even looked
    // at.
    if (i + 1 >= argc) return Fail(1, std::string(kUsage) + opt + " needs a value");
    std::string value = argv[++i];
    if (opt == "--port") {
      char* end = nullptr;
      long n = strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || n < 0 || n > 65535) return Fail(1, "--port needs a number from 0 to 65535");
      port = int(n);
    } else if (opt == "--script") {
      scriptPath = value;
    } else if (opt == "--log") {
      logPath = value;
    } else {
      return Fail(1, std::string(kUsage) + "unknown option " + opt);
    }
  }
  if (scriptPath.empty()) return Fail(1, std::string(kUsage) + "--script is required");

  std::ifstream in(scriptPath, std::ios::binary);
  if (!in) return Fail(2, "cannot read " + scriptPath);
  std::stringstream text;
  text << in.rdbuf();
  ResponderScript script;
  std::string error;
  if (!script.Parse(text.str(), &error)) return Fail(2, scriptPath + " " + error);

  RequestLogFile log;
  if (!logPath.empty() && !(log.file = fopen(logPath.c_str(), "ab"))) return Fail(2, "cannot open " + logPath);

  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  // Lets a restart bind the same port while old connections still linger in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(uint16_t(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // getsockname writes the bound port back into addr, so with --port 0 the PORT line shows the one
  // the kernel picked.
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    return Fail(2, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + strerror(errno));
  int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
  if (stopFd < 0) return Fail(2, "signalfd failed");

  // Printed once the socket listens and the signalfd exists, so whoever waits for READY can
  // connect or send a stop signal at once. The flush matters when stdout is a pipe, which is
  // buffered in full.
  printf("PORT %d\nREADY\n", ntohs(addr.sin_port));
  fflush(stdout);

  ConnectionRegistry registry;
  std::vector<std::thread> threads;
  long long index = 0;
  for (;;) {
    pollfd p[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // The stop signal is looked at before the listener, so a connection still waiting then is not
    // accepted.
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!registry.Add(fd)) {
      close(fd);
      break;
    }
    // Connections are numbered from 0 in the order they are accepted. The script, log and registry
    // go by reference, so they must outlive the threads, which the joins below ensure.
    threads.emplace_back(AnswerConnection, fd, index++, std::cref(script), std::ref(log), std::ref(registry));
  }
  close(listener);
  // Wakes threads blocked on their sockets, as the joins would otherwise wait for the clients. The
  // log is closed only after the last join because the threads hold a reference to it.
  registry.StopAll();
  for (std::thread& t : threads) t.join();
  if (log.file) fclose(log.file);
  close(stopFd);
  return 0;
}
