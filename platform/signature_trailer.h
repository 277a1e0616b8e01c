// The appended-signature trailer of a program file (the layout code_signature.h describes),
// read the same way by every platform's signature check.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/code_signature.h"
#include "platform/sealed_program.h"

// The marker that ends a signed file; a file shorter than it cannot carry a signature.
constexpr char kSignatureMarker[] = "~Module signature appended~\n";
constexpr size_t kSignatureMarkerSize = sizeof kSignatureMarker - 1;  // 28
// A signature with its certificate chain is a few kilobytes; the bound keeps a forged
// length from making the check hold a large part of the file in memory.
constexpr size_t kMaxSignatureBytes = size_t(1) << 20;
// The most an image's end can hold besides its content: the largest signature, the 12-byte
// descriptor and the marker.
constexpr size_t kMaxSignatureTrailerBytes = kMaxSignatureBytes + 12 + kSignatureMarkerSize;

// Length of the outer DER object (tag, length octets and contents) at data, or 0 when its
// header cannot be read; *cut is set when the header claims more than size bytes.
size_t DerObjectLength(const unsigned char* data, size_t size, bool* cut);

// Strict reading of the trailer at the image's end, read in two small pieces. On Ok
// *contentSize is the number of content bytes and *signature the DER bytes; otherwise
// *detail says what is wrong.
SignatureStatus ParseSignatureTrailer(const SealedProgram& image, size_t* contentSize,
                                      std::vector<unsigned char>* signature, std::string* detail);

// What a platform's check of the signature over the sealed content concludes.
struct SignatureVerdict {
  SignatureStatus status;
  std::string detail;
};

// The platform's own check of der over the sealed content (chain, usages, publisher, floor).
using SealedContentVerifier =
    std::function<SignatureVerdict(const SealedProgram& content, const std::vector<unsigned char>& der)>;

// The platform's reading of a program file into an unsealed image; false: *error says why.
bool ReadProgramFile(const std::string& path, SealedProgram* program, std::string* error);

// The verdict written into check ("status: detail"); anything but Ok closes its program, so
// a refused installer can never be started from it.
SignatureCheck FinishSignatureCheck(SignatureCheck check, SignatureStatus status, const std::string& detail);

// --- security-critical: seal first, then verify the sealed bytes themselves ---
// Reads the trailer, cuts it off, seals the image, and only then hands the sealed content to
// verify, so nothing can change the program between the check and its start (the seal: a
// sealed memory file on Linux, a file held with read sharing only on Windows). check.program
// must be a whole, unsealed image; anything but Ok closes it.
SignatureCheck CheckSealedImage(SignatureCheck check, const SealedContentVerifier& verify);
