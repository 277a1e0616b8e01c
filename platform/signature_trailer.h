// The appended-signature trailer of a program file (the layout code_signature.h describes),
// read the same way by every platform's signature check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/code_signature.h"
#include "platform/sealed_program.h"

// The marker that ends a signed file; a file shorter than it cannot carry a signature.
constexpr char kSignatureMarker[] = "~Module signature appended~\n";
constexpr size_t kSignatureMarkerSize = sizeof kSignatureMarker - 1;  // 28

// Length of the outer DER object (tag, length octets and contents) at data, or 0 when its
// header cannot be read; *cut is set when the header claims more than size bytes.
size_t DerObjectLength(const unsigned char* data, size_t size, bool* cut);

// Strict reading of the trailer at the image's end, read in two small pieces. On Ok
// *contentSize is the number of content bytes and *signature the DER bytes; otherwise
// *detail says what is wrong.
SignatureStatus ParseSignatureTrailer(const SealedProgram& image, size_t* contentSize,
                                      std::vector<unsigned char>* signature, std::string* detail);
