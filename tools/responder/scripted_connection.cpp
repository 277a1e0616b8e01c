#include "scripted_connection.h"

#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kMaxHead = 65536;
constexpr long long kMaxBody = 16LL << 20;
constexpr int kDrainMs = 2000;

bool SendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Reads until the head is complete; false when the peer closed or sent too much first.
bool ReadHead(int fd, std::string* head, std::string* rest) {
  char buf[4096];
  std::string data;
  for (;;) {
    size_t end = data.find("\r\n\r\n");
    if (end != std::string::npos) {
      *head = data.substr(0, end + 4);
      *rest = data.substr(end + 4);
      return true;
    }
    if (data.size() > kMaxHead) return false;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, size_t(n));
  }
}

// The value of a header of the head, without leading blanks; empty when it is absent.
std::string HeaderValue(const std::string& head, const char* name) {
  size_t len = strlen(name), pos = 0;
  while ((pos = head.find("\r\n", pos)) != std::string::npos) {
    pos += 2;
    if (strncasecmp(head.c_str() + pos, name, len) == 0 && head.compare(pos + len, 1, ":") == 0) {
      size_t v = head.find_first_not_of(" \t", pos + len + 1);
      size_t end = head.find("\r\n", pos);
      return v == std::string::npos || v >= end ? "" : head.substr(v, end - v);
    }
  }
  return "";
}

// Reads the rest of the announced body (at most kMaxBody bytes in all) after what came with the head.
void ReadBody(int fd, long long remaining, std::string* body) {
  char buf[4096];
  if (remaining > kMaxBody) remaining = kMaxBody;
  while (remaining > 0) {
    size_t want = remaining < (long long)sizeof buf ? size_t(remaining) : sizeof buf;
    ssize_t n = read(fd, buf, want);
    if (n <= 0) return;
    body->append(buf, size_t(n));
    remaining -= n;
  }
}

// Reads and drops whatever comes until the peer closes (or, with a limit, the time is up).
void Drain(int fd, int limitMs) {
  char buf[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, limitMs) <= 0) return;
    if (read(fd, buf, sizeof buf) <= 0) return;
  }
}

}  // namespace

void AnswerConnection(int fd, long long index, const ResponderScript& script, RequestLogFile& log,
                      ConnectionRegistry& registry) {
  std::string head, rest;
  if (ReadHead(fd, &head, &rest)) {
    long long body = atoll(HeaderValue(head, "Content-Length").c_str()) - (long long)rest.size();
    // A client that waits for leave to send its body gets it, as from any HTTP/1.1 server.
    if (body > 0 && strcasecmp(HeaderValue(head, "Expect").c_str(), "100-continue") == 0)
      SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    if (body > 0) ReadBody(fd, body, &rest);
    if (log.file) {
      std::lock_guard<std::mutex> lock(log.mutex);
      fwrite(head.data(), 1, head.size(), log.file);
      fwrite(rest.data(), 1, rest.size(), log.file);
      fputc('\0', log.file);
      fflush(log.file);
    }
    const ScriptBlock* block = script.BlockFor(index);
    bool open = true;
    for (size_t i = 0; block && open && i < block->size(); ++i) {
      const ScriptStep& step = (*block)[i];
      switch (step.kind) {
        case ScriptStep::Kind::Send:
          open = SendAll(fd, step.bytes);
          break;
        case ScriptStep::Kind::Stall:
          // Never answer: hold the connection until the peer gives up or we stop.
          Drain(fd, -1);
          open = false;
          break;
        case ScriptStep::Kind::Reset: {
          // SO_LINGER with a zero time makes close() send a reset instead of a FIN.
          linger l{1, 0};
          setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
          registry.Remove(fd);
          close(fd);
          return;
        }
        case ScriptStep::Kind::Close:
          open = false;
          break;
        case ScriptStep::Kind::Pause:
          // Cut short when the peer closes; the next send then fails.
          Drain(fd, step.ms);
          break;
      }
    }
  }
  // An orderly close: FIN first, then wait for the peer's close so that nothing it still
  // sends turns our close into a reset.
  shutdown(fd, SHUT_WR);
  Drain(fd, kDrainMs);
  registry.Remove(fd);
  close(fd);
}
