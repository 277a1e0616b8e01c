// The signer policy both platforms judge by, over the certificate view they fill.
#include "platform/signature_policy.h"

#include <gtest/gtest.h>

namespace {

// Builds a signer that meets the key floor and has both usages, so a test changes only the
// property it is about.
CertificateView Signer(std::vector<std::string> names, KeyKind key = KeyKind::Rsa, int bits = 2048) {
  CertificateView view;
  view.commonNames = std::move(names);
  view.key = key;
  view.keyBits = bits;
  view.codeSigning = view.digitalSignature = true;
  return view;
}

TEST(SignaturePolicy, KeysBelowTheFloorOrOfOtherKindsFail) {
  // The rows sit on both sides of each limit: RSA passes at 2048 bits and fails at 2047, EC passes
  // at 256 and fails at 224. Another kind of key fails even with 4096 bits.
  struct Case {
    KeyKind key;
    int bits;
    bool meets;
  } cases[] = {
      {KeyKind::Rsa, 2048, true}, {KeyKind::Rsa, 2047, false}, {KeyKind::Rsa, 4096, true},
      {KeyKind::Ec, 256, true},   {KeyKind::Ec, 224, false},   {KeyKind::Other, 4096, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.meets, KeyMeetsFloor(Signer({"Pellanor"}, c.key, c.bits))) << static_cast<int>(c.key) << " " << c.bits;
}

TEST(SignaturePolicy, BothUsagesAreNeeded) {
  CertificateView view = Signer({"Pellanor"});
  EXPECT_EQ(SignatureStatus::Ok, CheckUsage(view, "extended key usage").status);
  view.digitalSignature = false;
  EXPECT_EQ("signer lacks the digital-signature key usage", CheckUsage(view, "extended key usage").detail);
  // Both usages are now missing, and the verdict must name code signing, so that one is reported
  // ahead of the digital signature.
  view.codeSigning = false;
  const SignatureVerdict verdict = CheckUsage(view, "extended key usage");
  EXPECT_EQ(SignatureStatus::WrongKeyUsage, verdict.status);
  EXPECT_EQ("signer lacks the code-signing extended key usage", verdict.detail);
}

TEST(SignaturePolicy, ThePublisherIsTheOneCommonName) {
  // Exactly one common name is accepted. Two names fail even when both are the expected one, and
  // the detail then gives their number instead of the names.
  struct Case {
    std::vector<std::string> names;
    SignatureStatus status;
    const char* detail;
  } cases[] = {
      {{"Pellanor"}, SignatureStatus::Ok, ""},
      {{"Someone"}, SignatureStatus::WrongPublisher, "signer is \"Someone\", expected \"Pellanor\""},
      {{}, SignatureStatus::WrongPublisher, "signer has 0 common names"},
      {{"Pellanor", "Pellanor"}, SignatureStatus::WrongPublisher, "signer has 2 common names"},
  };
  for (const Case& c : cases) {
    const SignatureVerdict verdict = CheckPublisher(Signer(c.names), "Pellanor");
    EXPECT_EQ(c.status, verdict.status) << c.detail;
    EXPECT_EQ(c.detail, verdict.detail);
  }
}

}  // namespace
