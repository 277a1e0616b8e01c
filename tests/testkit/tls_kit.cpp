/*
 * Fills one temporary folder per process by running a bash script that gets the folder as its
 * argument, and waits for it to end. Only exit code 0 sets ok_, so callers must check Ok() before
 * they use the paths.
 */
#include "testkit/tls_kit.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

extern char** environ;

const TlsKit& TlsKit::Get() {
  static TlsKit kit;
  return kit;
}

TlsKit::TlsKit() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pellanor-tls-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return;
  dir_ = pattern;
  const std::string script = std::string(LAUNCHER_SOURCE_DIR) + "/tools/standin/make-tls-pki.sh";
  char* argv[] = {const_cast<char*>("/bin/bash"), const_cast<char*>(script.c_str()), dir_.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/bash", nullptr, nullptr, argv, environ) != 0) return;
  int status = 0;
  ok_ = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TlsKit::~TlsKit() {
  std::error_code ec;
  // dir_ stays empty when mkdtemp failed.
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}
