// Sealing of credential texts under the service's RSA public key. The service is reached
// over plain HTTP, so a credential never leaves the program in any other form: the text
// is cut into chunks that fit one RSA block, each chunk is encrypted with RSAES-OAEP
// (SHA-1, MGF1-SHA-1, empty label) and written in base64 with "@" and "$" as its last
// two symbols. A caller that gets a failure must not send the request at all.
#pragma once

#include <cstddef>
#include <string>

// One OAEP block under a 1024-bit key holds 128 - 1 - 2 * 20 - 1 = 86 bytes of text.
constexpr size_t kSealChunkBytes = 86;
constexpr int kSealMaxChunks = 3;
// Bytes of one text beyond this are dropped: the requests carry three chunks at most.
constexpr size_t kSealMaxBytes = kSealChunkBytes * kSealMaxChunks;
// 128 ciphertext bytes in base64: 42 full groups and one group of two bytes with "=" fill.
constexpr size_t kSealedChunkChars = 172;
// The service modulus as a setting: 256 hexadecimal digits, big-endian.
constexpr size_t kSealModulusHexDigits = 256;

struct SealedText {
  bool ok = false;  // false: sealing failed and there are no chunks
  std::string chunk[kSealMaxChunks];
  int count = 0;    // chunks present, in order; a missing chunk is empty
};

// Seals under the service key of launcher.ini ("Service"/"PublicKey").
SealedText SealText(const void* bytes, size_t len);
// Seals under the given modulus. A modulus that is not 256 hexadecimal digits of an odd
// 1024-bit number, or a random generator that cannot deliver, is a failure. A text of
// length 0 is a success without chunks.
SealedText SealText(const void* bytes, size_t len, const std::string& modulusHex);
// Seals a credential text, then wipes it and leaves it empty: the clear text outlives the
// sealing nowhere in the program's memory.
SealedText SealAndForget(std::string& text);
SealedText SealAndForget(std::string& text, const std::string& modulusHex);

// "name=" followed by the sealed value: the value with its terminating zero byte, in
// slices of kSealMaxBytes, each slice's chunks joined by CR LF, slices joined directly.
// Empty text for a missing name or value. When sealing fails the result is "name=" alone
// and *sealed (when given) is false.
std::string SealFormValue(const char* name, const char* value, bool* sealed = nullptr);
std::string SealFormValue(const char* name, const char* value, const std::string& modulusHex,
                          bool* sealed = nullptr);
