#include "download/digest.h"

#include <cstdio>
#include <memory>

#include "platform/crypto.h"
#include "platform/sys.h"

namespace {

struct FileCloser { void operator()(FILE* f) const { fclose(f); } };

constexpr size_t kStreamBufferBytes = 256 * 1024;

bool IsDigestText(const std::string& s) {
  if (s.size() != kDigestTextChars) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool FileDigest(const char* path, std::string* hex) {
  if (!hex) return false;
  hex->clear();
  if (!path || !*path) return false;
  // Blocks of 1024 bytes go to the digest, but the file is read from disk in large pieces:
  // an installer of hundreds of megabytes is checked at the speed of the disk. The buffer
  // is declared first so that it outlives the stream using it.
  std::unique_ptr<char[]> streamBuffer(new char[kStreamBufferBytes]);
  std::unique_ptr<FILE, FileCloser> file(sys::Fopen(path, "rb"));
  if (!file) return false;
  setvbuf(file.get(), streamBuffer.get(), _IOFBF, kStreamBufferBytes);
  Md5 md5;
  char block[kDigestReadBlock];
  for (;;) {
    size_t n = fread(block, 1, sizeof block, file.get());
    if (n && !md5.Update(block, n)) return false;
    if (n < sizeof block) {
      // A short read is the end only when no error came with it (a folder, an I/O error).
      if (ferror(file.get())) return false;
      if (feof(file.get())) break;
    }
  }
  std::string text = md5.FinalHex();
  if (text.size() != kDigestTextChars) return false;
  *hex = text;
  return true;
}

std::string BufferDigest(const void* data, size_t len) {
  return Md5Hex(data, len);
}

std::string DigestHeaderText(const void* header16) {
  return HexText(header16, header16 ? kDigestHeaderBytes : 0);
}

bool DigestsMatch(const std::string& a, const std::string& b) {
  if (!IsDigestText(a) || !IsDigestText(b)) return false;
  for (size_t i = 0; i < kDigestTextChars; ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}
