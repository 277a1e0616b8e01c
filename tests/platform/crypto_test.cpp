/*
 * Checks digests, hex text, random bytes, RSA-OAEP and AES-CBC, each from fresh inputs, so the
 * tests can run in any order. Digests and AES have fixed answers and are compared with known
 * vectors. OAEP mixes random bytes into its output, so there the result is decrypted with the
 * test's private key and compared with the input. Refusals are checked beside the successes: null
 * data with a nonzero length, unusable keys and partial blocks must be reported as failures.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testkit/rsa_test_key.h"

namespace {

// Reads two digits per byte, so "2b7e" gives 0x2b, 0x7e. An odd last digit is dropped, and
// std::stoi throws on a pair that does not start as hex.
std::string Unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// The explicit length keeps zero bytes, which ciphertext may contain.
std::string Bytes(const uint8_t* p, size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// RFC 1321, appendix A.5.
struct DigestCase { const char* text; const char* md5; };
const DigestCase kMd5Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Crypto, Md5MatchesTheReferenceSuiteInOneCallAndInPieces) {
  for (const auto& c : kMd5Suite) {
    size_t len = strlen(c.text);
    EXPECT_EQ(Md5Hex(c.text, len), c.md5) << c.text;
    // MD5 works on 64-byte blocks. Pieces of 7 straddle that boundary in the 80-character text,
    // and pieces of 64 split it into 64 and 16. The empty text gets no Update at all.
    for (size_t piece : {1u, 7u, 64u}) {
      Md5 md5;
      for (size_t at = 0; at < len; at += piece) ASSERT_TRUE(md5.Update(c.text + at, std::min(piece, len - at)));
      EXPECT_EQ(md5.FinalHex(), c.md5) << c.text << " in pieces of " << piece;
    }
  }
}

TEST(Crypto, Md5IsFinishedOnlyOnce) {
  Md5 md5;
  ASSERT_TRUE(md5.Update("abc", 3));
  EXPECT_EQ(md5.FinalHex(), "900150983cd24fb0d6963f7d28e17f72");
  // Once finished, the object refuses more data, and a second FinalHex gives empty text instead of
  // a digest.
  EXPECT_FALSE(md5.Update("abc", 3));
  EXPECT_EQ(md5.FinalHex(), "");
}

TEST(Crypto, ShaDigestsMatchTheirPublishedVectors) {
  uint8_t sha1[kSha1Bytes];
  ASSERT_TRUE(Sha1("abc", 3, sha1));
  EXPECT_EQ(HexText(sha1, sizeof sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Null with length 0 is the valid empty message; null with length 3 below is refused.
  ASSERT_TRUE(Sha1(nullptr, 0, sha1));
  EXPECT_EQ(HexText(sha1, sizeof sha1), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_FALSE(Sha1(nullptr, 3, sha1));
  EXPECT_EQ(Md5Hex(nullptr, 3), "");
}

TEST(Crypto, HexTextKeepsLeadingZeros) {
  // Without two digits per byte, 0x01 and 0x0f would shrink to one character each.
  const uint8_t bytes[] = {0x00, 0x01, 0x0f, 0xa0, 0xff};
  EXPECT_EQ(HexText(bytes, sizeof bytes), "00010fa0ff");
}

TEST(Crypto, RandomBytesDiffer) {
  // Both start as zeros, so a call that reported success without writing would leave them equal
  // and fail the comparison.
  uint8_t a[32] = {}, b[32] = {};
  ASSERT_TRUE(RandomBytes(a, sizeof a));
  ASSERT_TRUE(RandomBytes(b, sizeof b));
  EXPECT_NE(Bytes(a, sizeof a), Bytes(b, sizeof b));
  EXPECT_TRUE(RandomBytes(nullptr, 0));
  EXPECT_FALSE(RandomBytes(nullptr, 1));
}

TEST(Crypto, OaepSha1IsUndoneByThePrivateKey) {
  RsaTestKey key;
  ASSERT_TRUE(key.Ok());
  std::string modulus = key.ModulusBytes();
  // The encryption takes the modulus as a bare pointer, so its length has to be settled here.
  ASSERT_EQ(modulus.size(), kRsa1024Bytes);
  const auto* n = reinterpret_cast<const uint8_t*>(modulus.data());

  // OAEP with SHA-1 spends 2 * 20 + 2 bytes of the 128-byte block, which leaves 86 for data.
  for (size_t length : {size_t(0), size_t(1), kRsaOaepSha1MaxBytes}) {
    std::string data(length, '\0');
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<char>(i * 7 + 3);
    uint8_t out[kRsa1024Bytes];
    ASSERT_TRUE(RsaOaepSha1Encrypt(n, 65537, data.data(), data.size(), out)) << length;
    std::string plain;
    ASSERT_TRUE(key.DecryptOaepSha1(Bytes(out, sizeof out), &plain)) << length;
    EXPECT_EQ(plain, data) << length;
  }
}

// Each sealing uses the key it is given, also when keys alternate (the prepared
// encryption of the last key is not reused for another).
TEST(Crypto, OaepSha1AlternatingKeysEachUseTheirOwn) {
  RsaTestKey first, second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  const std::string data = "BSHOPID:7/login:reader1@trevan.example";
  // The second round returns to the first key after the second was used, so a stale key would show
  // in either direction.
  for (int round = 0; round < 2; ++round) {
    for (RsaTestKey* key : {&first, &second}) {
      const std::string modulus = key->ModulusBytes();
      uint8_t out[kRsa1024Bytes];
      ASSERT_TRUE(RsaOaepSha1Encrypt(reinterpret_cast<const uint8_t*>(modulus.data()), 65537, data.data(),
                                     data.size(), out));
      std::string plain;
      ASSERT_TRUE(key->DecryptOaepSha1(Bytes(out, sizeof out), &plain)) << round;
      EXPECT_EQ(plain, data);
      RsaTestKey* other = key == &first ? &second : &first;
      EXPECT_FALSE(other->DecryptOaepSha1(Bytes(out, sizeof out), &plain)) << round;
    }
  }
}

TEST(Crypto, OaepSha1RefusesUnusableKeysAndInputs) {
  RsaTestKey key;
  ASSERT_TRUE(key.Ok());
  const std::string good = key.ModulusBytes();
  std::string even = good;
  // The modulus is big-endian, so this clears its lowest bit. A real one is a product of two odd
  // primes and therefore odd.
  even.back() = static_cast<char>(even.back() & 0xFE);
  std::string shortKey = good;
  shortKey[0] = 0;  // at most 1016 bits
  const std::string fits(kRsaOaepSha1MaxBytes, 'x');

  // Each case spoils one thing and keeps the rest valid. Exponent 1 would leave the padded block
  // unencrypted, and an even exponent has no private counterpart.
  struct Case { const char* what; std::string modulus; unsigned long exponent; std::string input; };
  const Case cases[] = {
      {"even modulus", even, 65537, fits},
      {"modulus below 1024 bits", shortKey, 65537, fits},
      {"exponent 1", good, 1, fits},
      {"even exponent", good, 65536, fits},
      {"one byte more than a block holds", good, 65537, fits + "x"},
  };
  for (const auto& c : cases) {
    uint8_t out[kRsa1024Bytes];
    EXPECT_FALSE(RsaOaepSha1Encrypt(reinterpret_cast<const uint8_t*>(c.modulus.data()), c.exponent,
                                    c.input.data(), c.input.size(), out))
        << c.what;
  }
  uint8_t out[kRsa1024Bytes];
  EXPECT_FALSE(RsaOaepSha1Encrypt(reinterpret_cast<const uint8_t*>(good.data()), 65537, nullptr, 1, out));
}

// NIST SP 800-38A, F.2.1 and F.2.2 (CBC-AES128).
TEST(Crypto, AesCbcMatchesTheNistVectorsBothWays) {
  const std::string key = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Unhex("000102030405060708090a0b0c0d0e0f");
  // Two blocks, so the second one also proves the chaining.
  const std::string plain = Unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  const std::string cipher = Unhex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  std::string out;
  ASSERT_TRUE(Aes128CbcEncryptNoPad(key.data(), iv.data(), plain, &out));
  EXPECT_EQ(HexText(out.data(), out.size()), HexText(cipher.data(), cipher.size()));
  // Decrypts the published ciphertext, not the result above, so each direction is proved
  // separately.
  ASSERT_TRUE(Aes128CbcDecryptNoPad(key.data(), iv.data(), cipher, &out));
  EXPECT_EQ(out, plain);
}

TEST(Crypto, AesCbcTakesOnlyWholeBlocks) {
  const std::string key(16, 'k'), iv(16, 'i');
  struct Case { size_t length; bool ok; };
  const Case cases[] = {{0, true}, {1, false}, {15, false}, {16, true}, {17, false}, {48, true}};
  for (const auto& c : cases) {
    // The old text must not survive: a refused length such as 17 leaves out empty, while 48 gives
    // 48 bytes.
    std::string out = "stale";
    EXPECT_EQ(Aes128CbcDecryptNoPad(key.data(), iv.data(), std::string(c.length, 'x'), &out), c.ok) << c.length;
    EXPECT_EQ(out.size(), c.ok ? c.length : 0u) << c.length;
  }
  std::string out;
  EXPECT_FALSE(Aes128CbcDecryptNoPad(nullptr, iv.data(), std::string(16, 'x'), &out));
}

}  // namespace
