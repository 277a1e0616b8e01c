// The project's policy for the signer of an installer, over CryptoAPI: the chain from the
// signer to a trusted anchor, the key sizes and signature algorithms along it, and what the
// shared policy (signature_policy.h) reads of the signer. Used by the Authenticode check for
// each signature it reads.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

#include "platform/signature_policy.h"
#include "platform/signature_trailer.h"

// Where the chain must end: the configured anchors (only they count), or, with none
// configured, the system's trusted roots.
struct ChainAnchors {
  HCERTSTORE store = nullptr;
  bool systemRoots = false;
};

// The chain from signer to an anchor over the message's certificates; on Ok *subjects gets
// the chain's subjects from the signer up.
SignatureVerdict CheckSignerChain(PCCERT_CONTEXT signer, const ChainAnchors& anchors, HCERTSTORE messageStore,
                                  std::vector<std::string>* subjects);
// What the shared policy (signature_policy.h) reads of a certificate.
CertificateView SignerView(PCCERT_CONTEXT signer);
// A certificate's subject as one line ("CN=..., O=...").
std::string SubjectText(PCCERT_CONTEXT cert);
