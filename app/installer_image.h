// The installer's image built while it is received: every block written to the installer
// file also goes into an unsealed memory file, so the signature check and the start need
// no second read of the file on disk and the launcher never holds the installer in its own
// memory.
#pragma once

#include <cstddef>
#include <string>

#include "download/receive_sink.h"
#include "platform/sealed_program.h"

class InstallerImage : public ReceiveSink {
 public:
  // fileName: the name the image runs under (the installer's own, where the system shows it).
  explicit InstallerImage(const std::string& fileName = std::string()) { image_.SetFileName(fileName); }
  bool Begin(long long fileSize) override;
  bool Take(const void* data, size_t size) override;

  // True when the image holds every byte of the received file. Otherwise (no memory file
  // could be made) the caller reads the file instead.
  bool Complete() const;
  // Hands the image over (to be sealed and checked); this object is empty afterwards.
  SealedProgram Release();
  const std::string& Error() const { return error_; }

 private:
  SealedProgram image_;
  long long expected_ = -1;
  bool failed_ = false;
  std::string error_;
};
