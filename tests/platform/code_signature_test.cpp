/*
 * Builds signed installer files of many good and damaged shapes and checks the verdict the
 * signature check gives each. A signed file is the content, a DER-encoded CMS signature, a 12-byte
 * descriptor ending in the signature's length, and a marker line. The helpers take such files
 * apart and put them together again, and the big table runs each shape through VerifyCodeSignature
 * with its own trust anchors. The other tests look at what an accepted file yields, a sealed
 * in-memory copy of the content, at unreadable input, at memory use on a large file and at random
 * damage.
 */
#include "platform/code_signature.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <random>

#include "signing_kit.h"
#include "weak_pki.h"
#include "testkit/temp_world.h"

namespace {

constexpr char kMarker[] = "~Module signature appended~\n";
// 12 descriptor bytes and the 28 characters of the marker.
constexpr size_t kTrailer = 40;  // descriptor + marker

// The same seed and size give the same bytes on each run, and another seed gives a different file
// of the same size. The first four bytes are the ELF magic number.
std::string Content(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes = "\x7f" "ELF";
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xff));
  return bytes;
}

// The length sits in the descriptor's last four bytes, offsets 8 to 11, high byte first: 00 00 05
// DC reads as 1500. The file must end in a whole trailer, since its size is not checked.
uint32_t SignatureLength(const std::string& file) {
  const unsigned char* d =
      reinterpret_cast<const unsigned char*>(file.data() + file.size() - kTrailer + 8);
  return (uint32_t(d[0]) << 24) | (uint32_t(d[1]) << 16) | (uint32_t(d[2]) << 8) | d[3];
}

// Counted back from the end: a 6540-byte file with a 1500-byte signature has 6540 - 40 - 1500 =
// 5000 bytes of content.
std::string ContentOf(const std::string& file) {
  return file.substr(0, file.size() - kTrailer - SignatureLength(file));
}

std::string DerOf(const std::string& file) {
  return file.substr(file.size() - kTrailer - SignatureLength(file), SignatureLength(file));
}

// The defaults are values the check accepts, so a test can alter one byte and leave the rest
// right. The length goes in high byte first, as SignatureLength reads it, with shifts of 24, 16, 8
// and 0.
std::string Descriptor(uint32_t length, unsigned char idType = 2, unsigned char algorithm = 0) {
  std::string d = {static_cast<char>(algorithm), 0, static_cast<char>(idType), 0, 0, 0, 0, 0};
  for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<char>(length >> shift));
  return d;
}

// The length is taken from der itself, so a damaged signature still sits behind a descriptor that
// matches it.
std::string WithTrailer(const std::string& content, const std::string& der) {
  return content + der + Descriptor(static_cast<uint32_t>(der.size())) + kMarker;
}

// CMS made directly with OpenSSL for the shapes the signing tool refuses to make.
std::string CmsDer(const std::string& content, const std::vector<std::string>& signers,
                   bool detached) {
  const SigningKit& kit = SigningKit::Get();
  // CMS_PARTIAL keeps the structure open until CMS_final, so signers can be added one at a time.
  // CMS_BINARY stops line ends from being translated, which would change the digest, and
  // CMS_DETACHED leaves the content out of the result.
  unsigned int flags = CMS_BINARY | CMS_NOATTR | CMS_PARTIAL | (detached ? CMS_DETACHED : 0);
  CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
  for (const std::string& name : signers) {
    BIO* cb = BIO_new_file(kit.Cert(name).c_str(), "r");
    BIO* kb = BIO_new_file(kit.Key(name).c_str(), "r");
    X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
    // The structure takes its own references to certificate and key, so both are released below.
    CMS_add1_signer(cms, cert, key, EVP_sha256(), flags);
    X509_free(cert);
    EVP_PKEY_free(key);
    BIO_free(cb);
    BIO_free(kb);
  }
  // This BIO reads the string's own memory, so content has to stay alive until CMS_final is done.
  BIO* data = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
  CMS_final(cms, data, nullptr, flags);
  unsigned char* der = nullptr;
  int n = i2d_CMS_ContentInfo(cms, &der);
  std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(n > 0 ? n : 0));
  OPENSSL_free(der);
  BIO_free(data);
  CMS_ContentInfo_free(cms);
  return bytes;
}

// The members are public because the table's functions reach them through a reference to this
// class, not through the test object itself.
class CodeSignatureTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(SigningKit::Get().Ok()) << "test PKI could not be made";
    content_ = Content(1, 5000);
  }

  // content_ signed by the named certificate, as file bytes.
  std::string SignedBy(const std::string& signer, const std::string& chain = "",
                       const std::string& content = "") const {
    // Both paths are reused by each call, so callers work with the returned bytes. An empty
    // content stands for content_, which means an empty file cannot be signed this way.
    std::string in = world_.Root() + "/unsigned", out = world_.Root() + "/signed";
    SigningKit::Write(in, content.empty() ? content_ : content);
    EXPECT_TRUE(SigningKit::Get().Sign(in, out, signer, chain)) << signer;
    return SigningKit::Read(out);
  }

  TempWorld world_;
  std::string content_;
};

// CaFile and CaText hand over the same CA by path and by text; the others give no readable anchor
// or, for WeakRoot, one below the strength floor.
enum class Anchors { CaFile, CaText, None, MissingFile, NotPem, WeakRoot };

// A root that signed itself with SHA-1 (its key is strong), and its key.
const weak_pki::Cert& WeakRoot() {
  // Made once and kept, so the root that issues the signer and the root handed over as anchor are
  // the same certificate.
  static weak_pki::Cert root =
      weak_pki::Issue(weak_pki::MakeKey("RSA:2048"), "SHA-1 Root", true, EVP_sha1());
  return root;
}

// One row of the verdict table. make returns the whole file as bytes, and rows that end after the
// expected status are checked with the CA file and the right publisher name.
struct Case {
  const char* name;
  std::function<std::string(const CodeSignatureTest&, const std::string& content)> make;
  SignatureStatus expected;
  Anchors anchors = Anchors::CaFile;
  const char* publisher = SigningKit::kPublisher;
};

TEST_F(CodeSignatureTest, EachFileGetsItsVerdict) {
  auto signedBy = [](const char* signer, const char* chain = "") {
    return [=](const CodeSignatureTest& t, const std::string&) {
      return t.SignedBy(signer, chain);
    };
  };
  auto valid = signedBy("publisher");
  // A publisher certificate issued at test time by the test CA: its key, the digest of the
  // CA's signature on it, and the digest of the signer info.
  using Md = const EVP_MD* (*)();
  // The digests come as function pointers and are called when the row runs. Each row moves a
  // single value away from an accepted combination, so the verdict can be put down to it.
  auto issued = [](const char* keyKind, Md certificateDigest, Md signerDigest) {
    return [=](const CodeSignatureTest&, const std::string& c) {
      weak_pki::Key key = weak_pki::MakeKey(keyKind);
      weak_pki::Cert cert = weak_pki::Issue(key, SigningKit::kPublisher, false, certificateDigest(),
                                            weak_pki::Ca().get(), weak_pki::CaKey().get());
      return WithTrailer(c, weak_pki::CmsDer(c, cert, key, signerDigest()));
    };
  };
  // The same below an embedded intermediate CA issued at test time by the test CA.
  auto viaIntermediate = [](const char* intermediateKeyKind, Md intermediateDigest) {
    // The signer's own certificate is strong in each of these rows, so a WeakSignature comes from
    // the intermediate. It is embedded because without it the chain ends in UnknownCA, as the
    // "chained" row shows.
    return [=](const CodeSignatureTest&, const std::string& c) {
      weak_pki::Key caKey = weak_pki::MakeKey(intermediateKeyKind);
      weak_pki::Cert intermediate = weak_pki::Issue(caKey, "Test Intermediate", true, intermediateDigest(),
                                                    weak_pki::Ca().get(), weak_pki::CaKey().get());
      weak_pki::Key key = weak_pki::MakeKey("RSA:2048");
      weak_pki::Cert cert =
          weak_pki::Issue(key, SigningKit::kPublisher, false, EVP_sha256(), intermediate.get(), caKey.get());
      return WithTrailer(c, weak_pki::CmsDer(c, cert, key, EVP_sha256(), {intermediate}));
    };
  };
  // Signed by the weak root's own key (MakeKey hands out one key per kind).
  auto belowWeakRoot = [](const CodeSignatureTest&, const std::string& c) {
    // The same RSA key as the root's, so it serves as both signer key and issuing key; the root's
    // SHA-1 self-signature stays the one weak part.
    weak_pki::Key key = weak_pki::MakeKey("RSA:2048");
    weak_pki::Cert cert =
        weak_pki::Issue(key, SigningKit::kPublisher, false, EVP_sha256(), WeakRoot().get(), key.get());
    return WithTrailer(c, weak_pki::CmsDer(c, cert, key, EVP_sha256()));
  };
  const Case cases[] = {
      {"valid", valid, SignatureStatus::Ok},
      {"valid, anchors as PEM text", valid, SignatureStatus::Ok, Anchors::CaText},
      {"valid through an embedded intermediate", signedBy("chained", "intermediate"),
       SignatureStatus::Ok},
      {"intermediate not embedded", signedBy("chained"), SignatureStatus::UnknownCA},
      {"unsigned file", [](auto&, auto& c) { return c; }, SignatureStatus::NoTrailer},
      {"empty file", [](auto&, auto&) { return std::string(); }, SignatureStatus::NoTrailer},
      {"marker alone", [](auto&, auto&) { return std::string(kMarker); },
       SignatureStatus::Truncated},
      // A length inside the file but beyond any signature is refused before it is read (its
      // DER header claims even more than is there: read, it would count as cut short).
      {"signature claimed larger than any",
       [](auto&, auto& c) {
         // 0x30 0x84 opens a sequence whose length takes four bytes: 00 20 00 00 is 2097152. With
         // the 6 header bytes that asks for 2097158, while the string holds 2097152 in all, 6
         // short. The explicit 4 keeps the zero bytes in the literal.
         std::string der = "\x30\x84" + std::string("\x00\x20\x00\x00", 4) + std::string((2u << 20) - 6, '\0');
         return WithTrailer(c, der);
       },
       SignatureStatus::BadSignature},
      {"one flipped content byte",
       [&](auto& t, auto& c) { std::string f = valid(t, c); f[10] ^= 0x01; return f; },
       SignatureStatus::BadSignature},
      {"one flipped signature byte",
       [&](auto& t, auto& c) { std::string f = valid(t, c); f[f.size() - kTrailer - 1] ^= 0x01; return f; },
       SignatureStatus::BadSignature},
      {"wrong publisher name", signedBy("wrong-name"), SignatureStatus::WrongPublisher},
      {"publisher differing in case", valid, SignatureStatus::WrongPublisher, Anchors::CaFile,
       "pellanor installer"},
      {"common name twice", signedBy("two-names"), SignatureStatus::WrongPublisher},
      {"self-signed certificate with the right name", signedBy("self-signed"),
       SignatureStatus::UnknownCA},
      {"right name from an untrusted CA", signedBy("foreign"), SignatureStatus::UnknownCA},
      {"right CA without code-signing usage", signedBy("no-codesign"),
       SignatureStatus::WrongKeyUsage},
      {"right CA without digital-signature usage", signedBy("no-digsig"),
       SignatureStatus::WrongKeyUsage},
      // The library treats a missing usage extension as "any usage"; the verifier must not.
      {"right CA, no extended key usage extension at all", signedBy("no-eku"),
       SignatureStatus::WrongKeyUsage},
      {"right CA, no key usage extension at all", signedBy("no-keyusage"),
       SignatureStatus::WrongKeyUsage},
      {"expired certificate", signedBy("expired"), SignatureStatus::Expired},
      {"truncated trailer: signature cut, length adjusted",
       [&](auto& t, auto& c) {
         // Trailer and file agree on the shortened length, so the cut shows only inside the DER,
         // whose own header still claims the 100 missing bytes.
         std::string f = valid(t, c);
         std::string der = DerOf(f);
         return WithTrailer(ContentOf(f), der.substr(0, der.size() - 100));
       },
       SignatureStatus::Truncated},
      {"file cut inside the marker",
       [&](auto& t, auto& c) { std::string f = valid(t, c); return f.substr(0, f.size() - 5); },
       SignatureStatus::NoTrailer},
      {"signature length larger than the file",
       [&](auto& t, auto& c) {
         std::string f = valid(t, c);
         return f.substr(0, f.size() - kTrailer) + Descriptor(0xFFFFFF00u) + kMarker;
       },
       SignatureStatus::Truncated},
      {"signature length leaving no content byte",
       [&](auto& t, auto& c) {
         // In a 6540-byte file this claims 6500 bytes, content and signature together, which
         // leaves 0 for the content. The claim still fits the file, so a check against the file
         // size alone would let it through.
         std::string f = valid(t, c);
         return f.substr(0, f.size() - kTrailer) +
                Descriptor(static_cast<uint32_t>(f.size() - kTrailer)) + kMarker;
       },
       SignatureStatus::Truncated},
      {"valid signature grafted from another file",
       [](auto& t, auto& c) {
         // Same signer, same size, other bytes: the signature is genuine, and only the content
         // digest fails to match.
         std::string other = t.SignedBy("publisher", "", Content(2, 5000));
         return WithTrailer(c, DerOf(other));
       },
       SignatureStatus::BadSignature},
      {"garbage trailer bytes",
       [](auto&, auto& c) { return WithTrailer(c, Content(3, 600)); },
       SignatureStatus::BadSignature},
      {"descriptor with id type 1",
       [&](auto& t, auto& c) {
         // The real signature stays in place behind a new descriptor, so the id type alone decides
         // the verdict; the next row does the same with the algorithm byte.
         std::string f = valid(t, c);
         return f.substr(0, f.size() - kTrailer) + Descriptor(SignatureLength(f), 1) + kMarker;
       },
       SignatureStatus::BadSignature},
      {"descriptor with an algorithm",
       [&](auto& t, auto& c) {
         std::string f = valid(t, c);
         return f.substr(0, f.size() - kTrailer) + Descriptor(SignatureLength(f), 2, 1) + kMarker;
       },
       SignatureStatus::BadSignature},
      {"bytes after the signature object",
       [&](auto& t, auto& c) { std::string f = valid(t, c); return WithTrailer(ContentOf(f), DerOf(f) + "xyz"); },
       SignatureStatus::BadSignature},
      {"signature with the content attached",
       [](auto&, auto& c) { return WithTrailer(c, CmsDer(c, {"publisher"}, false)); },
       SignatureStatus::BadSignature},
      {"two signers",
       [](auto&, auto& c) { return WithTrailer(c, CmsDer(c, {"publisher", "chained"}, true)); },
       SignatureStatus::BadSignature},
      {"no trust anchors", valid, SignatureStatus::UnknownCA, Anchors::None},
      {"trust anchor file missing", valid, SignatureStatus::UnknownCA, Anchors::MissingFile},
      {"trust anchor file not PEM", valid, SignatureStatus::UnknownCA, Anchors::NotPem},
      // The floor: SHA-256 or stronger, RSA keys of 2048 bits or EC keys of 256, everywhere.
      {"issued at test time: RSA 2048 and SHA-256 throughout", issued("RSA:2048", EVP_sha256, EVP_sha256),
       SignatureStatus::Ok},
      {"signer info digest SHA-384", issued("RSA:2048", EVP_sha256, EVP_sha384), SignatureStatus::Ok},
      {"signer info digest SHA-224", issued("RSA:2048", EVP_sha256, EVP_sha224), SignatureStatus::WeakSignature},
      {"signer info digest SHA-1", issued("RSA:2048", EVP_sha256, EVP_sha1), SignatureStatus::WeakSignature},
      {"signer info digest MD5", issued("RSA:2048", EVP_sha256, EVP_md5), SignatureStatus::WeakSignature},
      {"signer key RSA 2047", issued("RSA:2047", EVP_sha256, EVP_sha256), SignatureStatus::WeakSignature},
      {"signer key RSA 1024", issued("RSA:1024", EVP_sha256, EVP_sha256), SignatureStatus::WeakSignature},
      {"signer key RSA 512", issued("RSA:512", EVP_sha256, EVP_sha256), SignatureStatus::WeakSignature},
      {"signer key EC P-256", issued("EC:P-256", EVP_sha256, EVP_sha256), SignatureStatus::Ok},
      {"signer key EC P-224", issued("EC:P-224", EVP_sha256, EVP_sha256), SignatureStatus::WeakSignature},
      {"signer certificate signed with SHA-1", issued("RSA:2048", EVP_sha1, EVP_sha256),
       SignatureStatus::WeakSignature},
      {"signer certificate signed with MD5", issued("RSA:2048", EVP_md5, EVP_sha256), SignatureStatus::WeakSignature},
      {"intermediate issued at test time, strong", viaIntermediate("RSA:2048", EVP_sha256), SignatureStatus::Ok},
      {"intermediate with an RSA 1024 key", viaIntermediate("RSA:1024", EVP_sha256), SignatureStatus::WeakSignature},
      {"intermediate with an EC P-224 key", viaIntermediate("EC:P-224", EVP_sha256), SignatureStatus::WeakSignature},
      {"intermediate signed with SHA-1", viaIntermediate("RSA:2048", EVP_sha1), SignatureStatus::WeakSignature},
      {"trust anchor that signed itself with SHA-1", belowWeakRoot, SignatureStatus::WeakSignature,
       Anchors::WeakRoot},
  };

  const SigningKit& kit = SigningKit::Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = world_.Root() + "/installer.exe";
    std::string file = c.make(*this, content_);
    SigningKit::Write(path, file);
    TrustAnchors anchors;
    switch (c.anchors) {
      case Anchors::CaFile: anchors.pemFile = kit.CaPem(); break;
      case Anchors::CaText: anchors.pemText = SigningKit::Read(kit.CaPem()); break;
      case Anchors::None: break;
      case Anchors::MissingFile: anchors.pemFile = world_.Root() + "/missing.pem"; break;
      case Anchors::WeakRoot: anchors.pemText = weak_pki::Pem(WeakRoot()); break;
      case Anchors::NotPem:
        anchors.pemFile = world_.Root() + "/garbage.pem";
        SigningKit::Write(anchors.pemFile, "-----BEGIN CERTIFICATE-----\nnot base64\n");
        break;
    }
    SignatureCheck check = VerifyCodeSignature(path, c.publisher, anchors);
    EXPECT_EQ(check.status, c.expected) << check.detail;
    EXPECT_EQ(check.detail.rfind(SignatureStatusText(c.expected), 0), 0u) << check.detail;
    // A program is handed out only with Ok, so a caller has no refused content to start.
    EXPECT_EQ(check.program.IsValid(), c.expected == SignatureStatus::Ok);
    // The file on disk is the caller's to delete; the check never changes it.
    EXPECT_EQ(SigningKit::Read(path), file);
  }
}

// A chain that leads nowhere names the signer, its issuer and the anchors it was looked for
// in, so support can hold them against what --check-settings lists.
TEST_F(CodeSignatureTest, AnUnknownCaNamesTheSignerAndTheAnchors) {
  const SigningKit& kit = SigningKit::Get();
  std::string path = world_.Root() + "/installer.exe";
  // This signer carries the right name but was issued by another CA, so the check gets as far as
  // the chain and fails there.
  SigningKit::Write(path, SignedBy("foreign"));
  struct Case {
    // The first string is a PEM file's path, the second PEM text; the message names the path in
    // one case and says "built-in" in the other.
    TrustAnchors anchors;
    std::string where;
  } cases[] = {{{kit.CaPem(), ""}, "looked for in the trust anchors " + kit.CaPem()},
               {{"", SigningKit::Read(kit.CaPem())}, "looked for in the built-in trust anchors"}};
  for (const Case& c : cases) {
    SignatureCheck check = VerifyCodeSignature(path, SigningKit::kPublisher, c.anchors);
    EXPECT_EQ(check.status, SignatureStatus::UnknownCA) << check.detail;
    EXPECT_NE(check.detail.find(std::string("; signer \"CN=") + SigningKit::kPublisher + "\" issued by \"CN="),
              std::string::npos)
        << check.detail;
    EXPECT_NE(check.detail.find(c.where), std::string::npos) << check.detail;
  }
}

TEST_F(CodeSignatureTest, UnreadableInputsAreInputErrors) {
  TrustAnchors anchors{SigningKit::Get().CaPem(), ""};
  // Missing, a folder, and a device that never reaches an end of file. The last would keep a
  // reader going for good if it simply read until the end.
  for (std::string path : {world_.Root() + "/absent.exe", world_.Root(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    SignatureCheck check = VerifyCodeSignature(path, SigningKit::kPublisher, anchors);
    EXPECT_EQ(check.status, SignatureStatus::IoError) << check.detail;
    EXPECT_FALSE(check.program.IsValid());
  }
}

TEST_F(CodeSignatureTest, AcceptedContentIsSealedInMemory) {
  std::string path = world_.Root() + "/installer.exe";
  SigningKit::Write(path, SignedBy("publisher"));
  SignatureCheck check =
      VerifyCodeSignature(path, SigningKit::kPublisher, TrustAnchors{SigningKit::Get().CaPem(), ""});
  ASSERT_TRUE(check.ok()) << check.detail;
  int fd = check.program.Fd();

  // Exactly the content, without the trailer.
  std::string copy(content_.size() + 16, '\0');
  // The buffer is 16 bytes longer than the content, so a trailer byte left in the image would
  // raise n above 5000.
  ssize_t n = pread(fd, copy.data(), copy.size(), 0);
  ASSERT_EQ(n, static_cast<ssize_t>(content_.size()));
  copy.resize(static_cast<size_t>(n));
  EXPECT_EQ(copy, content_);

  int seals = fcntl(fd, F_GET_SEALS);
  for (int seal : {F_SEAL_WRITE, F_SEAL_GROW, F_SEAL_SHRINK, F_SEAL_SEAL})
    EXPECT_TRUE(seals & seal) << "seal " << seal;
  // Overwriting, appending, shrinking and adding seals are tried in turn, because the flags alone
  // do not show that the kernel enforces them.
  EXPECT_LT(pwrite(fd, "x", 1, 0), 0);
  EXPECT_LT(pwrite(fd, "x", 1, static_cast<off_t>(content_.size())), 0);
  EXPECT_NE(ftruncate(fd, 1), 0);
  EXPECT_NE(fcntl(fd, F_ADD_SEALS, 0), 0) << "further seals refused";
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "not inherited by unrelated children";
}

// Whatever a damaged trailer holds, the check answers with a status and never crashes; a
// change to the descriptor or marker is never accepted.
// Peak resident memory of this process in KiB, and its reset to the current resident size.
long PeakResidentKiB() {
  // The 6 in substr skips the label "VmHWM:", and stol passes over the blanks and stops at the
  // unit. The -1 means no such line was found.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}
// Writing 5 to clear_refs makes Linux reset the peak. The temporary stream closes at the end of
// the statement, so the write is through before the caller reads the peak.
bool ResetPeakResident() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

// A large installer is checked in pieces: neither the file nor its sealed copy is ever
// mapped or held whole, so the check's own memory stays far below the file's size. Both
// ways in: the file on disk, and an image filled piece by piece while it was received.
TEST_F(CodeSignatureTest, LargeFileIsNeverHeldWhole) {
  constexpr size_t kSize = 64u << 20;
  constexpr long kAllowedGrowthKiB = 16 * 1024;
  const std::string in = world_.Root() + "/large", out = world_.Root() + "/large.signed";
  {
    std::ofstream file(in, std::ios::binary);
    // One random mebibyte is written 64 times, so the test does not hold 64 MiB itself. The block
    // closes the file before it is signed.
    std::string piece = Content(7, 1 << 20);
    for (size_t written = 0; written < kSize; written += piece.size()) file << piece;
  }
  ASSERT_TRUE(SigningKit::Get().Sign(in, out, "publisher"));
  const TrustAnchors anchors{SigningKit::Get().CaPem(), ""};
  for (bool fromImage : {false, true}) {
    SCOPED_TRACE(fromImage ? "image filled in pieces" : "file on disk");
    // Reset for each pass: a peak left over from signing or from the first pass would hide growth.
    if (!ResetPeakResident()) GTEST_SKIP() << "the peak resident size cannot be reset here";
    const long before = PeakResidentKiB();
    SignatureCheck check;
    if (fromImage) {
      SealedProgram image;
      std::string error;
      ASSERT_TRUE(image.Create(&error)) << error;
      std::ifstream file(out, std::ios::binary);
      std::vector<char> piece(128 * 1024);
      // The last read comes up short and sets the fail state, but gcount still reports its bytes,
      // so the tail with the trailer is appended too.
      while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
        ASSERT_TRUE(image.Append(piece.data(), static_cast<size_t>(file.gcount()), kMaxSignedFileBytes, &error));
      // The image goes in with its trailer and is given away; what comes back is trimmed to the
      // content, as the size check below shows.
      check = VerifyProgramImage(std::move(image), SigningKit::kPublisher, anchors);
    } else {
      check = VerifyCodeSignature(out, SigningKit::kPublisher, anchors);
    }
    const long growth = PeakResidentKiB() - before;
    ASSERT_TRUE(check.ok()) << check.detail;
    EXPECT_EQ(check.program.Size(), kSize);
    EXPECT_LT(growth, kAllowedGrowthKiB) << "peak resident memory grew by " << growth << " KiB";
  }
}

TEST_F(CodeSignatureTest, DamagedTrailersNeverCrash) {
  std::string path = world_.Root() + "/installer.exe";
  std::string valid = SignedBy("publisher");
  size_t trailerStart = valid.size() - kTrailer - SignatureLength(valid);
  TrustAnchors anchors{SigningKit::Get().CaPem(), ""};
  // A fixed seed repeats the same damage on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string file = valid;
    bool descriptorTouched = true;
    if (round % 3 == 0) {
      // Cuts off at least one byte, since the new size is at most size - 1, so the marker is
      // always broken and descriptorTouched stays true.
      file.resize(trailerStart + random() % (file.size() - trailerStart));
    } else {
      size_t at = trailerStart + random() % (file.size() - trailerStart);
      // XOR with 1 to 255, never 0, so the byte is sure to change.
      file[at] = static_cast<char>(file[at] ^ (1 + random() % 255));
      // Damage in the last 40 bytes has to be refused; damage further forward lies in the DER,
      // where some bytes may pass.
      descriptorTouched = at >= valid.size() - kTrailer;
    }
    SigningKit::Write(path, file);
    SignatureCheck check = VerifyCodeSignature(path, SigningKit::kPublisher, anchors);
    if (descriptorTouched) {
      EXPECT_FALSE(check.ok()) << "round " << round;
    }
    if (check.ok()) {
      // A few DER bytes (such as the outer digest algorithm list) carry no meaning for the
      // signature; the accepted content must still be the signed one.
      std::string copy(content_.size(), '\0');
      ASSERT_EQ(pread(check.program.Fd(), copy.data(), copy.size(), 0),
                static_cast<ssize_t>(content_.size()));
      EXPECT_EQ(copy, content_) << "round " << round;
    }
  }
}

}  // namespace
