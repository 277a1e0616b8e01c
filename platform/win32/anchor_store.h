// The installer's trust anchors as the Windows platform reads them, once for the signature
// check and the settings check alike, so the settings check lists exactly what the
// signature check will trust.
#pragma once

#include <windows.h>
#include <wincrypt.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/code_signature.h"

enum class AnchorText { Read, Unreadable, None };

// The anchors' PEM text: the file's when a path is given, else the built-in text. *source
// gets "file <path>", "built-in" or "none".
AnchorText ReadAnchorText(const TrustAnchors& anchors, std::string* pem, std::string* source);

// The certificates of the PEM text's "-----BEGIN CERTIFICATE-----" blocks, in order; a
// block that does not decode, or holds no certificate, is left out.
struct PemCertificateFreer {
  void operator()(PCCERT_CONTEXT cert) const { CertFreeCertificateContext(cert); }
};
using PemCertificate = std::unique_ptr<const CERT_CONTEXT, PemCertificateFreer>;
std::vector<PemCertificate> PemCertificates(const std::string& pem);

// Adds the anchors' certificates to the store; returns how many were added.
int LoadAnchors(HCERTSTORE store, const TrustAnchors& anchors, std::string* source);
