// The SHA-256 of a program image's content taken while the image is written, so that once
// the last byte is in the signature check needs no second pass over it. Where the content
// ends is known only from the trailer at the very end: the running digest covers the bytes
// before a mark that no trailer reaches past (the image's size minus the largest trailer),
// and the check finishes it over the few bytes from the mark to the content's end, read
// from the sealed image.
//
// Fed by one thread at a time; the caller hands over exactly the bytes it wrote into the
// image, in order, from the same buffer.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/crypto.h"

class SealedProgram;

class ContentDigest {
 public:
  ContentDigest();
  ~ContentDigest();
  ContentDigest(const ContentDigest&) = delete;
  ContentDigest& operator=(const ContentDigest&) = delete;

  // Starts over for an image that will hold imageSize bytes. False when no digest can be
  // had (this platform takes none, or the library failed): the check then reads the image.
  bool Begin(unsigned long long imageSize);
  // The image's next bytes; those past the mark are left to Finish.
  void Add(const void* data, size_t size);
  // Every byte before the mark was taken, and nothing failed.
  bool Complete() const;
  // SHA-256 of the image's first contentSize bytes: the running state, finished over the
  // bytes from the mark on read from image. False when the digest is not complete, the
  // content ends before the mark, or the image cannot be read. The state is kept (a copy
  // is finished), so it may be asked again.
  bool Finish(const SealedProgram& image, size_t contentSize, unsigned char out[kSha256Bytes]) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  unsigned long long mark_ = 0;
  unsigned long long taken_ = 0;
  bool failed_ = true;
};
