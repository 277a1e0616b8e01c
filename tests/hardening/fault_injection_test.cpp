// Faults of the network and the disk, end to end through the stand-in service and the
// scripted responder: each case runs one step of an authentication attempt (check-flags,
// login with a hand-over, installer download) against a fault and checks the outcome the
// step gives, the error context it leaves, and that nothing on disk is damaged: the final
// file is never replaced by a broken one and services.ini is never half-written.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/account.h"
#include "config/folder_layout.h"
#include "platform/crypto.h"
#include "service/account_flags.h"
#include "service/server_directory.h"
#include "support/error_context.h"
#include "testkit/service_world.h"
#include "testkit/unwritable.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstaller = "_launcher_PellanorAutoInstall.exe";
constexpr int kTimeoutMs = 1500;  // launcher.ini "TimeoutMs": a silent server costs seconds, not minutes
constexpr int kAny = -1000;       // a status or failure code the case does not look at

const std::string kOldInstaller = "old installer, verified earlier\n";
const std::string kNewInstaller = "new installer from the update service\n";
const std::string kStoredAccounts =
    "[ZRN1]\r\nAccounts=1\r\nName=les serveurs Pellanor\r\n"
    "[ZRN1.1]\r\nLogin=ancien@trevan.example\r\nPassword=0123456789abcdef0123456789abcdef\r\n"
    "PasswordLen=8\r\nUserID=12\r\nLastStatusDate=2026-01-02 03:04:05\r\nBShop=Trevan\r\nBShopID=2\r\n"
    "LastStatusFlags=0\r\n"
    // Left over from a longer list: no longer counted, but a save that reuses the section
    // must not mix its keys with a new account's.
    "[ZRN1.2]\r\nLogin=parti@trevan.example\r\nPassword=fedcba9876543210fedcba9876543210\r\n";

// A file body as the update service sends it: the raw MD5 of digestOf, then the bytes.
std::string FileBody(const std::string& digestOf, const std::string& bytes) {
  uint8_t digest[kMd5Bytes];
  Md5 md5;
  md5.Update(digestOf.data(), digestOf.size());
  md5.Final(digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest) + bytes;
}

// A responder block answering 200 with an announced length and exactly the given body
// bytes (written as escapes, sent without a line end), then closing.
std::string RawReply(long announced, const std::string& body, const char* after = "") {
  std::string escaped;
  char hex[8];
  for (unsigned char c : body) {
    snprintf(hex, sizeof hex, "\\x%02x", c);
    escaped += hex;
  }
  return "HTTP/1.1 200 OK\nContent-Length: " + std::to_string(announced) + "\n\n" + escaped + "\\\n" + after;
}

// An "ADDACCOUNT" value as the service writes it, enciphered with the stand-in's login
// key: shop 7, its name, a login and a password.
std::string HandOverValue(const StandinProcess& standin, const std::string& login, const std::string& password) {
  const std::string key = standin.LoginKey(), iv = standin.LoginIv();
  auto enciphered = [&](std::string text) {
    text.resize((text.size() + 15) / 16 * 16, '\0');
    std::string cipher;
    Aes128CbcEncryptNoPad(key.data(), iv.data(), text, &cipher);
    return HexText(cipher.data(), cipher.size());
  };
  const std::string shop = "Librairie Trevan";
  return "7/" + HexText(shop.data(), shop.size()) + "/" + enciphered(login) + "/" + enciphered(password);
}

enum class Step { CheckFlags, Login, Update };
enum class Server { Standin, Responder, Refusing };
enum class Disk {
  Normal,
  FinalReadOnly,      // the final file has no write permission
  FinalImmutable,     // the final file cannot be replaced at all (root only)
  DestinationLocked,  // the download folder takes no new file
  SettingsLocked,     // the user settings folder takes no new file
  LogsMissing,        // the logs folder does not exist
};

struct FaultCase {
  const char* name;
  Step step;
  Server server;
  std::string script;        // the responder's script, with Server::Responder
  Disk disk;
  int result;                // CheckFlags: 1 when the login was recognised; else the step's result
  int httpStatus;            // the client's status afterwards, or kAny
  int lastFailure;           // the client's lastFailure afterwards, or kAny
  const char* contextError;  // errname of a CONTEXT line in the context log; nullptr: no line
  std::string finalAfter;    // the final file afterwards (it holds kOldInstaller before)
  bool partialAfter;         // whether "<final>.partial" exists afterwards
  int acknowledgements = kAny;  // Login: "DRM-C-ACKACCOUNT" requests the step sent
};

// Stand for "ADDACCOUNT" values of a script, made at run time with the stand-in's key: a
// login and a password whose texts hold line breaks that would add a section and a key to
// services.ini if they were written as they are; a login with a lone CR, which a settings
// reader may take as a line end just the same.
constexpr const char* kHandOverMark = "{ADDACCOUNT}";
constexpr const char* kHandOverLoneCrMark = "{ADDACCOUNT-LONE-CR}";

std::string HandOverFor(const std::string& mark, const StandinProcess& standin) {
  if (mark == kHandOverLoneCrMark)
    return HandOverValue(standin, "pirate@trevan.example\r[ZRN1.1]\rLogin=x", "0123456789abcdef0123456789abcdef");
  return HandOverValue(standin, "pirate@trevan.example\r\n[ZRN1.1]\r\nLogin=x", "0123456789abcdef\nPasswordLen=99");
}

// Test names and failure messages show the case by its name.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

std::vector<FaultCase> Cases() {
  const std::string announced = "12345", sent = "1234567890";
  return {
      {"ConnectionRefused", Step::CheckFlags, Server::Refusing, "", Disk::Normal, 0, 501, SERR_SendRequest,
       "SendRequest", kOldInstaller, false},
      {"ServerNeverAnswers", Step::CheckFlags, Server::Responder, "@stall\n", Disk::Normal, 0, 501, SERR_SendRequest,
       "SendRequest", kOldInstaller, false},
      // A service reply cut before its announced length is what came, as the service's
      // miscounting servers need; only the installer's reception insists on its length.
      {"ResetInTheMiddleOfAReplyReadsWhatCame", Step::CheckFlags, Server::Responder,
       "HTTP/1.1 200 OK\nContent-Length: 200\n\nOK\nDRMSERVER: 127.0.0.1:1\n@reset\n", Disk::Normal, 1, 200, 0,
       nullptr, kOldInstaller, false},
      // Only the announced bytes are the reply: the line after them is never seen.
      {"ReplyLargerThanAnnounced", Step::CheckFlags, Server::Responder,
       RawReply(4, "OK\r\nDRMSERVER: 127.0.0.1:1\r\n"), Disk::Normal, 1, 200, 0, nullptr, kOldInstaller, false},
      {"DigestHeaderOf15Bytes", Step::Update, Server::Responder, RawReply(15, FileBody("x", "").substr(0, 15)),
       Disk::Normal, 0, 501, SERR_Read16Bytes, "Read16Bytes", kOldInstaller, false},
      // The reception takes the announced size and no byte more; the digest decides.
      {"FileLargerThanAnnouncedDigestOfAnnounced", Step::Update, Server::Responder,
       RawReply(16 + 5, FileBody(announced, sent)), Disk::Normal, 1, 200, 0, nullptr, announced, false},
      {"FileLargerThanAnnouncedDigestOfAll", Step::Update, Server::Responder, RawReply(16 + 5, FileBody(sent, sent)),
       Disk::Normal, 0, 501, SERR_BadMD5, "BadMD5", kOldInstaller, false},
      // A transfer that breaks off names its step, and leaves no partial file: nothing
      // resumes from one.
      {"FileResetInTheMiddle", Step::Update, Server::Responder,
       RawReply(16 + 1000, FileBody("x", "only a few bytes"), "@reset\n"), Disk::Normal, 0, 501,
       SERR_InternetReadFile, "InternetReadFile", kOldInstaller, false},
      // Like the read-only attribute the design clears, missing write bits do not stop the
      // verified file from taking the final name.
      {"FinalFileReadOnly", Step::Update, Server::Standin, "", Disk::FinalReadOnly, 1, 200, 0, nullptr, kNewInstaller,
       false},
      {"FinalFileImmutable", Step::Update, Server::Standin, "", Disk::FinalImmutable, 0, 404, SERR_RenameFile,
       "RenameFile", kOldInstaller, false},
      {"DestinationFolderNotWritable", Step::Update, Server::Standin, "", Disk::DestinationLocked, 0, 501,
       SERR_CreateFile, "CreateFile", kOldInstaller, false},
      // The service hands an account over while services.ini cannot be replaced: the login
      // still succeeds, the file keeps its old content, whole, and the account is not
      // acknowledged, so the service offers it again.
      {"SettingsFolderReadOnlyDuringHandOver", Step::Login, Server::Standin, "", Disk::SettingsLocked, -1, kAny, kAny,
       nullptr, kOldInstaller, false, 0},
      // A handed-over login that deciphers to text with line breaks cannot be stored whole:
      // it is neither stored nor acknowledged, and services.ini stays as it was.
      {"HandedOverLoginWithLineBreaks", Step::Login, Server::Responder,
       "@connection 0\nHTTP/1.1 200 OK\n@body\nOK\nUSERID: 4242\nADDACCOUNT: " + std::string(kHandOverMark) +
           "\n@connection *\nHTTP/1.1 200 OK\n@body\nOK\n",
       Disk::Normal, -1, kAny, kAny, nullptr, kOldInstaller, false, 0},
      {"HandedOverLoginWithALoneCR", Step::Login, Server::Responder,
       "@connection 0\nHTTP/1.1 200 OK\n@body\nOK\nUSERID: 4242\nADDACCOUNT: " + std::string(kHandOverLoneCrMark) +
           "\n@connection *\nHTTP/1.1 200 OK\n@body\nOK\n",
       Disk::Normal, -1, kAny, kAny, nullptr, kOldInstaller, false, 0},
      {"LogsFolderMissingOnAFailure", Step::CheckFlags, Server::Refusing, "", Disk::LogsMissing, 0, 501,
       SERR_SendRequest, "SendRequest", kOldInstaller, false},
      {"LogsFolderMissingOnASuccess", Step::Update, Server::Standin, "", Disk::LogsMissing, 1, 200, 0, nullptr,
       kNewInstaller, false},
  };
}

class FaultInjection : public ServiceWorldTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  void SetUp() override {
    world_.WriteFile("files/" + std::string(kInstaller), kNewInstaller);
    settings_ = world_.DataHome() + "/Pellanor/settings";
    logs_ = world_.DataHome() + "/pellanor/logs";
    download_ = world_.ProgramDir() + "download/";
    fs::create_directories(settings_);
    if (GetParam().disk != Disk::LogsMissing) fs::create_directories(logs_);
    world_.WriteFile(download_ + kInstaller, kOldInstaller);
    world_.WriteFile(settings_ + "/services.ini", kStoredAccounts);
    chmod((settings_ + "/services.ini").c_str(), 0600);
    world_.WriteFile(settings_ + "/client.ini", "[Manager]\r\nDebug=2\r\n");  // every debug line is written

    ASSERT_TRUE(StartService({"--timeout-ms", std::to_string(kTimeoutMs)}));
    Layout().AppRoot = download_;  // where the wizard has the installer received
    TheErrorContext().SetContextLog((Layout().LogsFolder + "/ManagerErrors_T0.log").c_str());
    TheErrorContext().ClearContext();
  }

  void TearDown() override {
    TheErrorContext().SetContextLog("");
    TheErrorContext().ClearContext();
  }

  std::string ContextLog() const { return TempWorld::ReadFile(logs_ + "/ManagerErrors_T0.log"); }

  std::vector<std::string> StrayFiles() const { return TempWorld::HiddenFiles(settings_); }

  std::string settings_, logs_, download_;
};

TEST_P(FaultInjection, StepEndsCleanlyAndDamagesNothing) {
  const FaultCase& c = GetParam();
  std::unique_ptr<ResponderProcess> responder;
  if (c.server == Server::Responder) {
    std::string script = c.script;
    for (const std::string mark : {kHandOverMark, kHandOverLoneCrMark}) {
      size_t at = script.find(mark);
      if (at != std::string::npos) script.replace(at, mark.size(), HandOverFor(mark, *standin_));
    }
    responder = std::make_unique<ResponderProcess>(script);
    ASSERT_TRUE(responder->Ready()) << responder->Error();
  }
  const int faultPort = c.server == Server::Responder ? responder->Port()
                        : c.server == Server::Refusing ? ClosedLoopbackPort()
                                                       : standin_->Port();
  ASSERT_NE(faultPort, 0);

  ServerDirectory dir;
  ASSERT_TRUE(dir.Start().ok());  // the switch of the stand-in names the servers
  dir.encodeCredentials = 1;
  Account account = DemoAccount();

  const std::string finalPath = download_ + kInstaller;
  std::unique_ptr<Unwritable> locked;
  switch (c.disk) {
    case Disk::FinalReadOnly:
      ASSERT_EQ(chmod(finalPath.c_str(), 0444), 0);
      break;
    case Disk::FinalImmutable:
      locked = Unwritable::Immutable(finalPath);
      if (!locked->Ok()) GTEST_SKIP() << "the immutable flag needs root on a file system that has it";
      break;
    case Disk::DestinationLocked:
      locked = std::make_unique<Unwritable>(download_);
      if (!locked->Ok()) GTEST_SKIP() << "the download folder cannot be made unwritable here";
      break;
    default:
      break;
  }

  int result = 0;
  const ServiceClient* client = nullptr;
  switch (c.step) {
    case Step::CheckFlags: {
      world_.WriteFile(settings_ + "/client.ini", "[Manager]\r\nDebug=2\r\n[TestServer]\r\nSWIserver=127.0.0.1:" +
                                                      std::to_string(faultPort) + "\r\n");
      int flags = dir.SwiCheckFlags(&account).accountFlags;
      result = (flags & ACC_KNOWN) ? 1 : 0;
      client = &dir.switchClient;
      break;
    }
    case Step::Login: {
      ASSERT_TRUE(dir.SwiCheckFlags(&account).accountFlags & ACC_KNOWN);
      ASSERT_TRUE(standin_->ClearRequests());
      if (c.server == Server::Responder) account.drmPort = faultPort;  // the switch named this DRM server
      if (c.disk == Disk::SettingsLocked) {
        locked = std::make_unique<Unwritable>(settings_);
        if (!locked->Ok()) GTEST_SKIP() << "the settings folder cannot be made unwritable here";
      }
      const StepResult login = dir.DrmReqLogin(&account, 0);
      result = !login.ok() ? 0 : login.handedOver ? -1 : 1;
      int acks = 0;
      for (const auto& r : standin_->RequestFields()) acks += r.size() > 1 && r[1].find("DRM-C-ACKACCOUNT") != std::string::npos;
      if (responder)
        for (const std::string& head : responder->Requests()) acks += head.find("DRM-C-ACKACCOUNT") != std::string::npos;
      EXPECT_EQ(acks, c.acknowledgements);
      break;
    }
    case Step::Update:
      dir.updateClient.SetServer("127.0.0.1", faultPort);
      result = dir.GetUpdate(kInstaller).ok() ? 1 : 0;
      client = &dir.updateClient;
      break;
  }
  locked.reset();

  EXPECT_EQ(result, c.result);
  if (client && c.httpStatus != kAny) {
    EXPECT_EQ(client->httpStatus, c.httpStatus);
  }
  if (client && c.lastFailure != kAny) {
    EXPECT_EQ(client->lastFailure, c.lastFailure);
  }
  const std::string log = ContextLog();
  if (c.contextError) {
    EXPECT_NE(log.find("errname=\"" + std::string(c.contextError) + "\""), std::string::npos) << log;
    // Network failures of a request name the server they could not reach.
    if (c.step == Step::CheckFlags) {
      EXPECT_NE(log.find("server=\"127.0.0.1:" + std::to_string(faultPort) + "\""), std::string::npos) << log;
    }
  } else {
    EXPECT_EQ(log.find("CONTEXT("), std::string::npos) << log;
  }
  if (c.disk == Disk::LogsMissing) {
    // The debug level is on in every case: the step makes the logs folder, private.
    struct stat st;
    ASSERT_EQ(stat(logs_.c_str(), &st), 0) << "the debug level creates the logs folder";
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }

  EXPECT_EQ(TempWorld::ReadFile(finalPath), c.finalAfter);
  EXPECT_EQ(TempWorld::Exists(finalPath + ".partial"), c.partialAfter);
  EXPECT_EQ(TempWorld::ReadFile(settings_ + "/services.ini"), kStoredAccounts);
  EXPECT_TRUE(StrayFiles().empty()) << StrayFiles()[0];

  // Both servers lived through it and end cleanly.
  EXPECT_EQ(standin_->Stop(), 0);
  if (responder) {
    EXPECT_EQ(responder->Stop(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjection, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
