#include "service/account_handover.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"

namespace {

// AES-128 takes a 16-byte key and a 16-byte IV. EncipherHex passes bare pointers without lengths,
// so neither text may be shortened.
const std::string kKey = "0123456789ABCDEF";
const std::string kIv = "fedcba9876543210";

std::string EncipherHex(const std::string& text) {
  std::string padded = text;
  // Pads with zeros to the next whole block and adds at least one zero even to a full one: 5 bytes
  // become 16, 22 become 32, 32 become 48. Deciphered text ends at the first zero byte, so there
  // must be one.
  padded.resize((text.size() / 16 + 1) * 16, '\0');
  std::string cipher;
  EXPECT_TRUE(Aes128CbcEncryptNoPad(kKey.data(), kIv.data(), padded, &cipher));
  return HexText(cipher.data(), cipher.size());
}

TEST(AccountHandover, CutsAtTheFirstThreeSlashes) {
  struct Case {
    const char* value;
    // A slash that is not found leaves its field empty and sends the next search back to the
    // start. "1/2/3" has no third slash, so field 3 is empty and field 4 is the whole value.
    const char* f[4];
  } cases[] = {
      {"7/4142/abcd/ef01", {"7", "4142", "abcd", "ef01"}},
      {"7/4142/abcd/ef/01", {"7", "4142", "abcd", "ef/01"}},
      {"noslash", {"", "", "", "noslash"}},
      {"1/2", {"1", "", "1", "2"}},  // p2 missing: p3 searches again from the start
      {"1/2/3", {"1", "2", "", "1/2/3"}},
      {"///", {"", "", "", ""}},
      {"", {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    std::string f[4];
    CutAddAccount(c.value, f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], c.f[i]) << c.value << " field " << i + 1;
  }
}

TEST(AccountHandover, HexDecodingRules) {
  struct Case {
    const char* hex;
    std::string bytes;
  } cases[] = {
      {"4142", "AB"},
      {"41424", "AB"},             // odd last character ignored
      {"4g42", std::string("\x04\x42", 2)},  // non-hex ends the byte early
      {"zz41", std::string("\0A", 2)},
      {"", ""},
  };
  // Digits are consumed in pairs whatever they hold: in "4g42" the first pair gives 0x04 and the
  // next still gives 0x42, while "zz" gives a zero byte.
  for (const Case& c : cases) EXPECT_EQ(HexDecodeBytes(c.hex), c.bytes) << c.hex;
  EXPECT_EQ(HexDecodeText("41004243"), "A");  // text ends at the first zero byte
}

TEST(AccountHandover, DeciphersLoginAndPassword) {
  // Only the login and password are enciphered; the shop name is plain hex of its 16 characters.
  std::string value = "7/" + HexText("Librairie Trevan", 16) + "/" + EncipherHex("lecteur@trevan.example") + "/" +
                      EncipherHex("0123456789abcdef0123456789abcdef");
  HandedOverAccount a = ParseAddAccount(value, kKey, kIv);
  EXPECT_EQ(a.shopId, 7);
  EXPECT_EQ(a.shopName, "Librairie Trevan");
  EXPECT_EQ(a.login, "lecteur@trevan.example");
  EXPECT_EQ(a.password, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(a.deciphered);
}

TEST(AccountHandover, FieldsThatCannotBeDecipheredStayAsTheyArrived) {
  std::string twelveBytes(24, 'a');  // 12 bytes: not a block multiple
  // Starts as true so that the false expected below can only come from the call.
  bool ok = true;
  EXPECT_EQ(DecipherField(twelveBytes, kKey, kIv, &ok), twelveBytes);
  EXPECT_FALSE(ok);
  EXPECT_EQ(DecipherField("", kKey, kIv, &ok), "");
  std::string block = EncipherHex("short");
  EXPECT_EQ(DecipherField(block, "", "", &ok), block);  // no key configured
  EXPECT_FALSE(ok);
  EXPECT_EQ(DecipherField(block, kKey, kIv, &ok), "short");  // ends at its first zero byte
  // The previous call left ok false, so this also shows that success sets it and does not merely
  // leave it alone.
  EXPECT_TRUE(ok);
}

// The settings writer would take any of these line ends as the end of a value, so every
// one of them, in any of the three texts, keeps the account out of services.ini; so does a
// text longer than a stored value. Blanks and quotes are stored inside quotes.
TEST(AccountHandover, TextsWithALineEndOrTooLongAreNotStorable) {
  struct Case {
    const char* name;
    std::string shopName, login, password;
    bool storable;
  } cases[] = {
      {"plain texts", "Librairie Trevan", "lecteur@trevan.example", "0123456789abcdef", true},
      {"CR LF in the login", "Librairie Trevan", "lecteur\r\n[ZRN1.1]", "0123456789abcdef", false},
      {"LF in the login", "Librairie Trevan", "lecteur\n[ZRN1.1]", "0123456789abcdef", false},
      {"lone CR in the login", "Librairie Trevan", "lecteur\r[ZRN1.1]", "0123456789abcdef", false},
      {"lone CR in the shop name", "Librairie\rTrevan", "lecteur@trevan.example", "0123456789abcdef", false},
      {"lone CR in the password", "Librairie Trevan", "lecteur@trevan.example", "0123\rPasswordLen=9", false},
      {"lone CR at the end of the password", "Librairie Trevan", "lecteur@trevan.example", "0123\r", false},
      {"LF in the password", "Librairie Trevan", "lecteur@trevan.example", "0123\nPasswordLen=9", false},
      {"login as long as a stored value", "Librairie Trevan", std::string(4095, 'l'), "0123456789abcdef", true},
      {"login longer than a stored value", "Librairie Trevan", std::string(4096, 'l'), "0123456789abcdef", false},
      {"shop name longer than a stored value", std::string(4096, 's'), "lecteur", "0123456789abcdef", false},
      {"password longer than a stored value", "Librairie Trevan", "lecteur", std::string(4096, 'p'), false},
      {"blanks around the login", " Librairie Trevan\t", " lecteur ", " 0123 ", true},
      {"texts in quotes", "'Librairie Trevan'", "\"lecteur\"", "\"\"", true},
  };
  for (const Case& c : cases) {
    HandedOverAccount a;
    a.shopName = c.shopName;
    a.login = c.login;
    a.password = c.password;
    EXPECT_EQ(StorableHandover(a), c.storable) << c.name;
  }
}

}  // namespace
