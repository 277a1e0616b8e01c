// A file or folder made unwritable for this process while the object lives.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

// Permission bits stop an ordinary user; root, whom they do not stop, gets the file system's
// immutable flag.
class Unwritable {
 public:
  explicit Unwritable(std::string path);
  ~Unwritable();
  Unwritable(const Unwritable&) = delete;
  Unwritable& operator=(const Unwritable&) = delete;

  bool Ok() const { return ok_; }
  // The immutable flag also stops a rename over a file, which permission bits never do.
  static std::unique_ptr<Unwritable> Immutable(const std::string& path);

 private:
  Unwritable() = default;
  bool SetImmutable(bool on);
  std::string path_;
  bool ok_ = false;
  bool byMode_ = false;
  mode_t oldMode_ = 0;
};
