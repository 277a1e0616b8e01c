#include "support/log_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "platform/debug_output.h"
#include "platform/sys.h"

namespace {

// Each fragment is formatted into fixed stack buffers: no heap allocation per write.
constexpr size_t kFormatBuffer = 32768;
constexpr size_t kMaxText = 32766;     // a formatted text keeps at most this many characters
constexpr size_t kMaxStamped = 32767;  // a stamped line keeps at most this many characters
constexpr size_t kMaxPath = 259;       // characters of the stored path, plus its terminator

// Text-mode names of the design; the C library on Linux ignores the "t".
constexpr const char kModeAppend[] = "a+t";
constexpr const char kModeTruncate[] = "wt";

__attribute__((format(printf, 2, 0))) void FormatText(char* buffer, const char* format, va_list args) {
  vsnprintf(buffer, kMaxText + 1, format, args);
}

// "[2009/03/03 - 14:05:09]: " in local time, the time-zone settings refreshed first.
struct Stamp {
  char text[64];
};
Stamp DateStamp() {
  Stamp s;
  tzset();
  time_t now = time(nullptr);
  struct tm local;
  sys::LocalTime(&now, &local);
  snprintf(s.text, sizeof s.text, "[%04d/%02d/%02d - %02d:%02d:%02d]: ", local.tm_year + 1900,
           local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return s;
}

// Appends src to dst (which holds used characters), keeping at most max characters.
void AppendCut(char* dst, size_t& used, size_t max, const char* src) {
  size_t n = strlen(src);
  if (n > max - used) n = max - used;
  memcpy(dst + used, src, n);
  used += n;
  dst[used] = '\0';
}

// True while path names the file the stream writes to.
bool StillNamesFile(FILE* stream, const char* path) {
  struct stat open, named;
  if (sys::FileStat(fileno(stream), &open) != 0 || stat(path, &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Log files hold what the support staff need of one user's runs: they are created for that
// user alone whatever the umask, and a log an earlier version left readable to others is
// closed to them. A link in the log's place is not followed.
FILE* OpenLogFile(const char* path, bool append) {
  const int flags = O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_RDWR | O_APPEND : O_WRONLY | O_TRUNC);
  int fd = sys::Open(path, flags, 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (sys::FileStat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077)) sys::Fchmod(fd, st.st_mode & 0600);
  FILE* file = fdopen(fd, append ? kModeAppend : kModeTruncate);
  if (!file) sys::Close(fd);
  return file;
}

}  // namespace

LogChannel::LogChannel() = default;

LogChannel::LogChannel(uint32_t flags) : flags_(flags) {}

LogChannel::~LogChannel() { Close(); }

uint32_t LogChannel::SetFlags(uint32_t flags) {
  uint32_t previous = flags_;
  flags_ = flags;
  return previous;
}

bool LogChannel::Open(const char* path) {
  const uint32_t remembered = flags_;
  Close();
  flags_ &= ~(LOG_FILE | LOG_REOPEN);
  // No path: the channel keeps its other outputs and writes no file, as asked.
  if (!path) return true;
  // The path is kept for reopening; one that does not fit would reopen a different file.
  if (strlen(path) > kMaxPath) return false;
  file_ = OpenLogFile(path, (remembered & LOG_APPEND) != 0);
  if (!file_) return false;
  memcpy(path_, path, strlen(path) + 1);
  flags_ = remembered;
  return true;
}

void LogChannel::Close() {
  if (file_) fclose(file_);
  file_ = nullptr;
  path_[0] = '\0';
}

void LogChannel::Write(const char* format, ...) {
  if (!(flags_ & LOG_OUTPUT_MASK)) return;
  char text[kFormatBuffer];
  va_list args;
  va_start(args, format);
  FormatText(text, format, args);
  va_end(args);

  if (atLineStart_ && (flags_ & LOG_TIMESTAMP)) {
    char stamped[kFormatBuffer];
    size_t used = 0;
    if (!name_.empty()) {
      AppendCut(stamped, used, kMaxStamped, name_.c_str());
      AppendCut(stamped, used, kMaxStamped, ": ");
    }
    AppendCut(stamped, used, kMaxStamped, DateStamp().text);
    AppendCut(stamped, used, kMaxStamped, text);
    Emit(stamped);
  } else {
    Emit(text);
  }
  atLineStart_ = false;
}

void LogChannel::WriteLine(const char* format, ...) {
  if (!(flags_ & LOG_OUTPUT_MASK)) return;
  char text[kFormatBuffer];
  va_list args;
  va_start(args, format);
  FormatText(text, format, args);
  va_end(args);
  // A text already at the limit loses its line end when Write cuts it again.
  size_t length = strlen(text);
  text[length] = '\n';
  text[length + 1] = '\0';
  Write("%s", text);
  atLineStart_ = true;
}

void LogChannel::Emit(const char* text) {
  static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int kTabChunk = sizeof kTabs - 1;
  const int levels = (flags_ & LOG_INDENT) ? indentation : 0;
  const size_t length = strlen(text);

  auto writeTabs = [&](auto&& sink) {
    for (int left = levels; left > 0; left -= kTabChunk)
      sink(kTabs + (left >= kTabChunk ? 0 : kTabChunk - left));
  };
  auto toStream = [&](FILE* stream) {
    writeTabs([&](const char* tabs) { fputs(tabs, stream); });
    fwrite(text, 1, length, stream);
  };
  // Lines of the log files end with CR LF, as the log format has them (support reads them
  // with the same tools everywhere); a text's own CR LF stays one line end.
  auto toFile = [&](FILE* stream) {
    writeTabs([&](const char* tabs) { fputs(tabs, stream); });
    const char* run = text;
    for (const char* p = text; *p; ++p) {
      if (*p != '\n' || (p > text && p[-1] == '\r')) continue;
      fwrite(run, 1, static_cast<size_t>(p - run), stream);
      fputs("\r\n", stream);
      run = p + 1;
    }
    fwrite(run, 1, strlen(run), stream);
  };

  if (flags_ & LOG_DEBUGGER) {
    void (*const output)(const char*) = (flags_ & LOG_WARNING) ? WarningOutput : DebugOutput;
    writeTabs([&](const char* tabs) { output(tabs); });
    output(text);
  }
  if (flags_ & LOG_STDOUT) {
    toStream(stdout);
    fflush(stdout);
  }
  if (flags_ & LOG_STDERR) toStream(stderr);
  if ((flags_ & LOG_FILE) && file_ && (flags_ & LOG_REOPEN) && !StillNamesFile(file_, path_)) {
    // The debug log was deleted or moved since the last write: the text goes to a new file
    // at the path rather than to the old one.
    fclose(file_);
    file_ = OpenLogFile(path_, true);
  }
  if ((flags_ & LOG_FILE) && file_) {
    toFile(file_);
    fflush(file_);
    if (flags_ & LOG_REOPEN) {
      // The debug log is not held open between writes; a failed reopen ends file output.
      fclose(file_);
      file_ = OpenLogFile(path_, true);
    }
  }
}
