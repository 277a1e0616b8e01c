/*
 * Opens a requested file below the configured folder and returns its descriptor, size and raw MD5.
 * Open turns the name into a path, checks where it leads, and takes size and time from the opened
 * descriptor; DigestOf then supplies the digest from its cache or by reading the file. The cache
 * is the state that requests share, and the mutex guards it.
 */
#include "file_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "text_util.h"

namespace {

constexpr size_t kDigestBlock = 1 << 16;

struct MdCtxFree { void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); } };

}  // namespace

OpenFile::~OpenFile() {
  if (fd_ >= 0) close(fd_);
}

bool FileStore::DigestOf(int fd, const std::string& path, unsigned long long size, long long mtimeNs,
                         std::string* md5) {
  {
    // The lock covers the lookup and later the store, but not the reading, so hashing a large file
    // does not hold up other requests. Two requests for a new file may both hash it; the later
    // store replaces the earlier.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = digests_.find(path);
    if (it != digests_.end() && it->second.size == size && it->second.mtimeNs == mtimeNs) {
      *md5 = it->second.md5;
      return true;
    }
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
  std::vector<char> block(kDigestBlock);
  off_t offset = 0;
  for (;;) {
    // pread takes an explicit offset and leaves the descriptor's own position alone.
    ssize_t n = pread(fd, block.data(), block.size(), offset);
    if (n < 0) return false;
    if (n == 0) break;
    if (EVP_DigestUpdate(ctx.get(), block.data(), size_t(n)) != 1) return false;
    offset += n;
  }
  // A file that grew or shrank during the read would pair a digest with the wrong size, so this
  // fails and caches nothing.
  if (static_cast<unsigned long long>(offset) != size) return false;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return false;
  md5->assign(reinterpret_cast<char*>(digest), len);
  std::lock_guard<std::mutex> lock(mutex_);
  digests_[path] = {size, mtimeNs, *md5};
  return true;
}

bool FileStore::Open(const std::string& serviceName, ServedFile* out, std::string* why) {
  if (dir_.empty()) {
    *why = "no file folder";
    return false;
  }
  std::string name = serviceName;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) {
    *why = "empty or absolute name";
    return false;
  }
  for (const std::string& part : Split(name, '/')) {
    // Only a whole ".." part is refused; "a..b" is an ordinary name. Backslashes are already
    // slashes here, so "x\..\y" is caught too.
    if (part == "..") {
      *why = "name leaves the file folder";
      return false;
    }
  }
  std::string path = dir_ + "/" + name;
  // A link inside the folder must not lead out of it either.
  char* realDir = realpath(dir_.c_str(), nullptr);
  char* realFile = realpath(path.c_str(), nullptr);
  // The added slash keeps a sibling such as "/srv/files-old" from matching the folder
  // "/srv/files". realpath gives null for a missing path, so a missing file fails here as well.
  bool inside = realDir && realFile && StartsWith(realFile, std::string(realDir) + "/");
  free(realDir);
  free(realFile);
  if (!inside) {
    *why = "no such file in the file folder";
    return false;
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = "no such file";
    return false;
  }
  // From here the holder owns the descriptor, so the early returns below close it.
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    return false;
  }
  long long mtimeNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  if (!DigestOf(fd, path, static_cast<unsigned long long>(st.st_size), mtimeNs, &out->md5)) {
    *why = "cannot read the file";
    return false;
  }
  out->file = file;
  out->size = static_cast<unsigned long long>(st.st_size);
  return true;
}
