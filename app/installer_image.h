// The installer's image built while it is received: every block written to the installer
// file also goes into an unsealed memory file, so the signature check and the start need
// no second read of the file on disk and the launcher never holds the installer in its own
// memory. The same blocks feed the content's SHA-256 on a helper thread, from the
// reception's own buffer, so the check needs no pass over the image either.
#pragma once

#include <cstddef>
#include <string>

#include "download/block_worker.h"
#include "download/receive_sink.h"
#include "platform/content_digest.h"
#include "platform/sealed_program.h"

class InstallerImage : public ReceiveSink {
 public:
  // alone: the image is the installer's only copy (the run folder is on a memory file
  // system, where a file would cost the same memory again): no file is written, and a
  // failure to make or fill the image fails the reception. fileName: the name the image
  // runs under (the installer's own, where the system shows it).
  explicit InstallerImage(bool alone = false, const std::string& fileName = std::string());

  bool Begin(long long fileSize) override;
  bool Take(const void* data, size_t size) override;
  void WaitPending(size_t pending) override { worker_.WaitPending(pending); }
  bool HoldsFile() const override { return alone_; }

  // True when the image holds every byte of the received file. Otherwise (no memory file
  // could be made) the caller reads the file instead.
  bool Complete() const;
  // Hands the image over (to be sealed and checked); this object is empty afterwards.
  SealedProgram Release();
  // The digest of what went into the image, once every block is done (for the check).
  const ContentDigest& Digest();
  const std::string& Error() const { return error_; }

 private:
  SealedProgram image_;
  bool alone_;
  long long expected_ = -1;
  bool failed_ = false;
  std::string error_;
  ContentDigest digest_;
  BlockWorker worker_;  // after digest_: stopped before it goes
};
