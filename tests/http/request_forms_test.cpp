#include "http/request_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "http/request_flags.h"
#include "http/service_client.h"
#include "testkit/client_world.h"
#include "testkit/rsa_test_key.h"

namespace {

// Mode and shop name match in any case. In "pln" mode the flags choose the form: for a shop login
// a nonzero shop id wins, then a shop name other than Pellanor, and else the bare login is used.
// REQ_BSHOPID forces the id form even for id 0. The "xellogin" mode gives its text even with flags
// 0.
TEST(RequestForms, CredentialTexts) {
  struct Case {
    const char* mode;
    const char* login;
    const char* password;
    const char* shop;
    int shopId;
    int flags;
    const char* text;
  } cases[] = {
      {"pln", "a@b.fr", "pw", "Pellanor", 12, REQ_SHOP_LOGIN, "BSHOPID:12/login:a@b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "Pellanor", 12, REQ_SHOP_LOGIN | REQ_ENCODE, "u/BSHOPID:12/login:a%40b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "Trevan", 0, REQ_SHOP_LOGIN, "BSHOP:Trevan/login:a@b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "Trevan", 0, REQ_SHOP_LOGIN | REQ_ENCODE, "u/BSHOP:Trevan/login:a%40b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "pellanor", 0, REQ_SHOP_LOGIN, "a@b.fr"},
      {"pln", "a@b.fr", "pw", "PELLANOR", 0, 0x0807, "a@b.fr/pw"},
      {"pln", "a@b.fr", "pw", "Pellanor", 0, 0x0807 | REQ_ENCODE, "u/a%40b.fr/pw"},
      {"pln", "a@b.fr", "pw", "Pellanor", 0, REQ_BSHOPID, "BSHOPID:0/login:a@b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "Trevan", 5, REQ_SHOP_LOGIN | REQ_BSHOPID, "BSHOPID:5/login:a@b.fr;pwd:pw"},
      {"pln", "a@b.fr", "pw", "Pellanor", 0, 0, ""},
      {"pln", "a@b.fr", "pw", "Pellanor", 0, REQ_ENCODE, "u/"},
      {"PLN", "a", "b", "Pellanor", 0, REQ_SHOP_LOGIN | REQ_PASSWORD, "a/b"},
      {"xellogin", "a@b.fr", "typed", "Pellanor", 9, 0, "MODE:XELLOGIN/login:a@b.fr;pwd:typed"},
      {"XelLogin", "a@b.fr", "t y", "Pellanor", 0, REQ_ENCODE, "u/MODE:XELLOGIN/login:a%40b.fr;pwd:t%20y"},
      {"magiccode", "CODE-42", "", "Pellanor", 0, REQ_SHOP_LOGIN, "MODE:MAGICCODE/code:CODE-42"},
      {"serial", "x", "y", "Pellanor", 0, REQ_SHOP_LOGIN, "MODE:SERIAL/"},
      {"other", "x", "y", "Pellanor", 0, REQ_SHOP_LOGIN, ""},
      {"other", "x", "y", "Pellanor", 0, REQ_ENCODE, "u/"},
  };
  for (const Case& c : cases) {
    ServiceClient client;
    client.SetAuthMode(c.mode);
    client.SetLogin(c.login);
    client.SetPassword(c.password);
    client.SetShopName(c.shop);
    client.SetShopId(c.shopId);
    EXPECT_EQ(client.BuildCredentials(c.flags), c.text) << c.mode << " flags " << std::hex << c.flags;
  }
}

// Works byte by byte with upper-case hex, so \xE9 becomes %E9 whatever the text's encoding. A
// blank becomes %20 and not a plus sign, and the tilde is escaped too.
TEST(RequestForms, PercentEncoding) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"azAZ09.-_*", "azAZ09.-_*"},
      {"a@b c\xE9", "a%40b%20c%E9"},
      {"\"<>%\\^[]`+$,@:;/!#?=&", "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26"},
      {"{|}~", "%7B%7C%7D%7E"},
      {std::string("\x01\x1f \x7f\x80\xff", 6), "%01%1F%20%7F%80%FF"},
      {"'()", "'()"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.in.c_str()), c.out) << c.in;
  EXPECT_EQ(PercentEncode(nullptr), "");
}

TEST(RequestForms, ProtocolVersion) { EXPECT_EQ(ProtocolVersion(), "3.2"); }

// Requests refused before anything is sent: the client's host is a loopback port where
// nothing listens, so a request that went out would fail with SendRequest instead.
TEST(RequestForms, RefusedBeforeSending) {
  ClientWorld world;
  RsaTestKey key;
  ASSERT_TRUE(key.Ok());
  struct Case {
    const char* name;
    const char* publicKey;
    const char* mode;
    int flags;
    size_t extraLength;
    int lastFailure;
  } cases[] = {
      {"path longer than its area", "good", "pln", 0, kPathAreaSize, SERR_OpenRequest},
      {"credentials that cannot be sealed", "00ff", "pln", REQ_SHOP_LOGIN, 0, SERR_GenericFailed},
      {"flags without any credential text", "good", "other", REQ_SHOP_LOGIN, 0, SERR_GenericFailed},
  };
  for (const Case& c : cases) {
    world.SetService("PublicKey", std::string(c.publicKey) == "good" ? key.ModulusHex() : c.publicKey);
    ServiceClient client;
    client.Configure("127.0.0.1", 9, "someone@example.fr", "secret", nullptr, nullptr);
    client.SetAuthMode(c.mode);
    const std::string extra = c.extraLength ? "x=" + std::string(c.extraLength, 'a') : "";
    EXPECT_EQ(client.GenericGetService("swi/SWI-C-CHECKFLAGS.PHP", RequestOptions().Flags(c.flags).ExtraQuery(extra.c_str())), 501)
        << c.name;
    EXPECT_EQ(client.lastFailure, c.lastFailure) << c.name;
    EXPECT_EQ(client.httpStatus, 501) << c.name;
    EXPECT_EQ(client.connectHandle, nullptr) << c.name;
  }
}

}  // namespace
