// The stand-in service as the launcher meets it: credentials sealed as the client seals
// them, the replies of each service script, the access form, file requests with their
// digest header, the settings it writes, its account file and its fault switches.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client_seal.h"
#include "curl_fetch.h"
#include "testkit/standin_process.h"
#include "testkit/temp_world.h"

namespace {

const char kDemoLogin[] = "demo@trevan.example";
const char kDemoPassword[] = "Trevan2026!";

// Gives the 16 raw digest bytes, the form that stands ahead of the content in a file reply. Md5Hex
// below gives the 32-character form used in credentials.
std::string Md5Raw(const std::string& bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<char*>(d), n);
}

// The loop variable is unsigned so that bytes from 0x80 up index the digit table correctly: 0xE9
// gives k[14] and k[9], "e9". With a signed char the shift would give a negative index.
std::string Hex(const std::string& bytes) {
  static const char k[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {k[c >> 4], k[c & 15]};
  return out;
}

// Reads two digits at a time, so "4c69" becomes "Li". An odd last digit is dropped, and a pair
// that does not start with a hex digit makes std::stoi throw, which fails the test.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Md5Hex(const std::string& text) { return Hex(Md5Raw(text)); }

// Undoes the login-exchange cipher: AES-128-CBC without padding.
std::string AesDecipherHex(const std::string& hex, const std::string& key, const std::string& iv) {
  // The output has room for one block more than the input, the most that EVP_DecryptUpdate may
  // write.
  std::string in = Unhex(hex), out(in.size() + 16, '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, tail = 0;
  // OpenSSL reads 16 bytes from each of key and iv without being told their length, so both must
  // hold at least 16 characters. They are used as raw characters, not decoded from hex.
  EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  // Must come before the data. With padding on, OpenSSL would hold back the last block and reject
  // it in the final call, because these texts are filled with zero bytes and not with PKCS
  // padding.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &len,
                    reinterpret_cast<const unsigned char*>(in.data()), int(in.size()));
  EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + len, &tail);
  EVP_CIPHER_CTX_free(ctx);
  // Cuts the spare room away but keeps the zero fill of the plain text, so callers have to include
  // those zero bytes in what they expect.
  out.resize(size_t(len + tail));
  return out;
}

// Keeps empty pieces: n separators give n + 1 pieces, and a body that ends in a line break gives
// an empty last one. sep must not be empty, or the search would never advance.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> out;
  size_t start = 0, pos;
  while ((pos = text.find(sep, start)) != std::string::npos) {
    out.push_back(text.substr(start, pos - start));
    start = pos + sep.size();
  }
  out.push_back(text.substr(start));
  return out;
}

// The value of the first "KEY: value" line of a reply body.
std::string ReplyValue(const std::string& body, const std::string& key) {
  // The colon is part of the comparison, so asking for BSHOP does not match a BSHOPID line.
  for (const std::string& line : Split(body, "\r\n"))
    if (line.compare(0, key.size() + 1, key + ":") == 0) {
      // For "USERID: 4242" the search starts at 7, just after the colon, and finds the value at 8.
      size_t v = line.find_first_not_of(' ', key.size() + 1);
      return v == std::string::npos ? "" : line.substr(v);
    }
  // A missing key and a key without a value both give an empty string; a caller cannot tell them
  // apart.
  return "";
}

// Without a line break find returns npos, and substr then gives the whole body.
std::string FirstLine(const std::string& body) { return body.substr(0, body.find("\r\n")); }

// Makes the same bytes for the same n and seed. The i >> 8 term matters: i * 131 alone repeats
// every 256 bytes, so a lost or swapped stretch of that length would go unnoticed. With seed 1,
// byte 0 is 7 while byte 256 is 8.
std::string PatternBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
  return s;
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = world_.Root() + "/files";
    world_.WriteFile(files_ + "/_launcher_PellanorAutoInstall.exe", installer_);
    world_.WriteFile(files_ + "/localisation/manager.csv", "key;Trevan\r\n");
    world_.WriteFile(files_ + "/empty.bin", "");
    // Lies beside the served folder, not in it. The link made next points to it from inside, so
    // the requests that try to leave the folder aim at a file that does exist, and a 404 for them
    // cannot be put down to a missing file.
    world_.WriteFile(world_.Root() + "/secret.txt", "outside");
    ASSERT_EQ(symlink((world_.Root() + "/secret.txt").c_str(), (files_ + "/link.txt").c_str()), 0);
    standin_ = std::make_unique<StandinProcess>(std::vector<std::string>{"--files", files_});
    ASSERT_TRUE(standin_->Ready()) << standin_->Error();
    // The key is read from the running process, so this has to follow the Ready check. Everything
    // the tests seal is sealed for this one instance.
    key_ = std::make_unique<client_seal::PublicKey>(standin_->PublicKeyHex());
    ASSERT_TRUE(key_->Ok());
  }

  std::string Base() const { return "http://" + standin_->HostPort(); }

  // A service path as the client builds it: version, pieces p1.., then the extra query.
  std::string ServiceUrl(const std::string& script, const std::string& credential, const std::string& extra = "",
                         const std::string& version = "3.2") const {
    std::string url = Base() + "/services/" + script + "?version=" + version;
    std::vector<std::string> pieces = key_->SealText(credential);
    // Pieces are numbered from 1. An empty credential adds no p parameter at all, which the
    // identity requests rely on.
    for (size_t i = 0; i < pieces.size(); ++i) url += "&p" + std::to_string(i + 1) + "=" + pieces[i];
    if (!extra.empty()) url += "&" + extra;
    return url;
  }

  // Here the sealed pieces follow as path segments, without the p1= names that the service scripts
  // take.
  std::string FileUrl(const std::string& parameterText) const {
    std::string url = Base() + "/UPD-C-REQFILE/3.2";
    for (const std::string& p : key_->SealText(parameterText)) url += "/" + p;
    return url;
  }

  // The fields of the newest request: method, target with the sealed values replaced by their
  // names, unsealed text, and one more. The result is empty when nothing has been logged, so
  // callers check the size or use at().
  std::vector<std::string> LastRequest() const {
    auto all = standin_->RequestFields();
    return all.empty() ? std::vector<std::string>{} : all.back();
  }

  // The short form has 76 characters and travels as one piece. The device part (64 characters),
  // the version and the automatic mode bring it to 152 and two pieces. A login is refused with 400
  // without them, while check-flags works with the short form.
  std::string DemoCredential(bool withDevice) const {
    std::string c = "u/BSHOPID:2/login:demo%40trevan.example;pwd:" + Md5Hex(kDemoPassword);
    if (withDevice) c += "/" + std::string(64, 'd') + "/1.0/AUTO:0";
    return c;
  }

  // Members are destroyed in reverse order, so standin_ goes before the world_ that holds its
  // files.
  TempWorld world_;
  std::string files_;
  std::string installer_ = PatternBytes(100000, 1);
  std::unique_ptr<StandinProcess> standin_;
  std::unique_ptr<client_seal::PublicKey> key_;
};

TEST_F(StandinTest, ServiceScriptsAnswerSealedCredentials) {
  const std::string hostPort = standin_->HostPort();
  const std::string md5 = Md5Hex(kDemoPassword);
  // The rows pin down how the scripts differ. Check-flags ignores the password ("pwd:x" is
  // accepted), matches the login in any case and answers an unknown one with status 200 and an
  // ERROR line. The login script compares the MD5 hex, so the typed password is refused like a
  // wrong one, with 403. The shop may be given by id or by name. The three-piece credential has
  // 238 characters, still below the 258 that arrive.
  struct Case {
    std::string what, script, credential, extra, version;
    long status;
    std::string firstLine;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string loggedTarget;  // empty: not checked
  } cases[] = {
      {"check-flags, known login", "swi/SWI-C-CHECKFLAGS.PHP", DemoCredential(false), "", "3.2", 200, "OK",
       {{"DRMSERVER", hostPort}, {"USERID", "4242"}, {"UPDATESERVER", hostPort}},
       "/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2&p1"},
      {"check-flags, login in other case", "swi/SWI-C-CHECKFLAGS.PHP",
       "u/BSHOPID:2/login:DEMO%40Trevan.Example;pwd:" + md5, "", "3.2", 200, "OK", {{"USERID", "4242"}}, ""},
      {"check-flags, shop-name form", "swi/SWI-C-CHECKFLAGS.PHP", "u/BSHOP:trevan/login:demo%40trevan.example;pwd:x",
       "", "3.2", 200, "OK", {{"USERID", "4242"}}, ""},
      {"check-flags, unknown login", "swi/SWI-C-CHECKFLAGS.PHP",
       "u/BSHOPID:2/login:nobody%40trevan.example;pwd:" + md5, "", "3.2", 200, "ERROR;unknown", {}, ""},
      {"check-flags, other shop id", "swi/SWI-C-CHECKFLAGS.PHP",
       "u/BSHOPID:3/login:demo%40trevan.example;pwd:" + md5, "", "3.2", 200, "ERROR;unknown", {}, ""},
      {"login, right password", "drm/DRM-C-REQLOGIN.PHP", DemoCredential(true), "", "3.2", 200, "OK",
       {{"USERID", "4242"}, {"BSHOP", "Trevan"}, {"BSHOPID", "2"}},
       "/services/drm/DRM-C-REQLOGIN.PHP?version=3.2&p1&p2"},
      {"login, wrong password", "drm/DRM-C-REQLOGIN.PHP",
       "u/BSHOPID:2/login:demo%40trevan.example;pwd:" + Md5Hex("wrong") + "/dev/1.0/AUTO:0", "", "3.2", 403,
       "ERROR;refused", {}, ""},
      {"login, typed password instead of its digest", "drm/DRM-C-REQLOGIN.PHP",
       "u/BSHOPID:2/login:demo%40trevan.example;pwd:Trevan2026%21/dev/1.0/AUTO:0", "", "3.2", 403, "ERROR;refused",
       {}, ""},
      {"login without device and automatic mode", "drm/DRM-C-REQLOGIN.PHP", DemoCredential(false), "", "3.2", 400,
       "ERROR;device", {}, ""},
      {"acknowledgement", "drm/DRM-C-ACKACCOUNT.PHP",
       "BSHOPID:7/login:lecteur@trevan.example;pwd:0123456789abcdef0123456789abcdef", "", "3.2", 200, "OK", {}, ""},
      {"identity .TXT without credentials", "swi/SWI-C-REQIDENTITY.TXT", "", "", "3.2", 200, "OK",
       {{"CODE", "ZRN1"}, {"SERVER", hostPort}, {"COOKIE", "PLNSESSION"}, {"UPDATESERVER", hostPort}},
       "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2"},
      {"identity .PHP with an extra query", "swi/SWI-C-REQIDENTITY.PHP", "", "id=7", "3.2", 200, "OK",
       {{"COOKIEDOMAIN", "127.0.0.1"}}, "/services/swi/SWI-C-REQIDENTITY.PHP?version=3.2&id=7"},
      {"a three-piece credential", "drm/DRM-C-REQLOGIN.PHP", DemoCredential(false) + "/" + std::string(150, 'd') +
       "/1.0/AUTO:1", "", "3.2", 200, "OK", {{"USERID", "4242"}},
       "/services/drm/DRM-C-REQLOGIN.PHP?version=3.2&p1&p2&p3"},
      {"wrong protocol version", "swi/SWI-C-CHECKFLAGS.PHP", DemoCredential(false), "", "3.1", 400, "ERROR;version",
       {}, ""},
      {"unknown script", "swi/SWI-C-NOTHING.PHP", "", "", "3.2", 404, "ERROR;unknown script", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurlResult r = CurlFetch(ServiceUrl(c.script, c.credential, c.extra, c.version));
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(FirstLine(r.body), c.firstLine);
    // The closing line break belongs to the search: without it a body of 12 bytes would also match
    // a header that says 120.
    EXPECT_NE(r.head.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n"), std::string::npos);
    for (const auto& [key, value] : c.keys) EXPECT_EQ(ReplyValue(r.body, key), value) << key;
    std::vector<std::string> logged = LastRequest();
    // Fatal, because the fields are indexed directly below.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0], "GET");
    // The log writes "&p1&p2" without values. Sealed text would make the target unpredictable,
    // whereas the names still show how many pieces came.
    if (!c.loggedTarget.empty()) {
      EXPECT_EQ(logged[1], c.loggedTarget);
    }
    // The text a piece carried beyond 258 bytes never arrives.
    EXPECT_EQ(logged[2], c.credential.substr(0, 258));
    EXPECT_EQ(logged[3], "standin-test/1");
  }
}

// However a piece is broken, the reply is the same: status 400, ERROR;seal, and a marker in the
// log where the unsealed text would be.
TEST_F(StandinTest, PiecesThatDoNotUnsealAreRefused) {
  // The first row has a plausible shape: 171 letters and one "=" decode to 128 bytes, the block
  // size of a 1024-bit RSA key, so it has to fail on its content. The last row is sealed properly
  // but starts at p2, which shows that pieces must begin with p1.
  struct Case {
    std::string what, query;
  } cases[] = {
      {"not a sealed block", "&p1=" + std::string(171, 'A') + "="},
      {"wrong length", "&p1=" + std::string(100, 'A')},
      {"symbol outside the alphabet", "&p1=" + std::string(170, '+') + "=="},
      {"p2 without p1", "&p2=" + key_->SealText("abc")[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurlResult r = CurlFetch(Base() + "/services/swi/SWI-C-CHECKFLAGS.PHP?version=3.2" + c.query);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, "ERROR;seal\r\n");
    EXPECT_EQ(LastRequest().at(2), "!UNSEAL-FAILED");
  }
}

// The login reply hands over a second account in one ADDACCOUNT value of four parts: shop id, shop
// name in hex, then login and password form, both enciphered and in hex. Hex digits contain no
// "/", so the split cannot cut a part in two.
TEST_F(StandinTest, LoginHandsOverTheDemoAccountEnciphered) {
  CurlResult r = CurlFetch(ServiceUrl("drm/DRM-C-REQLOGIN.PHP", DemoCredential(true)));
  ASSERT_EQ(r.status, 200);
  std::vector<std::string> f = Split(ReplyValue(r.body, "ADDACCOUNT"), "/");
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0], "7");
  EXPECT_EQ(Unhex(f[1]), "Librairie Trevan");
  // The login is zero-filled to a block multiple; the 32-character password form already is one.
  EXPECT_EQ(f[2].size(), 64u);
  // The login has 22 characters; 10 zero bytes fill it to 32, two AES blocks, which makes 64 hex
  // digits.
  EXPECT_EQ(AesDecipherHex(f[2], standin_->LoginKey(), standin_->LoginIv()),
            std::string("lecteur@trevan.example") + std::string(10, '\0'));
  // Also 64 digits: a text that already fills its blocks gets no further block of zeros, which
  // would have made 96.
  EXPECT_EQ(f[3].size(), 64u);
  EXPECT_EQ(AesDecipherHex(f[3], standin_->LoginKey(), standin_->LoginIv()), "0123456789abcdef0123456789abcdef");
}

TEST_F(StandinTest, AccessFormValuesAreUnsealed) {
  const std::string longName(300, 'L');  // two slices of sealing
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> fields;
    bool dropZero;
    std::string firstLine, logged;
  } cases[] = {
      {"all six fields", {{"mgr_shopid", "2"}, {"mgr_pid", "5"}, {"mgr_email", "neuf@trevan.example"},
                          {"mgr_lname", longName}, {"mgr_fname", "Élise"}, {"mgr_log", "0"}},
       false, "OK",
       "mgr_shopid=2&mgr_pid=5&mgr_email=neuf@trevan.example&mgr_lname=" + longName +
           "&mgr_fname=\\xc3\\x89lise&mgr_log=0"},
      {"a field missing", {{"mgr_shopid", "2"}, {"mgr_pid", "5"}, {"mgr_email", "neuf@trevan.example"},
                           {"mgr_lname", "N"}, {"mgr_fname", "E"}},
       false, "ERROR;missing mgr_log", ""},
      {"an address without @", {{"mgr_shopid", "2"}, {"mgr_pid", "5"}, {"mgr_email", "neuf"}, {"mgr_lname", "N"},
                                {"mgr_fname", "E"}, {"mgr_log", "0"}},
       false, "ERROR;email", ""},
      {"values without their zero byte", {{"mgr_shopid", "2"}, {"mgr_pid", "5"}, {"mgr_email", "a@b"},
                                          {"mgr_lname", "N"}, {"mgr_fname", "E"}, {"mgr_log", "0"}},
       true, "ERROR;missing mgr_shopid,mgr_pid,mgr_email,mgr_lname,mgr_fname,mgr_log",
       "mgr_shopid=!UNSEAL-FAILED&mgr_pid=!UNSEAL-FAILED&mgr_email=!UNSEAL-FAILED&mgr_lname=!UNSEAL-FAILED&"
       "mgr_fname=!UNSEAL-FAILED&mgr_log=!UNSEAL-FAILED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string form;
    // The last argument asks for the zero byte to be sealed along with the value, hence the
    // negation.
    for (const auto& [name, value] : c.fields) form += (form.empty() ? "" : "&") + key_->SealFormValue(name, value, !c.dropZero);
    CurlResult r = CurlFetch(Base() + "/services/swi/SWI-L-GETACCESS.PHP?version=3.2", true, form);
    ASSERT_EQ(r.code, CURLE_OK);
    // Refused forms come back with 200 as well. The first line of the body alone tells success
    // from failure.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(FirstLine(r.body), c.firstLine);
    std::vector<std::string> logged = LastRequest();
    EXPECT_EQ(logged.at(0), "POST");
    if (!c.logged.empty()) {
      // In the log, bytes outside ASCII appear as \x escapes, so the accented first letter of the
      // first name shows as its two UTF-8 bytes, \xc3\x89.
      EXPECT_EQ(logged.at(2), c.logged);
    }
  }
}

// A file reply is the 16 digest bytes followed directly by the content. An empty file therefore
// still has a body of 16 bytes, and Content-Length counts the digest too.
TEST_F(StandinTest, FileRequestsCarryTheDigestAheadOfTheFile) {
  // A backslash in FILE separates folders. "localisation\..\..\secret.txt" would climb to the file
  // beside the served folder, yet it gets the same 404 as a name that does not exist; so do a link
  // that leads out, an absolute name, a folder and a request without FILE. Parameters may also
  // come unsealed in the path.
  struct Case {
    std::string what, url;
    long status;
    std::string content;  // with status 200
  } cases[] = {
      {"installer in blocks", FileUrl("///MD5:1/OS:WIN.6.1/FILE:_launcher_PellanorAutoInstall.exe/BLVL:0"), 200,
       installer_},
      {"name with a folder", FileUrl("///MD5:1/OS:WIN.6.1/FILE:localisation\\manager.csv"), 200, "key;Trevan\r\n"},
      {"empty file", FileUrl("///MD5:1/OS:WIN.6.1/FILE:empty.bin/BLVL:3"), 200, ""},
      {"parameters in clear", Base() + "/UPD-C-REQFILE/3.2////MD5:1/OS:WIN.6.1/FILE:empty.bin", 200, ""},
      {"missing file", FileUrl("///MD5:1/OS:WIN.6.1/FILE:missing.bin"), 404, ""},
      {"escape with ..", FileUrl("///MD5:1/OS:WIN.6.1/FILE:..\\secret.txt"), 404, ""},
      {"escape inside a name", FileUrl("///MD5:1/OS:WIN.6.1/FILE:localisation\\..\\..\\secret.txt"), 404, ""},
      {"link leading out", FileUrl("///MD5:1/OS:WIN.6.1/FILE:link.txt"), 404, ""},
      {"absolute name", FileUrl("///MD5:1/OS:WIN.6.1/FILE:\\etc\\hostname"), 404, ""},
      {"a folder", FileUrl("///MD5:1/OS:WIN.6.1/FILE:localisation"), 404, ""},
      {"no FILE field", FileUrl("///MD5:1/OS:WIN.6.1"), 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CurlResult r = CurlFetch(c.url);
    ASSERT_EQ(r.code, CURLE_OK);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.head.find("Content-Length: " + std::to_string(r.body.size()) + "\r\n"), std::string::npos);
    if (c.status == 200) {
      // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binary strings, about
      // 100,000 bytes each, when they differ.
      EXPECT_TRUE(r.body == Md5Raw(c.content) + c.content);
    }
  }
  // The log is in order of arrival, so index 0 is the installer request from the first row. Its
  // sealed path segment is logged as p1 and its text stands unsealed in the next field.
  std::vector<std::string> first = standin_->RequestFields().at(0);
  EXPECT_EQ(first.at(1), "/UPD-C-REQFILE/3.2/p1");
  EXPECT_EQ(first.at(2), "///MD5:1/OS:WIN.6.1/FILE:_launcher_PellanorAutoInstall.exe/BLVL:0");
}

// Each row sets one fault, fetches once, clears the fault and fetches again. The URLs are built
// once and used in several rows, so a fault that outlived its row would spoil the ones after it.
TEST_F(StandinTest, FaultSwitchesChangeTheNextReplies) {
  const std::string checkFlags = ServiceUrl("swi/SWI-C-CHECKFLAGS.PHP", DemoCredential(false));
  const std::string identity = ServiceUrl("swi/SWI-C-REQIDENTITY.TXT", "");
  const std::string installer = FileUrl("///MD5:1/OS:WIN.6.1/FILE:_launcher_PellanorAutoInstall.exe");
  // What an undisturbed installer reply carries: 16 + 100000 bytes.
  const std::string whole = Md5Raw(installer_) + installer_;
  // Sets the endpoint and leaves every other switch at its default, so a row changes just the
  // switches it names.
  auto fault = [](std::string endpoint) {
    StandinFault f;
    f.endpoint = endpoint;
    return f;
  };
  struct Case {
    std::string what;
    StandinFault fault;
    std::string url;
    CURLcode code;
    long status;
    std::function<bool(const std::string&)> bodyOk;
  };
  // The checks run after the blocks that create them have ended. That is why they capture port and
  // whole by value; a reference to a local of such a block would dangle.
  std::vector<Case> cases;
  {
    StandinFault f = fault("swi/SWI-C-CHECKFLAGS.PHP");
    // For a service script the status changes alone and the body is still the normal reply
    // beginning with OK. A file request behaves differently, as the last row shows.
    f.status = 503;
    cases.push_back({"status", f, checkFlags, CURLE_OK, 503, [](const std::string& b) { return FirstLine(b) == "OK"; }});
  }
  {
    StandinFault f = fault("swi/SWI-C-CHECKFLAGS.PHP");
    // Replaces the first line and keeps the key lines after it, so a client that reads the keys
    // without checking for OK would notice nothing.
    f.noOk = true;
    cases.push_back({"no OK line", f, checkFlags, CURLE_OK, 200, [](const std::string& b) {
                       return b.rfind("ERROR;fault\r\nDRMSERVER: ", 0) == 0;
                     }});
  }
  {
    StandinFault f = fault("swi/SWI-C-CHECKFLAGS.PHP");
    // The lines are given with \n but arrive with \r\n, appended after the last regular key.
    f.extra = "BETALEVEL: 2\nREFRESH: 1";
    int port = standin_->Port();
    cases.push_back({"extra key lines", f, checkFlags, CURLE_OK, 200, [port](const std::string& b) {
                       const std::string tail = "UPDATESERVER: 127.0.0.1:" + std::to_string(port) +
                                                "\r\nBETALEVEL: 2\r\nREFRESH: 1\r\n";
                       // The size is compared first because the subtraction after it is unsigned:
                       // for a body shorter than tail it would wrap to a huge offset and substr
                       // would throw.
                       return FirstLine(b) == "OK" && b.size() > tail.size() &&
                              b.substr(b.size() - tail.size()) == tail;
                     }});
  }
  {
    StandinFault f = fault("swi/SWI-C-REQIDENTITY.TXT");
    f.replaceBody = true;
    // Sent exactly as given; no line break is added after it.
    f.body = "OK";
    cases.push_back({"replaced body", f, identity, CURLE_OK, 200, [](const std::string& b) { return b == "OK"; }});
  }
  {
    // Matches any service endpoint, but not the control requests: ClearFaults has to succeed while
    // this fault is set.
    StandinFault f = fault("*");
    f.status = 500;
    cases.push_back({"every endpoint", f, identity, CURLE_OK, 500, [](const std::string&) { return true; }});
  }
  {
    StandinFault f = fault("file");
    // Changes the 16 digest bytes and nothing else. Length and content stay right, so comparing
    // the digest is the one way to notice it.
    f.wrongDigest = true;
    cases.push_back({"wrong digest", f, installer, CURLE_OK, 200, [this](const std::string& b) {
                       return b.size() == 16 + installer_.size() && b.substr(0, 16) != Md5Raw(installer_) &&
                              b.substr(16) == installer_;
                     }});
  }
  {
    StandinFault f = fault("file");
    // Counts body bytes including the digest, so 16 + 39984 bytes of the file arrive.
    // Content-Length still announces the whole reply, which is why curl reports a partial file
    // although the status is 200.
    f.earlyClose = 40000;
    cases.push_back({"early close of a file", f, installer, CURLE_PARTIAL_FILE, 200,
                     [whole](const std::string& b) { return b == whole.substr(0, 40000); }});
  }
  {
    StandinFault f = fault("swi/SWI-C-REQIDENTITY.TXT");
    // Zero is a setting of its own, not "off": the head arrives with its status and the connection
    // closes before the first body byte.
    f.earlyClose = 0;
    cases.push_back({"early close before the body", f, identity, CURLE_PARTIAL_FILE, 200,
                     [](const std::string& b) { return b.empty(); }});
  }
  {
    StandinFault f = fault("file");
    f.slowMs = 5;
    cases.push_back({"slow blocks still deliver the file", f, installer, CURLE_OK, 200,
                     [whole](const std::string& b) { return b == whole; }});
  }
  {
    StandinFault f = fault("file");
    f.slowMs = 1;
    // slowMs is the pause between blocks and blockBytes their size. Neither may change the bytes
    // delivered.
    f.blockBytes = 100000;
    cases.push_back({"slow blocks of a chosen size still deliver the file", f, installer, CURLE_OK, 200,
                     [whole](const std::string& b) { return b == whole; }});
  }
  {
    StandinFault f = fault("swi/SWI-C-REQIDENTITY.TXT");
    f.slowMs = 1;
    f.blockBytes = 3;
    cases.push_back({"a trickling reply is whole in the end", f, identity, CURLE_OK, 200,
                     [](const std::string& b) { return b.rfind("OK\r\n", 0) == 0; }});
  }
  {
    StandinFault f = fault("swi/SWI-C-REQIDENTITY.TXT");
    // Unlike slowMs, this is one wait before the reply begins.
    f.delayMs = 5;
    cases.push_back({"a late reply is whole", f, identity, CURLE_OK, 200,
                     [](const std::string& b) { return b.rfind("OK\r\n", 0) == 0; }});
  }
  {
    StandinFault f = fault("file");
    // A failed file request gets a short error line in place of digest and content.
    f.status = 404;
    cases.push_back({"file status", f, installer, CURLE_OK, 404, [](const std::string& b) { return b == "ERROR;fault\r\n"; }});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(standin_->SetFault(c.fault));
    CurlResult r = CurlFetch(c.url);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(c.bodyOk(r.body)) << r.body.size() << " bytes";
    ASSERT_TRUE(standin_->ClearFaults());
    // Proves that the row's fault was the cause and that nothing of it reaches the next row.
    EXPECT_EQ(CurlFetch(c.url).status, 200);  // cleared
  }
}

// The two addresses differ in their extension alone, which is enough to make them separate
// endpoints for setting, counting and clearing faults.
TEST_F(StandinTest, FaultsLimitedInCountAndClearedByEndpoint) {
  const std::string txt = ServiceUrl("swi/SWI-C-REQIDENTITY.TXT", "");
  const std::string php = ServiceUrl("swi/SWI-C-REQIDENTITY.PHP", "");
  StandinFault once;
  once.endpoint = "swi/SWI-C-REQIDENTITY.TXT";
  once.status = 404;
  once.times = 1;
  ASSERT_TRUE(standin_->SetFault(once));
  // Must not use up the single fault, because it is a request to the other endpoint; the next line
  // still gets it.
  EXPECT_EQ(CurlFetch(php).status, 200);
  EXPECT_EQ(CurlFetch(txt).status, 404);
  EXPECT_EQ(CurlFetch(txt).status, 200);

  StandinFault lasting = once;
  // Zero means no limit: the fault holds until it is cleared.
  lasting.times = 0;
  ASSERT_TRUE(standin_->SetFault(lasting));
  EXPECT_EQ(CurlFetch(txt).status, 404);
  EXPECT_EQ(CurlFetch(txt).status, 404);
  // Clearing one endpoint leaves the fault of the other in place, as the 404 that follows shows.
  ASSERT_TRUE(standin_->ClearFaults("swi/SWI-C-REQIDENTITY.PHP"));
  EXPECT_EQ(CurlFetch(txt).status, 404);
  ASSERT_TRUE(standin_->ClearFaults("swi/SWI-C-REQIDENTITY.TXT"));
  EXPECT_EQ(CurlFetch(txt).status, 200);

  // A switch the stand-in does not know is refused, not half applied.
  LoopbackReply bad = LoopbackFetch(standin_->Port(), "POST", "/_control/fault", "endpoint=file&status=abc");
  EXPECT_EQ(bad.status, 400);
  LoopbackReply unknown = LoopbackFetch(standin_->Port(), "POST", "/_control/fault", "endpoint=file&bogus=1");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(CurlFetch(txt).status, 200);

  // Empties the request log, which by now holds all the fetches above.
  EXPECT_TRUE(standin_->ClearRequests());
  EXPECT_TRUE(standin_->Requests().empty());
}

TEST_F(StandinTest, SlowRepliesOutlastAShortClientTimeout) {
  StandinFault f;
  f.endpoint = "swi/SWI-C-REQIDENTITY.TXT";
  // The pause of a minute is far beyond the client's 300 ms, so the timeout does not depend on the
  // speed of the machine.
  f.slowMs = 60000;
  ASSERT_TRUE(standin_->SetFault(f));
  CurlResult r = CurlFetch(ServiceUrl("swi/SWI-C-REQIDENTITY.TXT", ""), false, "", 300);
  EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);
  // Stopping does not wait for the slow reply's delay.
  EXPECT_EQ(standin_->Stop(), 0);
}

TEST_F(StandinTest, LateRepliesHoldBackTheirHeadToo) {
  StandinFault f;
  f.endpoint = "swi/SWI-C-REQIDENTITY.TXT";
  f.delayMs = 60000;
  // Compare with slowMs: there the head may already be out while the body lags, here nothing at
  // all is sent until the delay is over.
  ASSERT_TRUE(standin_->SetFault(f));
  // Not even the status line comes before the delay: the client's head wait times out.
  LoopbackReply r = LoopbackFetch(standin_->Port(), "GET", "/services/swi/SWI-C-REQIDENTITY.TXT?version=3.2", "",
                                  "", 300);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.head.empty()) << r.head;
  // The request was logged when it came, not when it was answered.
  EXPECT_EQ(LastRequest().at(0), "GET");
  EXPECT_EQ(standin_->Stop(), 0);
}

TEST(StandinSettings, WritesTheLauncherAndClientSettingsKeepingOtherLines) {
  TempWorld world;
  world.WriteFile(world.ProgramDir() + "launcher.ini",
                  "[Window]\r\nLeft=5\r\n\r\n[Service]\r\n; operator note\r\nswitchhost=old.example\r\nOther=1\r\n");
  // Written with bare \n; the check below expects the kept lines with \r\n, so the file is
  // rewritten with one kind of line end.
  world.WriteFile(world.ProgramDir() + "settings/client.ini", "[Manager]\nDebug=1\n");
  StandinProcess standin({"--write-settings", world.ProgramDir(), "--publisher", "Pellanor Test CA signer",
                          "--trust-anchors", "anchors.pem", "--timeout-ms", "1500"});
  ASSERT_TRUE(standin.Ready()) << standin.Error();
  // Read after Ready has succeeded, which the test takes as the sign that both files are written.
  std::string launcher = TempWorld::ReadFile(world.ProgramDir() + "launcher.ini");
  std::string client = TempWorld::ReadFile(world.ProgramDir() + "settings/client.ini");
  const std::string port = std::to_string(standin.Port());
  for (const std::string& expected :
       {std::string("[Window]\r\nLeft=5\r\n"), std::string("; operator note\r\n"), std::string("Other=1\r\n"),
        std::string("SwitchHost=127.0.0.1\r\n"), std::string("SwitchHostPattern=127.0.0.1\r\n"),
        std::string("LogisticsHost=127.0.0.1\r\n"), std::string("UpdateHost=127.0.0.1\r\n"),
        "PublicKey=" + standin.PublicKeyHex() + "\r\n", "LoginKey=" + standin.LoginKey() + "\r\n",
        "LoginIV=" + standin.LoginIv() + "\r\n", std::string("Publisher=Pellanor Test CA signer\r\n"),
        std::string("TrustAnchors=anchors.pem\r\n"), std::string("TimeoutMs=1500\r\n")})
    EXPECT_NE(launcher.find(expected), std::string::npos) << expected;
  // SwitchHost replaces the old entry although its case differs. If it were added beside it, the
  // old host would still be found here.
  EXPECT_EQ(launcher.find("old.example"), std::string::npos);
  // First and last occurrence coincide: the keys went into the existing section and no second one
  // was opened.
  EXPECT_EQ(launcher.find("[Service]"), launcher.rfind("[Service]"));
  // The client file keeps its section and gains [TestServer]. Here host and port stand together in
  // one value, while the host keys of launcher.ini carry the address alone.
  for (const std::string& expected : {std::string("[Manager]\r\nDebug=1\r\n"), "[TestServer]\r\nSWIserver=127.0.0.1:" + port +
                                          "\r\nUPDserver=127.0.0.1:" + port + "\r\n"})
    EXPECT_NE(client.find(expected), std::string::npos) << expected;
}

TEST(StandinAccounts, AnAccountFileReplacesTheDemoAccount) {
  TempWorld world;
  const std::string stored = Md5Hex("stored-secret");
  // The fields are login, password, shop id, user id, accounts to hand over and shop name; the
  // last two may be left out. Accounts are separated by "|" and have id, shop name, login and
  // password form. A password is given in clear or, after "md5:", as its digest. Comments and
  // blank lines are skipped, and both kinds of line end work.
  world.WriteFile("accounts.txt",
                  "# test accounts\r\n"
                  "a@x.example;secret;5;77;9,Shop Nine,b@x.example,ffffffffffffffffffffffffffffffff|10,Shop Ten,c@x.example,"
                  "1234;Shop Five\r\n"
                  "\r\n"
                  "md@x.example;md5:" + stored + ";0;1\n");
  StandinProcess standin({"--accounts", world.Root() + "/accounts.txt", "--login-key", "0123456789ABCDEF",
                          "--login-iv", "FEDCBA9876543210"});
  ASSERT_TRUE(standin.Ready()) << standin.Error();
  EXPECT_EQ(standin.LoginKey(), "0123456789ABCDEF");
  client_seal::PublicKey key(standin.PublicKeyHex());
  // Adds the device, version and automatic mode that a login must carry, so the calls below give
  // just the account part.
  auto login = [&](const std::string& credential) {
    std::string url = "http://" + standin.HostPort() + "/services/drm/DRM-C-REQLOGIN.PHP?version=3.2";
    std::vector<std::string> pieces = key.SealText(credential + "/dev/1.0/AUTO:0");
    for (size_t i = 0; i < pieces.size(); ++i) url += "&p" + std::to_string(i + 1) + "=" + pieces[i];
    return CurlFetch(url);
  };
  CurlResult a = login("u/BSHOPID:5/login:a%40x.example;pwd:" + Md5Hex("secret"));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(ReplyValue(a.body, "BSHOP"), "Shop Five");
  EXPECT_EQ(ReplyValue(a.body, "USERID"), "77");
  // An ADDACCOUNT line is sent for each account to hand over. ReplyValue would stop at the first,
  // so the lines are gathered here; 12 is the length of "ADDACCOUNT: ".
  std::vector<std::string> lines = Split(a.body, "\r\n");
  std::vector<std::string> handed;
  for (const std::string& l : lines)
    if (l.rfind("ADDACCOUNT: ", 0) == 0) handed.push_back(l.substr(12));
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].substr(0, 2), "9/");
  EXPECT_EQ(Unhex(Split(handed[1], "/")[1]), "Shop Ten");
  // Four characters are filled with 12 zero bytes to one block of 16, under the key and IV given
  // on the command line.
  EXPECT_EQ(AesDecipherHex(Split(handed[1], "/")[3], "0123456789ABCDEF", "FEDCBA9876543210"),
            std::string("1234") + std::string(12, '\0'));

  EXPECT_EQ(login("u/md%40x.example/" + stored).status, 200);  // shop-less plain form
  // With the demo credential of the other tests: the account file takes the place of the built-in
  // account and does not add to it.
  EXPECT_EQ(login("u/BSHOPID:2/login:demo%40trevan.example;pwd:" + Md5Hex(kDemoPassword)).status, 403);
}

TEST(StandinAccounts, BadStartArgumentsEndTheProgramWithAReason) {
  TempWorld world;
  // Three fields, one fewer than the shortest line that the account test above gets accepted.
  world.WriteFile("bad.txt", "only;three;fields\n");
  // The two TLS options belong together, so either one alone is an error. The rows with none.pem
  // and none.key name files that were never created.
  struct Case {
    std::string what;
    std::vector<std::string> args;
  } cases[] = {
      {"malformed account file", {"--accounts", world.Root() + "/bad.txt"}},
      {"missing account file", {"--accounts", world.Root() + "/none.txt"}},
      {"short login key", {"--login-key", "short", "--login-iv", "FEDCBA9876543210"}},
      {"unknown option", {"--bogus", "1"}},
      {"bad fault", {"--fault", "endpoint=file&status=1"}},
      {"missing key file", {"--key", world.Root() + "/none.pem"}},
      {"TLS certificate without its key", {"--tls-cert", world.Root() + "/bad.txt"}},
      {"TLS key without its certificate", {"--tls-key", world.Root() + "/bad.txt"}},
      {"unreadable TLS certificate", {"--tls-cert", world.Root() + "/none.pem", "--tls-key", world.Root() + "/none.key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandinProcess standin(c.args);
    EXPECT_FALSE(standin.Ready());
    EXPECT_NE(standin.Stop(), 0);
  }
}

TEST(StandinLifecycle, KeyFileAndCommandLineFaultsAndBothStopSignals) {
  TempWorld world;
  // A key file made with OpenSSL gives the same modulus on every start.
  EVP_PKEY* pkey = EVP_RSA_gen(1024);
  ASSERT_NE(pkey, nullptr);
  std::string pem = world.Root() + "/service.pem";
  FILE* f = fopen(pem.c_str(), "w");
  ASSERT_NE(f, nullptr);
  PEM_write_PrivateKey(f, pkey, nullptr, nullptr, 0, nullptr, nullptr);
  fclose(f);
  EVP_PKEY_free(pkey);

  // Lives outside the loop: the first start fills it in and the second start is compared with it.
  std::string modulus;
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // On the command line a fault has the same endpoint=...&status=... form as in a control
    // request, and it is in force from the first request on.
    StandinProcess standin({"--key", pem, "--fault", "endpoint=swi/SWI-C-REQIDENTITY.TXT&status=404"});
    ASSERT_TRUE(standin.Ready()) << standin.Error();
    if (modulus.empty()) modulus = standin.PublicKeyHex();
    EXPECT_EQ(standin.PublicKeyHex(), modulus);
    std::string base = "http://" + standin.HostPort() + "/services/swi/SWI-C-REQIDENTITY.";
    EXPECT_EQ(CurlFetch(base + "TXT?version=3.2").status, 404);
    // The .PHP twin stays at 200, so the fault applies to the named endpoint alone.
    EXPECT_EQ(CurlFetch(base + "PHP?version=3.2").status, 200);
    kill(standin.Pid(), sig);
    EXPECT_EQ(standin.Stop(), 0);
  }
}

}  // namespace
