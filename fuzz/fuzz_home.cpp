#include "fuzz_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "config/folder_layout.h"
#include "support/file_utils.h"

namespace {

std::string g_root;  // for the exit handler

void RemoveWorld() {
  if (!g_root.empty()) RemoveFolderTree(g_root.c_str());
}

void MakeFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    perror(path.c_str());
    abort();
  }
}

}  // namespace

FuzzHome::FuzzHome() {
  // A memory file system where there is one: the settings writes sync every file they
  // replace, which on a disk would slow the targets down a hundredfold.
  const char* tmp = getenv("TMPDIR");
  struct stat shm {};
  const bool haveShm = stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  std::string folder = tmp && *tmp == '/' ? tmp : haveShm ? "/dev/shm" : "/tmp";
  std::string pattern = folder + "/pellanor-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    perror("mkdtemp");
    abort();
  }
  root_ = name.data();
  g_root = root_;
  atexit(RemoveWorld);

  const std::string home = root_ + "/home", data = home + "/.local/share";
  program_ = root_ + "/program/";
  settings_ = data + "/Pellanor/settings";
  for (const std::string& f : {home, home + "/.local", data, data + "/Pellanor", settings_, data + "/pellanor",
                               data + "/pellanor/logs", root_ + "/program", program_ + "settings"})
    MakeFolder(f);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);

  // The layout as the launcher resolves it, then moved into the world's program folder.
  SetupLayout(0, nullptr, true);
  UseProgramFolder(program_);
  if (chdir(program_.c_str()) != 0) abort();
}

const FuzzHome& FuzzHome::Get() {
  static const FuzzHome* world = new FuzzHome();  // lives until exit; the handler removes its folder
  return *world;
}
