// Accounts handed over at login are acknowledged to the service only once they are stored:
// every case runs a real login against the stand-in, then looks at services.ini and at the
// acknowledgements the stand-in received.
#include <gtest/gtest.h>

#include "step_words.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/account_store.h"
#include "config/folder_layout.h"
#include "config/ini_file.h"
#include "platform/named_lock.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "testkit/service_world.h"
#include "testkit/unwritable.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHandedLogin = "lecteur@trevan.example";
constexpr const char* kHandedPassword = "0123456789abcdef0123456789abcdef";

// How the customer's machine stands when the login reply hands an account over.
enum class World {
  FirstRun,        // no settings folder at all: nothing has run before
  AccountLockHeld, // another program holds "PellanorGetAccountList"
  DiskFull,        // no room for the new services.ini (a file size limit)
  WriteFails,      // the settings folder takes no new file
  Oversized,       // services.ini is larger than a settings file may be
  CaseCollision,   // the stored service is "zrn1", the service says "ZRN1"
  ExtraAccount,    // a second account is handed over first (Case::extraLogin)
  ForeignFile,     // services.ini as other programs leave it: a gap, quotes, comments, their keys
  LinkedSettings,  // another user replaced Pellanor/settings by a link to a folder of theirs
  SharedSettings,  // Pellanor is writable by others, who could swap its settings folder
  ForeignSettings, // Pellanor/settings belongs to another user (mode 0755)
};

struct Case {
  const char* name;
  World world;
  bool stored;          // the account handed over with the normal login is in services.ini
  bool acknowledged;    // ... and the stand-in received its acknowledgement
  const char* logLine;  // a piece of the debug log, or null
  std::string extraLogin = std::string();  // World::ExtraAccount: its login
  bool extraKept = false;                  // ... stored exactly and acknowledged
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"FirstRunCreatesThePrivateSettingsFolder", World::FirstRun, true, true, nullptr},
    {"AccountLockHeld", World::AccountLockHeld, false, false, "not acknowledged"},
    {"DiskFull", World::DiskFull, false, false, "cannot write"},
    {"WriteFails", World::WriteFails, false, false, "not acknowledged"},
    {"OversizedSettingsFile", World::Oversized, false, false, "cannot lock or read"},
    {"ServiceNameInAnotherCase", World::CaseCollision, true, true, nullptr},
    {"FileOfOtherProgramsKeepsEveryByte", World::ForeignFile, true, true, nullptr},
    {"SettingsFolderReplacedByALink", World::LinkedSettings, false, false, "the settings folder is refused"},
    {"SettingsParentWritableByOthers", World::SharedSettings, false, false, "the settings folder is refused"},
    {"SettingsFolderOfAnotherUser", World::ForeignSettings, false, false, "the settings folder is refused"},
    {"OverlongLoginRefusedOthersKept", World::ExtraAccount, true, true, "longer than a stored value",
     std::string(4096, 'x'), false},
    {"LoginAsLongAsAStoredValueKept", World::ExtraAccount, true, true, nullptr, std::string(4095, 'x'), true},
    {"LoginWithBlankEndsKept", World::ExtraAccount, true, true, nullptr, "  blanks@trevan.example ", true},
    {"LoginInQuotesKept", World::ExtraAccount, true, true, nullptr, "\"quoted@trevan.example\"", true},
    {"LoginInSingleQuotesKept", World::ExtraAccount, true, true, nullptr, "'single@trevan.example'", true},
};

// Points XDG_RUNTIME_DIR into the test's world so the account lock is the world's own.
class RuntimeDir {
 public:
  explicit RuntimeDir(const std::string& value) {
    if (const char* old = getenv("XDG_RUNTIME_DIR")) had_ = true, old_ = old;
    setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
  }
  ~RuntimeDir() {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// services.ini as the Manager and the Reader leave it: account 2 is gone, values in quotes,
// comments and keys the launcher does not know. One account is handed over: the count and a
// new section are all that may change.
const char* const kForeignServices =
    "; accounts of the Pellanor programs\r\n"
    "[ZRN1]\r\n"
    "Name=\"les serveurs Pellanor\"\r\n"
    "Accounts=3\r\n"
    "  ReaderCookie = kept by the Reader  \r\n"
    "\r\n"
    "[ZRN1.1]\r\n"
    "Login=stored1@trevan.example\r\n"
    "Password=\"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\"\r\n"
    "PasswordLen=1\r\n"
    "UserID=0\r\n"
    "LastStatusDate=2026-01-02 03:04:05\r\n"
    "BShop='Librairie Trevan'\r\n"
    "BShopID=7\r\n"
    "LastStatusFlags=0\r\n"
    "ManagerSeen=2026-01-03\r\n"
    "; the Manager's note inside an account\r\n"
    "\r\n"
    "[ZRN1.3]\r\n"
    "login = stored3@trevan.example\r\n"
    "Password=dddddddddddddddddddddddddddddddd\r\n"
    "PasswordLen=1\r\n"
    "UserID=0\r\n"
    "LastStatusDate=2026-01-02 03:04:05\r\n"
    "BShop=Librairie Trevan\r\n"
    "BShopID=7\r\n"
    "LastStatusFlags=0\r\n"
    "[Reader]\r\n"
    "Window=\" 10 20 \"\r\n";

// Stored accounts of a customer who has used the launcher before.
std::string StoredAccounts(const char* service, int count) {
  std::string text = std::string("[") + service + "]\r\nName=les serveurs Pellanor\r\nAccounts=" +
                     std::to_string(count) + "\r\n";
  for (int k = 1; k <= count; ++k)
    text += std::string("[") + service + "." + std::to_string(k) + "]\r\nLogin=stored" + std::to_string(k) +
            "@trevan.example\r\nPassword=" + std::string(32, 'a' + k % 6) +
            "\r\nPasswordLen=1\r\nUserID=0\r\nLastStatusDate=2026-01-02 03:04:05\r\nBShop=Librairie Trevan\r\n"
            "BShopID=7\r\nLastStatusFlags=0\r\n";
  return text;
}

class HandoverStorage : public ServiceWorldTest, public ::testing::WithParamInterface<Case> {
 protected:
  HandoverStorage() : ServiceWorldTest(UserSettings::NotYet) {}
  void SetUp() override {
    settings_ = world_.DataHome() + "/Pellanor/settings";
    logs_ = world_.DataHome() + "/pellanor/logs";
    fs::create_directories(logs_);
    // The base copy turns the debug log on, so that even a first run has one.
    world_.WriteFile(world_.ProgramDir() + "settings/client.ini", "[Manager]\r\nDebug=1\r\n");
    std::string handover = std::string("7,Librairie Trevan,") + kHandedLogin + "," + kHandedPassword;
    if (GetParam().world == World::ExtraAccount)
      handover = "7,Librairie Trevan," + GetParam().extraLogin + "," + kHandedPassword + "|" + handover;
    world_.WriteFile("accounts.txt", std::string(kDemoLogin) + ";" + kDemoPassword + ";2;4242;" + handover + "\n");
    ASSERT_TRUE(StartService({"--accounts", world_.Root() + "/accounts.txt"}));
    if (GetParam().world != World::FirstRun) {
      const char* service = GetParam().world == World::CaseCollision ? "zrn1" : "ZRN1";
      std::string stored = StoredAccounts(service, 2);
      if (GetParam().world == World::DiskFull) stored = StoredAccounts(service, 200);
      if (GetParam().world == World::Oversized) stored += "; padding\r\n" + std::string(4u << 20, ';') + "\r\n";
      if (GetParam().world == World::ForeignFile) stored = kForeignServices;
      world_.WriteFile(ServicesPath(), stored);
      chmod(ServicesPath().c_str(), 0600);
    }
    before_ = TempWorld::ReadFile(ServicesPath());
  }

  std::string ServicesPath() const { return settings_ + "/services.ini"; }

  // Runs the customer's login; the world's fault lasts only while it runs.
  int Login() {
    ServerDirectory dir;
    EXPECT_TRUE(dir.Start().ok());
    dir.encodeCredentials = 1;
    Account account = DemoAccount();
    EXPECT_TRUE(dir.SwiCheckFlags(&account).accountFlags & ACC_KNOWN);

    std::unique_ptr<NamedLock> other;
    std::unique_ptr<Unwritable> frozen;  // the settings folder takes no new file
    rlimit oldLimit{};
    switch (GetParam().world) {
      case World::AccountLockHeld:
        other = std::make_unique<NamedLock>(AccountStore::kLockName);
        EXPECT_TRUE(other->TryLock());
        break;
      case World::WriteFails:
        frozen = std::make_unique<Unwritable>(settings_);
        EXPECT_TRUE(frozen->Ok());
        break;
      case World::DiskFull: {
        // Writes past this size fail with EFBIG: the stored accounts already fill it.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        rlimit small = oldLimit;
        small.rlim_cur = before_.size() - 1000;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        break;
      }
      default:
        break;
    }
    const std::string planted = world_.Root() + "/planted";
    switch (GetParam().world) {
      case World::LinkedSettings:
        // The folder it points at holds what the user's did, so nothing else tells them apart.
        fs::create_directories(planted);
        fs::copy_file(ServicesPath(), planted + "/services.ini");
        fs::rename(settings_, settings_ + ".moved");
        fs::create_directory_symlink(planted, settings_);
        break;
      case World::SharedSettings:
        chmod((world_.DataHome() + "/Pellanor").c_str(), 0777);
        break;
      case World::ForeignSettings:
        EXPECT_EQ(chown(settings_.c_str(), 65534, 65534), 0);
        chmod(settings_.c_str(), 0755);
        break;
      default:
        break;
    }
    int result = LoginWord(dir.DrmReqLogin(&account, 0));
    if (GetParam().world == World::DiskFull) setrlimit(RLIMIT_FSIZE, &oldLimit);
    return result;
  }

  std::vector<std::string> Acknowledged() const {
    std::vector<std::string> acks;
    for (const auto& r : standin_->RequestFields())
      if (r.size() > 2 && r[1].find("DRM-C-ACKACCOUNT") != std::string::npos) acks.push_back(r[2]);
    return acks;
  }

  std::vector<std::string> StrayFiles() const { return TempWorld::HiddenFiles(settings_); }

  RuntimeDir runtime_{world_.Root()};
  std::string settings_, logs_, before_;
};

TEST_P(HandoverStorage, AcknowledgedOnlyOnceStored) {
  const Case& c = GetParam();
  if (c.world == World::ForeignSettings && geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  EXPECT_EQ(Login(), -1);

  const std::string after = TempWorld::ReadFile(ServicesPath());
  std::vector<std::string> acks = Acknowledged();
  const std::string expectedAck = std::string("BSHOPID:7/login:") + kHandedLogin + ";pwd:" + kHandedPassword;
  if (c.acknowledged) {
    std::vector<std::string> expected;
    // A sealed credential text carries at most 258 bytes: a longer one arrives cut.
    if (c.extraKept) expected.push_back(("BSHOPID:7/login:" + c.extraLogin + ";pwd:" + kHandedPassword).substr(0, 258));
    expected.push_back(expectedAck);
    EXPECT_EQ(acks, expected);
  } else {
    EXPECT_TRUE(acks.empty()) << acks.size() << " acknowledgement(s)";
  }

  if (!c.stored) {
    EXPECT_TRUE(after == before_) << "services.ini changed";
    EXPECT_TRUE(StrayFiles().empty()) << StrayFiles()[0];
  } else {
    // Stored: every stored account and the handed-over one read back, each counted once.
    AccountStore store(ServicesIni());
    store.LoadServices();
    store.LoadAll();
    const size_t storedBefore = c.world == World::FirstRun ? 0 : 2;
    ASSERT_EQ(store.services.size(), 1u) << after;
    EXPECT_EQ(store.accounts.size(), storedBefore + 1 + (c.extraKept ? 1 : 0)) << after;
    const int storedNumbers[] = {1, c.world == World::ForeignFile ? 3 : 2};
    for (size_t k = 1; k <= storedBefore && k <= store.accounts.size(); ++k)
      EXPECT_EQ(store.accounts[k - 1]->login, "stored" + std::to_string(storedNumbers[k - 1]) + "@trevan.example");
    Account* handed = store.FindByLoginAndShop(kHandedLogin, "Librairie Trevan");
    ASSERT_NE(handed, nullptr) << after;
    EXPECT_EQ(handed->password, kHandedPassword);
    if (c.world == World::ExtraAccount && !c.extraKept) {
      EXPECT_EQ(after.find(c.extraLogin), std::string::npos);
    } else if (c.extraKept) {
      Account* extra = store.FindByLoginAndShop(c.extraLogin, "Librairie Trevan");
      ASSERT_NE(extra, nullptr) << after;
      EXPECT_EQ(extra->login, c.extraLogin);  // reads back exactly, blanks and quotes included
    }
    struct stat st {};
    ASSERT_EQ(stat(ServicesPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  if (c.world == World::ForeignFile) {
    // Byte for byte the file it was, the count excepted, then the new account after the gap.
    std::string head = kForeignServices;
    head.replace(head.find("Accounts=3"), 10, "Accounts=4");
    ASSERT_GE(after.size(), head.size());
    EXPECT_EQ(after.substr(0, head.size()), head);
    const std::string tail = after.substr(head.size());
    EXPECT_EQ(tail.rfind(std::string("[ZRN1.4]\r\nLogin=") + kHandedLogin + "\r\n", 0), 0u) << tail;
    EXPECT_EQ(tail.find('[', 1), std::string::npos) << tail;
  }
  if (c.world == World::FirstRun) {
    for (const std::string& folder : {world_.DataHome() + "/Pellanor", settings_}) {
      struct stat st {};
      ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
      EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
      EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
  }
  if (c.logLine) {
    const std::string log = TempWorld::ReadFile(logs_ + "/ManagerDebug.LOG");
    EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(Worlds, HandoverStorage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
