#include "support/file_utils.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/message_pump.h"
#include "platform/sys.h"
#include "support/private_folder.h"

namespace {

// Longest absolute path MakeFolders works on; longer ones create nothing.
constexpr size_t kMaxFullPath = PATH_MAX;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The absolute form of path with "." and ".." resolved by name (nothing need exist yet),
// split into its folder names. trailingSlash tells whether the path named a folder.
bool AbsoluteParts(const char* path, std::vector<std::string>& parts, bool& trailingSlash) {
  std::string full;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return false;
    full = std::string(cwd) + "/";
  }
  full += path;
  if (full.size() > kMaxFullPath) return false;
  trailingSlash = full.back() == '/';
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  const std::string last = full.substr(full.find_last_of('/') + 1);
  if (last == "." || last == "..") trailingSlash = true;
  return true;
}

}  // namespace

void MakeFolders(const char* path, bool lastIsFile) {
  if (!path || !*path) return;
  std::vector<std::string> parts;
  bool trailingSlash = false;
  if (!AbsoluteParts(path, parts, trailingSlash)) return;
  if (lastIsFile && !trailingSlash && !parts.empty()) parts.pop_back();
  std::string current;
  for (const std::string& part : parts) {
    current += "/" + part;
    // Private whatever the umask: nobody else may plant anything in what we create.
    if (!IsFolder(current)) sys::Mkdir(current.c_str(), 0700);  // errors ignored: later steps fail visibly
  }
}

void ClearFolder(const char* path) {
  if (!path || !*path) return;
  // The folder itself is not followed either: a link in its place is left alone.
  UniqueFd folder(sys::Open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (folder.Valid()) ClearFolderAt(folder.Get());
}

void RemoveFolderTree(const char* path) {
  if (path && *path) RemoveTreeAtPath(path);
}

void PumpMessages() { PumpPendingMessages(); }

void CleanFileName(char* path, size_t bufferSize) {
  if (!path || bufferSize == 0) return;
  std::string text(path, strnlen(path, bufferSize));
  const size_t nameStart = text.rfind('/') == std::string::npos ? 0 : text.rfind('/') + 1;
  std::string name = text.substr(nameStart);
  for (char& c : name)
    if (strchr("\"'*:<>?\\|", c)) c = '_';
  // "name." has an extension that is only a period: it is dropped.
  if (!name.empty() && name.back() == '.') name.pop_back();
  text = text.substr(0, nameStart) + name;
  if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
  memcpy(path, text.c_str(), text.size() + 1);
}
