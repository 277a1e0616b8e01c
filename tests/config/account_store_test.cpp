#include "config/account_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "platform/named_lock.h"
#include "testkit/temp_world.h"

namespace fs = std::filesystem;

namespace {

// Points XDG_RUNTIME_DIR into the test's world so the lock file never lands in the real one.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& value) {
    // Copies the old value at once, because the pointer from getenv may not outlive the setenv
    // below. had_ tells an unset variable from an empty one, so the destructor can restore either
    // state.
    if (const char* old = getenv("XDG_RUNTIME_DIR")) had_ = true, old_ = old;
    setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
  }
  ~RuntimeDir() { if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1); else unsetenv("XDG_RUNTIME_DIR"); }

 private:
  bool had_ = false;
  std::string old_;
};

// services.ini with a user copy in the data folder and a base copy in the program folder.
class AccountStoreTest : public ::testing::Test {
 protected:
  AccountStoreTest() : runtime_(world_.Root()) {
    userFolder_ = world_.DataHome() + "/Pellanor/settings";
    baseFolder_ = world_.ProgramDir() + "settings";
    world_.WriteFile(userFolder_ + "/.keep", "");
    world_.WriteFile(baseFolder_ + "/.keep", "");
    ini_.SetUserFolder(userFolder_.c_str());
    ini_.SetBaseFolder(baseFolder_.c_str());
    ini_.SetFileName("services.ini");
    ini_.privateFile = true;
  }

  std::string UserPath() const { return userFolder_ + "/services.ini"; }
  std::string BasePath() const { return baseFolder_ + "/services.ini"; }
  std::string UserText() const { return TempWorld::ReadFile(UserPath()); }

  // The default shop is the one a new Account starts with, so a test names a shop only where it
  // matters. The password stays empty.
  static Account Make(const std::string& service, const std::string& login, const std::string& shop = "Pellanor") {
    Account a;
    a.service = service;
    a.login = login;
    a.shopName = shop;
    return a;
  }

  // world_ must stay declared before runtime_: members are built in this order, and runtime_ is
  // given world_.Root(). They are destroyed in reverse, so the environment is restored while
  // world_ still exists.
  TempWorld world_;
  RuntimeDir runtime_;
  std::string userFolder_, baseFolder_;
  IniFile ini_;
};

TEST(Account, ANewAccountHasTheDocumentedValues) {
  Account a;
  EXPECT_EQ(a.mode, "pln");
  EXPECT_EQ(a.shopName, "Pellanor");
  EXPECT_EQ(a.drmPort, 80);
  EXPECT_EQ(a.updatePort, 80);
  EXPECT_EQ(a.passwordLen, 0);
  EXPECT_TRUE(a.password.empty() && a.clearPassword.empty() && a.service.empty());
  EXPECT_TRUE(a.lastStatusDate == AccountDate());
}

TEST(Account, ThePasswordIsStoredAsItsDigestExceptInClearTextMode) {
  struct Case { const char* mode; std::string typed; std::string stored; int length; };
  const Case cases[] = {
      {"pln", "secret", "5ebe2294ecd0e0f08eab7690d2a6ee69", 6},
      {"magiccode", "abc", "900150983cd24fb0d6963f7d28e17f72", 3},
      {"xellogin", "secret", "secret", 6},
      {"XelLogin", "Secret", "Secret", 6},
      {"pln", "", "previous", 42},  // an empty text changes nothing
  };
  for (const auto& c : cases) {
    Account a;
    a.mode = c.mode;
    a.SetStoredPassword("previous", 42);
    a.clearPassword = "previous";
    a.SetPassword(c.typed);
    EXPECT_EQ(a.password, c.stored) << c.mode << " " << c.typed;
    EXPECT_EQ(a.passwordLen, c.length) << c.mode << " " << c.typed;
    EXPECT_EQ(a.clearPassword, c.typed.empty() ? "previous" : c.typed);
  }
}

TEST(Account, CopyFromTakesEveryFieldAndTheStoredPasswordWins) {
  Account other;
  other.mode = "serial";
  other.service = "ZRN1";
  other.serviceLabel = "les serveurs Pellanor";
  other.login = "jean@example.org";
  other.SetPassword("typed");
  // Replaces the digest and length but leaves clearPassword at "typed". A CopyFrom that derived
  // the password again from the clear text would end with the digest of "typed" and length 5
  // instead of "handed-over" and 1.
  other.SetStoredPassword("handed-over", 1);
  other.flags = 0x1A;
  other.userId = 4242;
  other.drmHost = "drm.example";
  other.drmPort = 8080;
  other.updateHost = "upd.example";
  other.updatePort = 8081;
  other.lastStatusFlags = 7;
  other.lastStatusDate = ParseStatusDate("2004-03-07 09:05:00");
  other.betaLevel = 2;
  other.shopName = "Librairie Trevan";
  other.shopId = 7;

  Account a;
  a.CopyFrom(other);
  EXPECT_EQ(a.mode, "serial");
  EXPECT_EQ(a.service, "ZRN1");
  EXPECT_EQ(a.serviceLabel, "les serveurs Pellanor");
  EXPECT_EQ(a.login, "jean@example.org");
  EXPECT_EQ(a.clearPassword, "typed");
  EXPECT_EQ(a.password, "handed-over");
  EXPECT_EQ(a.passwordLen, 1);
  EXPECT_EQ(a.flags, 0x1A);
  EXPECT_EQ(a.userId, 4242);
  EXPECT_EQ(a.drmHost, "drm.example");
  EXPECT_EQ(a.drmPort, 8080);
  EXPECT_EQ(a.updateHost, "upd.example");
  EXPECT_EQ(a.updatePort, 8081);
  EXPECT_EQ(a.lastStatusFlags, 7);
  EXPECT_TRUE(a.lastStatusDate == other.lastStatusDate);
  EXPECT_EQ(a.betaLevel, 2);
  EXPECT_EQ(a.shopName, "Librairie Trevan");
  EXPECT_EQ(a.shopId, 7);
}

// The result lies in 1..3. For "ab" the sum 195 leaves remainder 0 and gives 1; for "jeanne" 625
// leaves 1 and gives 2. Signed bytes would break the range: "\x80" would count as -128, whose
// remainder in C++ is -2, and give -1 instead of 3.
TEST(Account, SwitchIndexIsTheUnsignedByteSumModuloThreePlusOne) {
  struct Case { std::string login; int index; };
  const Case cases[] = {
      {"", 1}, {"\x03", 1}, {"\x01", 2}, {"\x02", 3},
      {"\x80", 3},      // 128: bytes from 0x80 up count as 128..255
      {"\xff", 1},      // 255
      {"ab", 1},        // 97 + 98 = 195
      {"jeanne", 2},    // 414 + 110 + 101 = 625
  };
  for (const auto& c : cases) {
    Account a;
    a.login = c.login;
    EXPECT_EQ(a.SwitchIndex(), c.index) << c.login;
  }
}

// Dash, blank and colon each end a token, whichever of them stands where, and a token counts by
// its leading digits. "abc-12x-7 :5" splits into "abc", "12x", "7", an empty token and "5", which
// gives year 0, month 12, day 7, hour 0, minute 5. Missing tokens stay 0 and a seventh is ignored.
// In the row with 126 zeros the 128 characters end right after "12", so the month is never seen.
TEST(Account, StatusDatesAreReadTokenByToken) {
  struct Case { std::string text; std::vector<int> fields; };  // year, month, day, hour, minute, second
  const Case cases[] = {
      {"2004-03-07 09:05:00", {2004, 3, 7, 9, 5, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"2004-03", {2004, 3, 0, 0, 0, 0}},
      {"2004--03", {2004, 0, 3, 0, 0, 0}},  // two delimiters give an empty token
      {"abc-12x-7 :5", {0, 12, 7, 0, 5, 0}},
      {"2004-03-07 09:05:00:99", {2004, 3, 7, 9, 5, 0}},
      {std::string(126, '0') + "12-34", {12, 0, 0, 0, 0, 0}},  // only 128 characters are looked at
  };
  for (const auto& c : cases) {
    AccountDate d = ParseStatusDate(c.text.c_str());
    EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}), c.fields) << c.text;
    // The text has no token for these two fields, so they stay 0 for every input.
    EXPECT_EQ(d.dayOfWeek, 0);
    EXPECT_EQ(d.milliseconds, 0);
  }
  EXPECT_EQ(FormatStatusDate(ParseStatusDate("2004-03-07 09:05:00")), "2004-03-07 09:05:00");
  // Formatting pads the year to four digits and the other fields to two, so a short date does not
  // come back as the same text.
  EXPECT_EQ(FormatStatusDate(ParseStatusDate("7-8-9 1:2:3")), "0007-08-09 01:02:03");
  EXPECT_TRUE(ParseStatusDate(nullptr) == AccountDate());
}

TEST_F(AccountStoreTest, AnAccountSectionIsReadWithItsDefaults) {
  world_.WriteFile(UserPath(),
                   "[ZRN1]\r\nName=les serveurs Pellanor\r\nAccounts=2\r\n"
                   "[ZRN1.2]\r\nLogin=jean@example.org\r\nPassword=5ebe2294ecd0e0f08eab7690d2a6ee69\r\n"
                   "PasswordLen=6\r\nUserID=4242\r\nLastStatusDate=2004-03-07 09:05:00\r\nBShop=Librairie Trevan\r\n"
                   "BShopID=7\r\nLastStatusFlags=9\r\n"
                   "[ZRN1.3]\r\nLogin=bare\r\n");
  Account a;
  ASSERT_TRUE(a.LoadAccount(ini_, "ZRN1.2"));
  EXPECT_EQ(a.service, "ZRN1");
  EXPECT_EQ(a.serviceLabel, "les serveurs Pellanor");
  EXPECT_EQ(a.login, "jean@example.org");
  EXPECT_EQ(a.password, "5ebe2294ecd0e0f08eab7690d2a6ee69");
  EXPECT_EQ(a.passwordLen, 6);
  EXPECT_EQ(a.userId, 4242);
  EXPECT_EQ(FormatStatusDate(a.lastStatusDate), "2004-03-07 09:05:00");
  EXPECT_EQ(a.shopName, "Librairie Trevan");
  EXPECT_EQ(a.shopId, 7);
  EXPECT_EQ(a.lastStatusFlags, 9);
  EXPECT_EQ(a.mode, "pln");

  Account bare;
  ASSERT_TRUE(bare.LoadAccount(ini_, "ZRN1.3"));
  EXPECT_EQ(bare.login, "bare");
  EXPECT_EQ(bare.shopName, "Pellanor");
  EXPECT_EQ(bare.passwordLen, 0);
  EXPECT_TRUE(bare.lastStatusDate == AccountDate());

  Account notAnAccount;
  notAnAccount.login = "unchanged";
  EXPECT_FALSE(notAnAccount.LoadAccount(ini_, "ZRN1"));
  EXPECT_EQ(notAnAccount.login, "unchanged");
  EXPECT_TRUE(notAnAccount.service.empty());
}

TEST_F(AccountStoreTest, ServicesAreTheSectionsWithoutDotThatHaveANameOrACount) {
  // ZRN1 qualifies by its Accounts key even though the count is 0. ZRN1.1 is left out for its dot,
  // and Other because it has neither key. Blanks around the brackets and inside them are trimmed.
  world_.WriteFile(UserPath(), "[ZRN1]\r\nAccounts=0\r\n[ZRN1.1]\r\nLogin=x\r\n[Other]\r\nKey=1\r\n  [ Spaced ]  \r\nName=S\r\n");
  // Sections of both files are joined without regard to case: zrn1 adds its Name to the user's
  // ZRN1, which keeps its spelling and is listed once. The user's sections come first, then those
  // found only here. "[Broken" has no closing bracket and starts no section.
  world_.WriteFile(BasePath(), "[zrn1]\nName=from base\n[BASE2]\nName=Base service\n[Broken\nName=x\n");
  AccountStore store(ini_);
  store.LoadServices();
  std::vector<std::string> names;
  for (const auto& s : store.services) names.push_back(s.sectionName + "|" + s.description);
  EXPECT_EQ(names, (std::vector<std::string>{"ZRN1|from base", "Spaced|S", "BASE2|Base service"}));
}

TEST_F(AccountStoreTest, SaveAllRenumbersPerServiceAndSkipsAccountsWithoutAService) {
  world_.WriteFile(UserPath(), "; kept\r\n[ZRN1]\r\nName=les serveurs Pellanor\r\n[ZRN2]\r\nAccounts=5\r\n"
                               "[ZRN1.3]\r\nLogin=left over\r\n");
  AccountStore store(ini_);
  store.LoadServices();
  ASSERT_EQ(store.services.size(), 2u);
  Account first = Make("ZRN1", "first");
  first.SetPassword("secret");
  first.userId = 12;
  first.lastStatusDate = ParseStatusDate("2004-03-07 09:05:00");
  first.shopId = 3;
  first.lastStatusFlags = 8;
  store.Append(first);
  store.Append(Make("", "no service"));
  store.Append(Make("zrn1", "unknown service"));  // service names are matched with case
  store.Append(Make("ZRN1", "second"));
  store.SaveAll();

  EXPECT_EQ(store.services[0].accountCounter, 2);
  EXPECT_EQ(store.services[1].accountCounter, 0);
  const std::string text = UserText();
  EXPECT_NE(text.find("; kept\r\n"), std::string::npos);
  EXPECT_NE(text.find("[ZRN1.1]\r\nLogin=first\r\nPassword=5ebe2294ecd0e0f08eab7690d2a6ee69\r\nPasswordLen=6\r\n"
                      "UserID=12\r\nLastStatusDate=2004-03-07 09:05:00\r\nBShop=Pellanor\r\nBShopID=3\r\n"
                      "LastStatusFlags=8\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(ini_.ReadString("ZRN1.2", "Login", ""), "second");
  EXPECT_EQ(ini_.ReadInt("ZRN1", "Accounts", -5), 2);
  EXPECT_EQ(ini_.ReadInt("ZRN2", "Accounts", -5), 0);
  EXPECT_EQ(ini_.ReadString("ZRN1.3", "Login", ""), "left over");  // no longer counted, still there
  EXPECT_EQ(text.find("no service"), std::string::npos);
  EXPECT_EQ(text.find("unknown service"), std::string::npos);

  struct stat st;
  ASSERT_EQ(stat(UserPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AccountStoreTest, LoadAllReadsBackWhatSaveAllWrote) {
  world_.WriteFile(UserPath(), "[ZRN1]\r\nName=Z1\r\n[ZRN2]\r\nName=Z2\r\n");
  {
    AccountStore store(ini_);
    store.LoadServices();
    store.Append(Make("ZRN2", "b1", "Shop B"));
    store.Append(Make("ZRN1", "a1"));
    store.Append(Make("ZRN2", "b2"));
    store.SaveAll();
  }
  AccountStore store(ini_);
  store.LoadServices();
  store.LoadAll();
  std::vector<std::string> loaded;
  for (const auto& a : store.accounts) loaded.push_back(a->service + "/" + a->serviceLabel + "/" + a->login + "/" + a->shopName);
  // Accounts come back in the order of the services in the file and by number within each, not in
  // the order they were appended: a1 went in second but is listed first.
  EXPECT_EQ(loaded, (std::vector<std::string>{"ZRN1/Z1/a1/Pellanor", "ZRN2/Z2/b1/Shop B", "ZRN2/Z2/b2/Pellanor"}));
  EXPECT_EQ(store.services[0].accountCounter, 1);
  EXPECT_EQ(store.services[1].accountCounter, 2);
}

TEST_F(AccountStoreTest, EveryCountedSectionIsAnAccountAndAGapKeepsItsNumber) {
  struct Case { const char* count; int loaded; int counted; };
  const Case cases[] = {{"-3", 0, 0},       {"abc", 0, 0},      {"1", 1, 1},
                        {"2junk", 2, 2},    {"3", 2, 3},        {"4", 3, 4},
                        {"99999999", 3, 99999999}, {"2147483647", 3, 2147483647}};
  for (const auto& c : cases) {
    // ZRN1.3 is missing: an empty account, ZRN1.4 still counted when the count reaches it.
    world_.WriteFile(UserPath(), std::string("[ZRN1]\r\nAccounts=") + c.count +
                                     "\r\n[ZRN1.1]\r\nLogin=one\r\n[zrn1.2]\r\nLogin=two\r\n[ZRN1.4]\r\nLogin=four\r\n"
                                     "[ZRN1.04]\r\nLogin=not the spelling of a number\r\n");
    AccountStore store(ini_);
    store.LoadServices();
    store.LoadAll();
    EXPECT_EQ(static_cast<int>(store.accounts.size()), c.loaded) << c.count;
    EXPECT_EQ(store.services[0].accountCounter, c.counted) << c.count;
  }
}

TEST_F(AccountStoreTest, ANewAccountIsCountedAfterAGapAndTheAccountsBeyondItStay) {
  struct Case { const char* name; std::string sections; int count; int newNumber; };
  const Case cases[] = {
      {"gap inside", "[ZRN1.1]\r\nLogin=one\r\n[ZRN1.3]\r\nLogin=three\r\n", 3, 4},
      {"gap at the end", "[ZRN1.1]\r\nLogin=one\r\n", 3, 4},
      {"only gaps", "", 2, 3},
  };
  for (const auto& c : cases) {
    const std::string before = "[ZRN1]\r\nAccounts=" + std::to_string(c.count) + "\r\n" + c.sections;
    world_.WriteFile(UserPath(), before);
    ASSERT_TRUE(MergeUnderLock(ini_, "", [&](AccountStore& store) { store.Append(Make("ZRN1", "new")); },
                               LockRetry{1, 0}))
        << c.name;
    const std::string n = std::to_string(c.newNumber);
    EXPECT_EQ(ini_.ReadInt("ZRN1", "Accounts", 0), c.newNumber) << c.name;
    EXPECT_EQ(ini_.ReadString(("ZRN1." + n).c_str(), "Login", ""), "new") << c.name;
    // Nothing is written into the gaps, and the account beyond one is still there.
    EXPECT_EQ(UserText().find("[ZRN1.2]"), std::string::npos) << c.name;
    if (c.sections.find("three") != std::string::npos) {
      EXPECT_NE(UserText().find("[ZRN1.3]\r\nLogin=three\r\n"), std::string::npos) << c.name;
    }
  }
}

TEST_F(AccountStoreTest, AccountsBeyondAThousandAreKeptAndCounted) {
  struct Case { int stored; int handedOver; };
  // The rows go from 1000 to 1001, stay at 1001, and go from 1500 to 1502, so a limit of a
  // thousand in loading or in saving would show as a lost account or a wrong count.
  const Case cases[] = {{1000, 1}, {1001, 0}, {1500, 2}};
  for (const auto& c : cases) {
    std::string text = "[ZRN1]\r\nName=Z1\r\nAccounts=" + std::to_string(c.stored) + "\r\n";
    for (int k = 1; k <= c.stored; ++k)
      text += "[ZRN1." + std::to_string(k) + "]\r\nLogin=user" + std::to_string(k) + "\r\nBShop=Trevan\r\n";
    world_.WriteFile(UserPath(), text);
    ASSERT_TRUE(MergeUnderLock(ini_, "", [&](AccountStore& store) {
      EXPECT_EQ(static_cast<int>(store.accounts.size()), c.stored);
      for (int i = 0; i < c.handedOver; ++i) store.Append(Make("ZRN1", "new" + std::to_string(i), "Trevan"));
    }, LockRetry{1, 0})) << c.stored;
    const int total = c.stored + c.handedOver;
    EXPECT_EQ(ini_.ReadInt("ZRN1", "Accounts", 0), total) << c.stored;
    EXPECT_EQ(ini_.ReadString(("ZRN1." + std::to_string(c.stored)).c_str(), "Login", ""), "user" + std::to_string(c.stored));
    // Reads the file again with a fresh store, so the total is checked against the sections on
    // disk and not only against the count.
    AccountStore store(ini_);
    store.LoadServices();
    store.LoadAll();
    EXPECT_EQ(static_cast<int>(store.accounts.size()), total) << c.stored;
  }
}

// Once LoadAll has read three sections, SaveAll must not write a lower count, even if the list has
// shrunk to two. Otherwise ZRN1.3 would remain in the file but no longer be loaded.
TEST_F(AccountStoreTest, ASaveNeverCountsAwayTheSectionsThatWereRead) {
  world_.WriteFile(UserPath(), "[ZRN1]\r\nAccounts=3\r\n[ZRN1.1]\r\nLogin=a\r\n[ZRN1.2]\r\nLogin=b\r\n[ZRN1.3]\r\nLogin=c\r\n");
  AccountStore store(ini_);
  store.LoadServices();
  store.LoadAll();
  ASSERT_EQ(store.accounts.size(), 3u);
  store.accounts.pop_back();  // a list that came back shorter
  EXPECT_TRUE(store.SaveAll());
  EXPECT_EQ(ini_.ReadInt("ZRN1", "Accounts", 0), 3);
  EXPECT_EQ(ini_.ReadString("ZRN1.3", "Login", ""), "c");
}

TEST_F(AccountStoreTest, FindsCompareLoginAndShopWithoutCaseButServicesWithCase) {
  AccountStore store(ini_);
  // Its name is empty, so a plain comparison would find it for FindService(""), which must return
  // null. It also puts ZRN1 at index 1.
  store.services.push_back(ServiceEntry());  // an entry without a section name never matches
  ServiceEntry zrn;
  zrn.sectionName = "ZRN1";
  store.services.push_back(zrn);
  // The pointer is kept over the next Append and compared by address below, so adding an account
  // must not move the earlier ones. Both accounts have the same login, so the shop alone decides
  // which one is found.
  Account* jean = store.Append(Make("ZRN1", "Jean", "Librairie Trevan"));
  store.Append(Make("ZRN1", "Jean", "Pellanor"));

  struct Case { const char* login; const char* shop; Account* found; };
  const Case cases[] = {
      {"Jean", "Librairie Trevan", jean}, {"JEAN", "librairie trevan", jean},
      {"Jea", "Librairie Trevan", nullptr}, {"Jean", "Other", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(store.FindByLoginAndShop(c.login, c.shop), c.found) << c.login << " " << c.shop;
  EXPECT_EQ(store.FindService("ZRN1"), &store.services[1]);
  EXPECT_EQ(store.FindService("zrn1"), nullptr);
  EXPECT_EQ(store.FindService(""), nullptr);
}

TEST_F(AccountStoreTest, MergeUnderLockLoadsMergesAndSaves) {
  world_.WriteFile(UserPath(), "[ZRN1]\r\nName=Z1\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=Jean\r\nBShop=Trevan\r\nPassword=old\r\n");
  bool ran = false;
  ASSERT_TRUE(MergeUnderLock(ini_, "", [&](AccountStore& store) {
    ran = true;
    // A failed ASSERT in here leaves only the lambda, not the test; the merge then carries on to
    // its save.
    ASSERT_EQ(store.accounts.size(), 1u);
    Account* found = store.FindByLoginAndShop("JEAN", "trevan");
    ASSERT_NE(found, nullptr);
    // The value is stored as given, without a digest, which is why the file holds "new" itself
    // afterwards.
    found->SetStoredPassword("new", 1);
    store.Append(Make("ZRN1", "added"));
  }, LockRetry{1, 0}));
  EXPECT_TRUE(ran);
  EXPECT_EQ(ini_.ReadString("ZRN1.1", "Password", ""), "new");
  EXPECT_EQ(ini_.ReadString("ZRN1.2", "Login", ""), "added");
  EXPECT_EQ(ini_.ReadInt("ZRN1", "Accounts", 0), 2);
}

TEST_F(AccountStoreTest, AMergeIsStoredOnlyWhenEveryAccountReadsBackAsWritten) {
  struct Case { const char* name; std::string login; bool stored; };
  const Case cases[] = {
      {"plain", "jean@example.org", true},
      {"blanks around", " jean\t", true},           // stored inside quotes, read back as they are
      {"enclosing quotes", "\"jean\"", true},
      {"enclosing single quotes", "'jean'", true},
      {"a quote at one end", "\"jean", true},
      {"longer than a value", std::string(4096, 'j'), false},  // the reader cuts it
      {"as long as a value", std::string(4095, 'j'), true},
      {"as long as a value with a blank", " " + std::string(4094, 'j'), true},
  };
  for (const auto& c : cases) {
    world_.WriteFile(UserPath(), "[ZRN1]\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=kept\r\n");
    EXPECT_EQ(MergeUnderLock(ini_, "", [&](AccountStore& store) { store.Append(Make("ZRN1", c.login)); },
                             LockRetry{1, 0}),
              c.stored)
        << c.name;
    EXPECT_EQ(ini_.ReadString("ZRN1.1", "Login", ""), "kept") << c.name;
    if (c.stored) {
      EXPECT_EQ(ini_.ReadString("ZRN1.2", "Login", ""), c.login) << c.name;
    }
  }
}

TEST_F(AccountStoreTest, AFirstMergeCreatesThePrivateSettingsFolder) {
  // Removes the folders made by the fixture, so the merge has to create both levels itself.
  fs::remove_all(world_.DataHome() + "/Pellanor");
  // With no bits masked, a folder shows exactly the mode it was created with; the usual umask
  // could hide a mode that is too wide.
  umask(0);  // whatever the umask, the folders are the user's alone
  const bool stored =
      MergeUnderLock(ini_, "", [&](AccountStore& store) {
        // There is no services.ini yet, so no service was loaded. Without this entry SaveAll would
        // skip the account as one of an unknown service.
        ServiceEntry entry;
        entry.sectionName = "ZRN1";
        store.services.push_back(entry);
        store.Append(Make("ZRN1", "first"));
      }, LockRetry{1, 0});
  // Set before the ASSERT, which can leave the test, because the umask holds for the whole process
  // and would carry over into later tests.
  umask(022);
  ASSERT_TRUE(stored);
  EXPECT_EQ(ini_.ReadString("ZRN1.1", "Login", ""), "first");
  for (const std::string& folder : {world_.DataHome() + "/Pellanor", userFolder_}) {
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(AccountStoreTest, WithoutTheLockNothingIsWrittenAndTheDebugLogSaysSo) {
  // The MergeUnderLock calls here name no ini file, and ServicesIni is used as well, so this test
  // sets up the folder layout itself and releases it at the end.
  SetupLayout(0, nullptr, true);
  world_.WriteFile(world_.DataHome() + "/Pellanor/settings/client.ini", "[Manager]\r\nDebug=1\r\n");
  // The logs lie under "pellanor" and the settings under "Pellanor", which are two different
  // folders where file names are case sensitive.
  world_.WriteFile(world_.DataHome() + "/pellanor/logs/.keep", "");
  const std::string before = "[ZRN1]\r\nAccounts=1\r\n[ZRN1.1]\r\nLogin=Jean\r\n";
  world_.WriteFile(UserPath(), before);

  // Holds the lock through a second object in the same process, so the lock has to keep out other
  // holders within one process too.
  NamedLock other(AccountStore::kLockName);
  ASSERT_TRUE(other.TryLock());
  bool ran = false;
  EXPECT_FALSE(MergeUnderLock([&](AccountStore& store) { ran = true; store.Append(Make("ZRN1", "x")); }, LockRetry{3, 0}));
  EXPECT_FALSE(ran);
  EXPECT_EQ(UserText(), before);
  const std::string log = TempWorld::ReadFile(world_.DataHome() + "/pellanor/logs/ManagerDebug.LOG");
  EXPECT_NE(log.find("PellanorGetAccountList"), std::string::npos) << log;

  other.Unlock();
  // The same merge now succeeds, which shows that the held lock was what stopped it. "x" becomes
  // ZRN1.2, after Jean.
  EXPECT_TRUE(MergeUnderLock([&](AccountStore& store) { ran = true; store.Append(Make("ZRN1", "x")); }, LockRetry{1, 0}));
  EXPECT_TRUE(ran);
  EXPECT_EQ(ServicesIni().ReadString("ZRN1.2", "Login", ""), "x");
  ReleaseLayout();
}

}  // namespace
