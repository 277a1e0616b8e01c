#include "app/installer_image.h"

#include <utility>

#include "platform/code_signature.h"

bool InstallerImage::Begin(long long fileSize) {
  image_.Close();  // (the file name stays for the next image)
  failed_ = false;
  error_.clear();
  expected_ = fileSize;
  // A file the signature check would refuse is not worth receiving.
  if (fileSize < 0 || static_cast<unsigned long long>(fileSize) > kMaxSignedFileBytes) {
    error_ = "installer of " + std::to_string(fileSize) + " bytes is larger than any accepted";
    return false;
  }
  if (!image_.Create(&error_)) failed_ = true;  // the file on disk is still checked
  return true;
}

bool InstallerImage::Take(const void* data, size_t size) {
  if (failed_) return true;
  if (!image_.Append(data, size, kMaxSignedFileBytes, &error_)) {
    // A full memory limit is no reason to lose the download: the file is checked instead.
    image_.Close();
    failed_ = true;
  }
  return true;
}

bool InstallerImage::Complete() const {
  return !failed_ && image_.IsValid() && !image_.IsSealed() && expected_ >= 0 &&
         image_.Size() == static_cast<unsigned long long>(expected_);
}

SealedProgram InstallerImage::Release() {
  expected_ = -1;
  return std::move(image_);
}
