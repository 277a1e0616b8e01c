/*
 * Carries a signal into the FLTK event loop through a pipe: OnSignal writes a byte, and
 * OnPipeReadable drains it and calls the stored callback. The pipe and callback are globals, so
 * there is one watch at a time.
 */
#include "platform/end_signals.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

const int kEndSignals[] = {SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
void (*g_onEnd)(void*) = nullptr;
void* g_data = nullptr;

// Only async-signal-safe calls: one byte into the pipe, errno kept.
void OnSignal(int) {
  const int saved = errno;
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    ssize_t ignored = write(g_pipe[1], &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void OnPipeReadable(int fd, void*) {
  char bytes[16];
  // Signals that arrived together are drained at once and give one callback.
  while (read(fd, bytes, sizeof bytes) > 0) {
  }
  if (g_onEnd) g_onEnd(g_data);
}

}  // namespace

bool WatchEndSignals(void (*onEnd)(void*), void* data) {
  StopWatchingEndSignals();
  // Non-blocking, so a full pipe cannot stall the handler and the draining read ends.
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  g_onEnd = onEnd;
  g_data = data;
  Fl::add_fd(g_pipe[0], FL_READ, OnPipeReadable);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kEndSignals) sigaction(s, &action, nullptr);
  return true;
}

void StopWatchingEndSignals() {
  // Handlers go before the pipe they write to is closed.
  for (int s : kEndSignals) signal(s, SIG_DFL);
  if (g_pipe[0] >= 0) {
    Fl::remove_fd(g_pipe[0]);
    close(g_pipe[0]);
  }
  if (g_pipe[1] >= 0) close(g_pipe[1]);
  g_pipe[0] = g_pipe[1] = -1;
  g_onEnd = nullptr;
  g_data = nullptr;
}
