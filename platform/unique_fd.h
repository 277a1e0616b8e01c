// An owned descriptor of an open file or folder, closed at destruction.
#pragma once

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  // Closes the one held (if any) and holds fd instead.
  void Reset(int fd = -1);
  // Closes now; false when the close reports an error (a write that did not reach the file).
  bool Close();

 private:
  int fd_ = -1;
};
