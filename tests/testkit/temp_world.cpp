/*
 * Builds a fresh folder tree under the system's temporary folder, points two environment variables
 * into it, and on destruction restores them and deletes the tree. The folders are created before
 * the environment is changed, so an exception in that step leaves the variables alone. The
 * environment belongs to the whole process, so overlapping objects must end in reverse order of
 * creation.
 */
#include "testkit/temp_world.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempWorld::TempWorld() {
  std::string pattern = (fs::temp_directory_path() / "pellanor-test-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so pattern then holds the real folder name.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  home_ = root_ + "/home";
  dataHome_ = home_ + "/.local/share";
  program_ = root_ + "/program/";
  fs::create_directories(dataHome_);
  fs::create_directories(program_);
  // The flag is kept apart from the value so that a variable that was set but empty comes back
  // empty, not unset.
  if (const char* h = getenv("HOME")) hadHome_ = true, oldHome_ = h;
  if (const char* d = getenv("XDG_DATA_HOME")) hadData_ = true, oldData_ = d;
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
}

TempWorld::~TempWorld() {
  if (hadHome_) setenv("HOME", oldHome_.c_str(), 1); else unsetenv("HOME");
  if (hadData_) setenv("XDG_DATA_HOME", oldData_.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  std::error_code ec;
  // Tests may leave read-only files or folders behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_symlink()) chmod(it->path().c_str(), 0700);
  chmod(root_.c_str(), 0700);
  fs::remove_all(root_, ec);
}

void TempWorld::WriteFile(const std::string& path, const std::string& content) const {
  fs::path p = path.empty() || path[0] != '/' ? fs::path(root_) / path : fs::path(path);
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
}

std::string TempWorld::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool TempWorld::Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link still counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> TempWorld::HiddenFiles(const std::string& folder) {
  std::vector<std::string> hidden;
  std::error_code ec;
  // With ec a missing folder yields no entries instead of an exception.
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string()[0] == '.') hidden.push_back(e.path().filename().string());
  return hidden;
}
