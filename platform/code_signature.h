// Code signature of a downloaded program.
//
// Layout, the one Linux uses for signed kernel modules: the content, then a DER CMS
// SignedData detached signature over the content, then a 12-byte descriptor (algorithm 0,
// hash 0, id type 2 = PKCS #7, signer length 0, key id length 0, three zero bytes, signature
// length as a big-endian 32-bit number), then the marker "~Module signature appended~\n".
// An ELF program still runs with these bytes appended.
//
// The check copies the content into a sealed memory file, verifies that copy, and on success
// hands the sealed file over to be started: nothing can change the program in between. The
// file is read in pieces, never mapped or held whole in the process's memory (on Linux;
// Windows checks the Authenticode signature of the PE image instead, in
// platform/win32/code_signature.cpp: the file is held as it is and hashed in blocks).
#pragma once

#include <string>

#include "platform/content_digest.h"
#include "platform/sealed_program.h"
#include "platform/signed_file_limit.h"

enum class SignatureStatus {
  Ok,
  NoTrailer,       // no signature marker at the very end of the file
  BadSignature,    // malformed descriptor or signature, or a signature that does not match
  WrongPublisher,  // signer's common name missing, repeated or not the publisher
  UnknownCA,       // signer not issued by a trusted anchor (or no anchors at all)
  Expired,         // a certificate of the chain outside its validity period
  WrongKeyUsage,   // signer lacks code-signing extended usage or digital-signature usage
  Truncated,       // signature longer than the file, or cut short inside its trailer
  IoError,         // file missing, unreadable, too large, or no memory file
  WeakSignature,   // a digest below SHA-256 or a key below RSA 2048 / EC 256 bits anywhere
};

// Short name of a status for the debug log ("no trailer", "bad signature", ...).
const char* SignatureStatusText(SignatureStatus status);

// The trusted certificates: the PEM file when a path is given, else the PEM text. With
// neither, nothing is trusted on Linux, and the system's trusted roots are the anchors on
// Windows (where a public CA issues the publisher's certificate); otherwise the system's
// store is never consulted.
struct TrustAnchors {
  std::string pemFile;
  std::string pemText;
};

struct SignatureCheck {
  SignatureStatus status = SignatureStatus::IoError;
  std::string detail;     // one line for the debug log: the status text and what was found
  SealedProgram program;  // on Ok: the sealed content, ready to start; empty otherwise
  bool ok() const { return status == SignatureStatus::Ok; }
};

// Verifies the file at path; publisher is compared with the signer's common name exactly
// (bytes of its UTF-8 form). Never throws; every input gives a status. The file is read
// once into the memory file, whose sealed content is read once more by the check.
SignatureCheck VerifyCodeSignature(const std::string& path, const std::string& publisher,
                                   const TrustAnchors& anchors);
// The same checks for a file whose bytes are already in an unsealed memory file (filled
// while the file was received): it is sealed and its content read once by the check.
SignatureCheck VerifyProgramImage(SealedProgram image, const std::string& publisher, const TrustAnchors& anchors);
// The same, with the content's digest taken while the image was written (digest fed the
// image's bytes in order, content_digest.h). A signature over signed attributes with
// SHA-256 is then checked without reading the content again: the signer's signature over
// its attributes, and the message digest they carry against this one. Any other signature
// (none of its own attributes, another digest) or an incomplete digest is checked as above.
SignatureCheck VerifyProgramImage(SealedProgram image, const ContentDigest& digest, const std::string& publisher,
                                  const TrustAnchors& anchors);
