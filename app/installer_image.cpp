#include "app/installer_image.h"

#include <utility>

#include "platform/code_signature.h"

InstallerImage::InstallerImage(bool alone, const std::string& fileName)
    : alone_(alone),
      worker_([this](const void* data, size_t size) {
        digest_.Add(data, size);
        return true;
      }) {
  image_.SetFileName(fileName);
}

bool InstallerImage::Begin(long long fileSize) {
  worker_.WaitPending(0);
  image_.Close();  // (the file name stays for the next image)
  failed_ = false;
  error_.clear();
  expected_ = fileSize;
  // A file the signature check would refuse is not worth receiving.
  if (fileSize < 0 || static_cast<unsigned long long>(fileSize) > kMaxSignedFileBytes) {
    error_ = "installer of " + std::to_string(fileSize) + " bytes is larger than any accepted";
    return false;
  }
  if (!image_.Create(&error_)) {
    if (alone_) return false;  // nothing else would hold the file
    failed_ = true;            // the file on disk is still checked
  }
  // Without a digest the check reads the image instead.
  if (!failed_) digest_.Begin(static_cast<unsigned long long>(fileSize));
  return true;
}

bool InstallerImage::Take(const void* data, size_t size) {
  if (failed_) return true;
  if (!image_.Append(data, size, kMaxSignedFileBytes, &error_)) {
    // A full memory limit is no reason to lose the download: the file is checked instead
    // (when there is one).
    image_.Close();
    failed_ = true;
    return !alone_;
  }
  // Exactly the bytes just written into the image, from the same buffer.
  worker_.Add(data, size);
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

const ContentDigest& InstallerImage::Digest() {
  worker_.Finish();
  return digest_;
}
