/*
 * Checks that credential text is cut into chunks and sealed with an RSA public key so that the
 * matching private key gets the same bytes back. The tests seal through SealText, SealAndForget or
 * SealFormValue, then pass chunks to Unseal, which checks the written form, undoes the base64 with
 * Unbase64 and decrypts with the key the suite shares. Form values are first split by Pieces,
 * since their chunks are separated by CR LF inside a slice but not between slices. The last test
 * takes the public key from launcher.ini instead of an argument, so it alone changes the global
 * layout.
 */
#include "http/credential_seal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/folder_layout.h"
#include "testkit/rsa_test_key.h"
#include "testkit/temp_world.h"

namespace {

// A symbol's position is its 6-bit value, so the order matters; '@' and '$' stand for 62 and 63,
// where standard base64 has '+' and '/'.
const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@$";

// A test text of n bytes that covers every byte value, the zero byte included.
std::string Text(size_t n) {
  std::string s;
  // 37 is odd, so the values repeat only after 256 bytes. The first zero byte is at index 145 (145
  // * 37 + 11 = 5376 = 21 * 256), so a text needs 146 bytes to hold one.
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

std::string Unbase64(const std::string& text) {
  std::string bytes;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    size_t v = kAlphabet.find(c);
    // This text is 12 bytes long, so a wrong symbol also fails the 128-byte check in Unseal.
    if (v == std::string::npos) return "<bad symbol>";
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // Bits already used stay in acc above the wanted ones; the mask drops them. For a whole
      // chunk, 171 symbols give 1026 bits: 128 bytes and 2 bits left over, which are ignored.
      bytes += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return bytes;
}

class CredentialSeal : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { key_ = new RsaTestKey; }
  static void TearDownTestSuite() { delete key_; key_ = nullptr; }

  // Checks the written form of one sealed chunk and returns the text it carries.
  static std::string Unseal(const std::string& chunk) {
    EXPECT_EQ(chunk.size(), kSealedChunkChars);
    // The first character outside the alphabet must be the last one: a single '=' pads 128 bytes,
    // as 128 leaves a remainder of 2 when divided by 3.
    EXPECT_EQ(chunk.find_first_not_of(kAlphabet), chunk.size() - 1) << chunk;
    EXPECT_EQ(chunk.back(), '=');
    std::string cipher = Unbase64(chunk), plain;
    EXPECT_EQ(cipher.size(), 128u);
    EXPECT_TRUE(key_->DecryptOaepSha1(cipher, &plain)) << chunk;
    return plain;
  }

  static RsaTestKey* key_;
};
RsaTestKey* CredentialSeal::key_ = nullptr;

TEST_F(CredentialSeal, CutsTheTextIntoAtMostThreeChunksThatThePrivateKeyOpens) {
  ASSERT_TRUE(key_->Ok());
  struct Case { size_t length; std::vector<size_t> chunks; };
  // OAEP with SHA-1 fits 128 - 2 * 20 - 2 = 86 bytes under a 1024-bit key, so the lengths sit on
  // both sides of each multiple of 86: 173 bytes give 86, 86 and 1.
  const Case cases[] = {
      {0, {}},           {1, {1}},          {85, {85}},         {86, {86}},
      {87, {86, 1}},     {172, {86, 86}},   {173, {86, 86, 1}}, {258, {86, 86, 86}},
      {300, {86, 86, 86}},  // the last 42 bytes are not sent
  };
  for (const auto& c : cases) {
    const std::string text = Text(c.length);
    SealedText sealed = SealText(text.data(), text.size(), key_->ModulusHex());
    ASSERT_TRUE(sealed.ok) << c.length;
    ASSERT_EQ(sealed.count, static_cast<int>(c.chunks.size())) << c.length;
    size_t at = 0;
    // Runs over every slot, not just the used ones, so that text left in a slot past count is
    // noticed.
    for (int i = 0; i < kSealMaxChunks; ++i) {
      if (i >= sealed.count) {
        EXPECT_TRUE(sealed.chunk[i].empty()) << c.length;
        continue;
      }
      EXPECT_EQ(Unseal(sealed.chunk[i]), text.substr(at, c.chunks[i])) << c.length << " chunk " << i;
      at += c.chunks[i];
    }
  }
}

// OAEP mixes a random seed into each encryption, so equal credentials can't be recognised by their
// sealed form. The text has 69 bytes and fits in chunk 0.
TEST_F(CredentialSeal, SealingTheSameTextTwiceGivesDifferentChunks) {
  const std::string text = "BSHOPID:2/login:jean@example.org;pwd:0123456789abcdef0123456789abcdef";
  SealedText a = SealText(text.data(), text.size(), key_->ModulusHex());
  SealedText b = SealText(text.data(), text.size(), key_->ModulusHex());
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_NE(a.chunk[0], b.chunk[0]);
  EXPECT_EQ(Unseal(a.chunk[0]), Unseal(b.chunk[0]));
}

// The clear credential text is overwritten where it lay once it is sealed, whether the
// sealing worked or not.
TEST_F(CredentialSeal, TheClearTextIsWipedOnceSealed) {
  struct Case { const char* name; std::string modulus; bool ok; };
  const Case cases[] = {{"sealed", key_->ModulusHex(), true}, {"unusable key", "00", false}};
  for (const Case& c : cases) {
    std::string text = "BSHOPID:2/login:jean@example.org;pwd:0123456789abcdef0123456789abcdef";
    const std::string copy = text;
    const char* where = text.data();  // clearing keeps the buffer, so it can be read after
    const size_t size = text.size();
    SealedText sealed = SealAndForget(text, c.modulus);
    EXPECT_EQ(sealed.ok, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(Unseal(sealed.chunk[0]), copy) << c.name;
    }
    EXPECT_TRUE(text.empty()) << c.name;
    // Must hold before the next check reads through the old pointer: had the string let go of its
    // buffer, that read would touch freed memory.
    ASSERT_EQ(text.data(), where) << c.name;
    EXPECT_EQ(std::string(where, size), std::string(size, '\0')) << c.name;
  }
}

TEST_F(CredentialSeal, AnUnusableKeyGivesFailureWithoutChunks) {
  const std::string good = key_->ModulusHex();
  std::string even = good;
  // Hexadecimal ending in 0 is an even number, while the length and the digits stay valid; the
  // last case likewise keeps 256 digits but clears the top byte.
  even.back() = '0';
  std::string nonHex = good;
  nonHex[10] = 'g';
  struct Case { const char* what; std::string modulus; };
  const Case cases[] = {
      {"no key", ""},
      {"255 digits", good.substr(1)},
      {"257 digits", good + "1"},
      {"not hexadecimal", nonHex},
      {"even modulus", even},
      {"below 1024 bits", "00" + good.substr(2)},
  };
  for (const auto& c : cases) {
    SealedText sealed = SealText("secret", 6, c.modulus);
    EXPECT_FALSE(sealed.ok) << c.what;
    EXPECT_EQ(sealed.count, 0) << c.what;
    for (const auto& chunk : sealed.chunk) EXPECT_TRUE(chunk.empty()) << c.what;
    // Starts as true, so the false expected below must have been written by the call.
    bool done = true;
    EXPECT_EQ(SealFormValue("pwd", "secret", c.modulus, &done), "pwd=") << c.what;
    EXPECT_FALSE(done) << c.what;
  }
  EXPECT_FALSE(SealText(nullptr, 4, good).ok);
  // Lower-case digits and surrounding blanks from a settings file are accepted.
  std::string lower = good;
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(SealText("x", 1, "  " + lower + "\r\n").ok);
}

// Splits "name=<sealed>" into its CR LF separated pieces (slices are joined directly).
std::vector<std::string> Pieces(const std::string& value) {
  std::vector<std::string> pieces;
  size_t at = 0;
  // The sealed alphabet holds neither CR nor LF, so each CR LF found is a separator. What follows
  // the last one is added after the loop.
  for (size_t end; (end = value.find("\r\n", at)) != std::string::npos; at = end + 2) pieces.push_back(value.substr(at, end - at));
  pieces.push_back(value.substr(at));
  return pieces;
}

TEST_F(CredentialSeal, FormValuesCarryTheirZeroByteInSlicesOf258) {
  struct Case { size_t length; std::vector<size_t> pieceChunks; };
  // A slice is 3 * 86 = 258 bytes. For 600 letters, 601 bytes are sealed as 3 + 3 + 1 chunks; the
  // last chunk of a slice and the first of the next share a piece, hence 1, 1, 2, 1, 2.
  const Case cases[] = {
      {0, {1}},           // the zero byte alone
      {85, {1}},          // 86 bytes: one chunk
      {86, {1, 1}},       // 87 bytes: two chunks
      {257, {1, 1, 1}},   // 258 bytes: three chunks in one slice
      {258, {1, 1, 2}},   // a second slice holding only the zero byte, joined directly
      {600, {1, 1, 2, 1, 2}},  // slices of 258, 258 and 85 bytes
  };
  for (const auto& c : cases) {
    std::string value(c.length, 'v');
    // Cycling letters make chunks differ, as 86 is no multiple of 26, so swapped chunks would
    // show.
    for (size_t i = 0; i < c.length; ++i) value[i] = static_cast<char>('a' + i % 26);
    bool done = false;
    std::string form = SealFormValue("Email", value.c_str(), key_->ModulusHex(), &done);
    ASSERT_TRUE(done) << c.length;
    ASSERT_EQ(form.compare(0, 6, "Email="), 0) << c.length;
    std::vector<std::string> pieces = Pieces(form.substr(6));
    ASSERT_EQ(pieces.size(), c.pieceChunks.size()) << c.length;
    std::string plain;
    for (size_t p = 0; p < pieces.size(); ++p) {
      ASSERT_EQ(pieces[p].size(), c.pieceChunks[p] * kSealedChunkChars) << c.length << " piece " << p;
      for (size_t k = 0; k < c.pieceChunks[p]; ++k) plain += Unseal(pieces[p].substr(k * kSealedChunkChars, kSealedChunkChars));
    }
    EXPECT_EQ(plain, value + std::string(1, '\0')) << c.length;
  }
}

TEST_F(CredentialSeal, AFormValueWithoutNameOrValueIsNone) {
  bool done = true;
  EXPECT_EQ(SealFormValue(nullptr, "x", key_->ModulusHex(), &done), "");
  EXPECT_FALSE(done);
  // The result flag may be omitted.
  EXPECT_EQ(SealFormValue("Email", nullptr, key_->ModulusHex()), "");
}

TEST_F(CredentialSeal, TheServiceKeyComesFromTheLauncherSettings) {
  TempWorld world;
  SetupLayout(0, nullptr, true);
  // The layout is global, so the folder is put back at the end.
  std::string savedFolder = Layout().ProgramFolder;
  Layout().ProgramFolder = world.ProgramDir();

  world.WriteFile(world.ProgramDir() + "launcher.ini", "[Service]\r\nPublicKey=" + key_->ModulusHex() + "\r\n");
  SealedText sealed = SealText("login:jean", 10);
  ASSERT_TRUE(sealed.ok);
  EXPECT_EQ(Unseal(sealed.chunk[0]), "login:jean");
  bool done = false;
  std::string form = SealFormValue("Email", "jean", &done);
  EXPECT_TRUE(done);
  // Length 5 takes in the terminating zero, which a form value carries; SealText above sealed only
  // its 10 bytes.
  EXPECT_EQ(Unseal(form.substr(6)), std::string("jean", 5));

  // The second seal must fail on this short key, which shows that the key read earlier is not
  // kept.
  world.WriteFile(world.ProgramDir() + "launcher.ini", "[Service]\r\nPublicKey=0123\r\n");
  EXPECT_FALSE(SealText("login:jean", 10).ok);

  Layout().ProgramFolder = savedFolder;
  ReleaseLayout();
}

}  // namespace
