// File reception against the stand-in service (whole files, faults) and the scripted
// responder (broken replies), with what each outcome leaves on disk.
#include "download/receive_file.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/cat_entry.h"
#include "download/digest.h"
#include "download/receive_sink.h"
#include "http/request_flags.h"
#include "http/service_client.h"
#include "platform/crypto.h"
#include "platform/message_pump.h"
#include "platform/signed_file_limit.h"
#include "support/system_info.h"
#include "testkit/client_world.h"
#include "testkit/standin_process.h"

namespace fs = std::filesystem;

namespace {

// Stands in the final place before a reception, so a check can tell a file left alone from one
// that was replaced.
const char* const kOldContent = "the file as it was before\n";

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  // i * 7 alone repeats every 256 bytes; adding i / 251 shifts each repetition, so swapped or lost
  // blocks change the content. Byte 0 is 0, while byte 256 is 1792 + 1, which leaves 1.
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

// A responder line that sends the bytes exactly, without a line end.
std::string Escaped(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: with a signed char a byte from 0x80 up would be negative, and c >>
  // 4 would index before the digit table.
  for (unsigned char c : bytes) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + "\\";
}

// The raw form is what a reply carries ahead of the file bytes. The length is passed explicitly
// because a digest may contain a zero byte.
std::string RawDigest(const std::string& bytes) {
  Md5 md5;
  md5.Update(bytes.data(), bytes.size());
  unsigned char raw[kMd5Bytes];
  md5.Final(raw);
  return std::string(reinterpret_cast<char*>(raw), sizeof raw);
}

// Callers pass status 0, false or -1 for the parts of the fault they do not want. An early close
// is written as 16 + 40000, the digest header plus the file bytes to let through.
StandinFault FileFault(int status, bool wrongDigest, long long earlyClose) {
  StandinFault f;
  f.endpoint = "file";
  f.status = status;
  f.wrongDigest = wrongDigest;
  f.earlyClose = earlyClose;
  return f;
}

class ReceiveFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_["app.bin"] = Pattern(100000);  // several blocks, the last one short
    files_["big.bin"] = Pattern(700000);  // several blocks of the largest size
    files_["empty.bin"] = "";
    files_["localisation/manager.csv"] = "KEY;Trevan\r\n";
    for (const auto& f : files_) world_.WriteFile("files/" + f.first, f.second);
    standin_ = std::make_unique<StandinProcess>(
        std::vector<std::string>{"--write-settings", world_.ProgramDir(), "--files", world_.Root() + "/files"});
    ASSERT_TRUE(standin_->Ready()) << standin_->Error();
    // A short time-out bounds the cases in which the responder stalls, as each of them has to wait
    // it out.
    world_.SetService("TimeoutMs", "1000");
    fs::create_directories(world_.Root() + "/dest");
  }

  ClientWorld world_;
  std::map<std::string, std::string> files_;
  std::unique_ptr<StandinProcess> standin_;
};

TEST_F(ReceiveFileTest, OutcomesAndWhatTheyLeaveOnDisk) {
  enum Server { kStandin, kResponder, kClosedPort, kNoHost, kPlaceStep };
  enum Setup {
    kPlain, kNoEntry, kPartialIsFolder, kFinalIsFolder, kStaleReadOnlyPartial, kPartialIsLink, kUnreadablePartial,
    kRenameFails
  };
  enum Final { kOld, kNew };
  const std::string app = files_["app.bin"];
  const std::string header = RawDigest(app);
  const std::string head = "HTTP/1.1 200 OK\nContent-Length: " + std::to_string(16 + app.size()) + "\n\n";
  struct Case {
    const char* name;
    Server server;
    const char* file;
    Setup setup;
    bool faulty;
    StandinFault fault;
    std::string script;
    int status;
    int lastFailure;
    Final final;
    bool partialLeft;
  } cases[] = {
      {"received and placed", kStandin, "app.bin", kPlain, false, {}, "", 200, 0, kNew, false},
      {"an earlier read-only partial is overwritten", kStandin, "app.bin", kStaleReadOnlyPartial, false, {}, "", 200,
       0, kNew, false},
      {"a link in the partial place is not written through", kStandin, "app.bin", kPartialIsLink, false, {}, "", 200,
       0, kNew, false},
      {"an empty file", kStandin, "empty.bin", kPlain, false, {}, "", 200, 0, kNew, false},
      {"a folder in the final place is replaced", kStandin, "app.bin", kFinalIsFolder, false, {}, "", 200, 0, kNew,
       false},
      {"no entry", kStandin, "app.bin", kNoEntry, false, {}, "", -1, SERR_NULLdata, kOld, false},
      {"no connection", kNoHost, "app.bin", kPlain, false, {}, "", 501, SERR_InternetConnect, kOld, false},
      {"request cannot be sent", kClosedPort, "app.bin", kPlain, false, {}, "", 501, SERR_SendRequest, kOld, false},
      {"file unknown to the service", kStandin, "missing.bin", kPlain, false, {}, "", 404, SERR_StatusNot200, kOld,
       false},
      {"service answers another status", kStandin, "app.bin", kPlain, true, FileFault(503, false, -1), "", 503,
       SERR_StatusNot200, kOld, false},
      {"no content length", kResponder, "app.bin", kPlain, false, {}, "HTTP/1.1 200 OK\n\n" + Escaped(header), 501,
       SERR_QueryInfo, kOld, false},
      {"content length below the digest header", kResponder, "app.bin", kPlain, false, {},
       "HTTP/1.1 200 OK\n@body\n" + Escaped(header.substr(0, 10)), 501, SERR_Read16Bytes, kOld, false},
      {"digest header cut short", kResponder, "app.bin", kPlain, false, {},
       "HTTP/1.1 200 OK\nContent-Length: 100\n\n" + Escaped(header.substr(0, 8)), 501, SERR_Read16Bytes, kOld, false},
      {"partial file cannot be opened", kStandin, "app.bin", kPartialIsFolder, false, {}, "", 501, SERR_CreateFile,
       kOld, true},
      // Nothing resumes from a partial file: a reception that does not end with the file in
      // place leaves none behind.
      {"transfer breaks off", kStandin, "app.bin", kPlain, true, FileFault(0, false, 16 + 40000), "", 501,
       SERR_InternetReadFile, kOld, false},
      {"transfer stalls past the time-out", kResponder, "app.bin", kPlain, false, {},
       head + Escaped(header + app.substr(0, 100)) + "\n@stall", 501, SERR_InternetReadFile, kOld, false},
      {"transfer reset", kResponder, "app.bin", kPlain, false, {},
       head + Escaped(header + app.substr(0, 100)) + "\n@reset", 501, SERR_InternetReadFile, kOld, false},
      // An endless reply announcing more than the signature check takes writes nothing.
      {"announced length above the largest signed file", kResponder, "app.bin", kPlain, false, {},
       "HTTP/1.1 200 OK\nContent-Length: 9007199254740992\n\n" + Escaped(header + app.substr(0, 100)) + "\n@stall",
       501, SERR_QueryInfo, kOld, false},
      {"announced length one byte above the largest signed file", kResponder, "app.bin", kPlain, false, {},
       "HTTP/1.1 200 OK\nContent-Length: " + std::to_string(16 + kMaxSignedFileBytes + 1) + "\n\n" +
           Escaped(header + app.substr(0, 100)) + "\n@stall",
       501, SERR_QueryInfo, kOld, false},
      // The largest file itself is taken: the transfer starts and then stalls.
      {"announced length of the largest signed file", kResponder, "app.bin", kPlain, false, {},
       "HTTP/1.1 200 OK\nContent-Length: " + std::to_string(16 + kMaxSignedFileBytes) + "\n\n" +
           Escaped(header + app.substr(0, 100)) + "\n@stall",
       501, SERR_InternetReadFile, kOld, false},
      {"digest mismatch", kStandin, "app.bin", kPlain, true, FileFault(0, true, -1), "", 501, SERR_BadMD5, kOld,
       false},
      {"partial file unreadable for its digest", kPlaceStep, "app.bin", kUnreadablePartial, false, {}, "", 501,
       SERR_GetMD5, kOld, false},
      {"final rename fails", kPlaceStep, "app.bin", kRenameFails, false, {}, "", 404, SERR_RenameFile, kOld, true},
  };
  const int closedPort = ClosedLoopbackPort();
  for (const Case& c : cases) {
    const std::string final = world_.Root() + "/dest/" + c.file;
    const std::string partial = final + ".partial";
    fs::remove_all(final);
    fs::remove_all(partial);
    if (c.setup == kFinalIsFolder) {
      world_.WriteFile(final + "/inside/deep.txt", "x");
    } else {
      world_.WriteFile(final, kOldContent);
    }
    if (c.setup == kPartialIsFolder) fs::create_directories(partial);
    const std::string linkTarget = world_.Root() + "/elsewhere.txt";
    if (c.setup == kPartialIsLink) {
      world_.WriteFile(linkTarget, "not to be touched");
      fs::create_symlink(linkTarget, partial);
    }
    if (c.setup == kStaleReadOnlyPartial) {
      world_.WriteFile(partial, std::string(200000, 'j'));
      chmod(partial.c_str(), 0444);
    }
    ASSERT_TRUE(standin_->ClearFaults());
    if (c.faulty) {
      ASSERT_TRUE(standin_->SetFault(c.fault));
    }

    std::unique_ptr<ResponderProcess> responder;
    int port = standin_->Port();
    if (c.server == kResponder) {
      responder = std::make_unique<ResponderProcess>(c.script);
      ASSERT_TRUE(responder->Ready()) << responder->Error();
      port = responder->Port();
    }
    if (c.server == kClosedPort) port = closedPort;
    ServiceClient client;
    client.Configure(c.server == kNoHost ? "" : "127.0.0.1", port, nullptr, nullptr, nullptr, nullptr);
    CatEntry entry;
    entry.SetFileName(c.file);
    entry.SetDestination(final.c_str());

    int status = 0;
    if (c.server == kPlaceStep) {
      if (c.setup == kRenameFails) world_.WriteFile(partial, app);
      std::string target = c.setup == kRenameFails ? world_.Root() + "/no/such/folder/app.bin" : final;
      status = PlaceReceivedFile(client, partial, target, DigestHeaderText(header.data()));
    } else {
      status = ReceiveFile(client, c.setup == kNoEntry ? nullptr : &entry, REQ_BLVL);
    }
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(client.lastFailure, c.lastFailure) << c.name;
    const std::string expected = c.final == kNew ? files_[c.file] : std::string(kOldContent);
    EXPECT_TRUE(fs::is_regular_file(final)) << c.name;
    EXPECT_TRUE(TempWorld::ReadFile(final) == expected) << c.name;
    EXPECT_EQ(TempWorld::Exists(partial), c.partialLeft) << c.name;
    EXPECT_EQ(client.connectHandle, nullptr) << c.name;
    if (c.status == 200) {
      EXPECT_STREQ(client.statusText, "OK") << c.name;
    }
    if (c.setup == kPartialIsLink) {
      EXPECT_EQ(TempWorld::ReadFile(linkTarget), "not to be touched");
    }
  }
}

TEST_F(ReceiveFileTest, DefaultDestinationAndParameterText) {
  world_.SetDebugLevel(1);
  // The root ends with a slash, and the expected destination below is this root followed directly
  // by the name of the entry.
  Layout().AppRoot = world_.Root() + "/app/";
  ServiceClient client;
  client.Configure("127.0.0.1", standin_->Port(), nullptr, nullptr, nullptr, nullptr);
  client.SetBetaLevel(3);
  client.SetAutoValue(7);
  CatEntry entry;
  entry.SetFileName("localisation/manager.csv");
  // Empties the record, so that the count of one below covers this reception alone.
  ASSERT_TRUE(standin_->ClearRequests());
  // Of the flags only the beta level and the auto value act.
  EXPECT_EQ(ReceiveFile(client, &entry, 0x86C0 | REQ_AUTO), 200);
  // The entry had no destination, so ReceiveFile worked one out from the name and stored it in the
  // entry, where the caller can read it afterwards.
  EXPECT_EQ(std::string(entry.destination), world_.Root() + "/app/localisation/manager.csv");
  EXPECT_EQ(TempWorld::ReadFile(entry.destination), files_["localisation/manager.csv"]);

  OsVersionInfo os = OsVersion();
  auto requests = standin_->RequestFields();
  ASSERT_EQ(requests.size(), 1u);
  // rfind with position 0 looks only at the start of the string, so this is a prefix test.
  EXPECT_EQ(requests[0][1].rfind("/UPD-C-REQFILE/3.2/", 0), 0u) << requests[0][1];
  // The slash of the name travels as a backslash. The record shows it as the four characters \x5c,
  // hence the doubled backslash in this literal.
  EXPECT_EQ(requests[0][2], "///MD5:1/OS:WIN." + std::to_string(os.major) + "." + std::to_string(os.minor) +
                                "/FILE:localisation\\x5cmanager.csv/BLVL:3/AUTO:7");
  const std::string log = world_.DebugLog();
  EXPECT_NE(log.find("ReceiveFile: Enter ReceiveFile"), std::string::npos) << log;
  EXPECT_NE(log.find("REQUEST:\r\nhttp://127.0.0.1:" + std::to_string(standin_->Port()) + "/UPD-C-REQFILE/3.2/"),
            std::string::npos)
      << log;
}

// Without a destination the name decides the place; one that would make the application
// root itself, or a place outside it, the final path is refused and nothing is touched.
TEST_F(ReceiveFileTest, NamesWithoutADefaultPlaceAreRefused) {
  Layout().AppRoot = world_.Root() + "/app/";
  world_.WriteFile(world_.Root() + "/app/keep.txt", "kept");
  // "" and "." name the root itself, "folder/" has no file part, and "/app.bin" starts from the
  // file system root. The last name goes into a, back to the root and then one level above it, so
  // checking just the first part would miss it.
  for (const char* name : {"", "../app.bin", "/app.bin", "folder/", ".", "a/../../app.bin"}) {
    ServiceClient client;
    client.Configure("127.0.0.1", standin_->Port(), nullptr, nullptr, nullptr, nullptr);
    CatEntry entry;
    entry.SetFileName(name);
    EXPECT_EQ(ReceiveFile(client, &entry, 0), 501) << name;
    EXPECT_EQ(client.lastFailure, SERR_CreateFile) << name;
    // The refused path must not stay in the entry, where a later call would take it for a
    // destination chosen by the caller.
    EXPECT_FALSE(entry.HasDestination()) << name;
    EXPECT_EQ(TempWorld::ReadFile(world_.Root() + "/app/keep.txt"), "kept") << name;
  }
  EXPECT_TRUE(standin_->Requests().empty());
}

// Keeps what it is given, and can refuse the file or break the transfer off.
class RecordingSink : public ReceiveSink {
 public:
  bool Begin(long long fileSize) override {
    announced = fileSize;
    bytes.clear();
    return !refuse;
  }
  bool Take(const void* data, size_t size) override {
    ++blocks;
    bytes.append(static_cast<const char*>(data), size);
    return breakAfter < 0 || static_cast<long long>(bytes.size()) < breakAfter;
  }
  bool HoldsFile() const override { return holds; }
  bool holds = false;
  bool refuse = false;
  long long breakAfter = -1;
  long long announced = -1;
  std::string bytes;
  int blocks = 0;
};

TEST_F(ReceiveFileTest, SinkGetsExactlyTheBytesWritten) {
  struct Case {
    const char* name;
    const char* file;
    bool refuse;
    long long breakAfter;
    int status;
    bool finalIsNew;
    bool partialLeft;
    bool holds = false;
    bool wrongDigest = false;
  } cases[] = {
      {"whole file", "big.bin", false, -1, 200, true, false},
      {"empty file", "empty.bin", false, -1, 200, true, false},
      {"refused before anything is written", "big.bin", true, -1, 501, false, false},
      // A broken transfer leaves no partial file: nothing resumes from one.
      {"broken off by the sink", "big.bin", false, 200000, 501, false, false},
      // A sink holding the file itself is its only copy: nothing is written or placed.
      {"held by the sink", "big.bin", false, -1, 200, false, false, true},
      {"held by the sink, broken off", "big.bin", false, 200000, 501, false, false, true},
      {"held by the sink, digest differs", "big.bin", false, -1, 501, false, false, true, true},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.wrongDigest ? standin_->SetFault(FileFault(0, true, -1)) : standin_->ClearFaults());
    const std::string final = world_.Root() + "/dest/" + c.file;
    const std::string partial = final + ".partial";
    fs::remove_all(partial);
    world_.WriteFile(final, kOldContent);
    ServiceClient client;
    client.Configure("127.0.0.1", standin_->Port(), nullptr, nullptr, nullptr, nullptr);
    CatEntry entry;
    entry.SetFileName(c.file);
    entry.SetDestination(final.c_str());
    RecordingSink sink;
    sink.refuse = c.refuse;
    sink.breakAfter = c.breakAfter;
    sink.holds = c.holds;
    EXPECT_EQ(ReceiveFile(client, &entry, REQ_BLVL, &sink), c.status) << c.name;
    if (c.wrongDigest) {
      EXPECT_EQ(client.lastFailure, SERR_BadMD5) << c.name;
    }
    EXPECT_EQ(sink.announced, static_cast<long long>(files_[c.file].size())) << c.name;
    EXPECT_TRUE(TempWorld::ReadFile(final) == (c.finalIsNew ? files_[c.file] : std::string(kOldContent))) << c.name;
    EXPECT_EQ(TempWorld::Exists(partial), c.partialLeft) << c.name;
    if (c.status == 200) {
      EXPECT_TRUE(sink.bytes == files_[c.file]) << c.name;
      // One block at most per transport chunk: never more blocks than 4 KiB pieces.
      EXPECT_LE(sink.blocks, static_cast<int>(files_[c.file].size() / 4096 + 1)) << c.name;
    }
    if (c.breakAfter >= 0) {
      // What the sink took is the start of the file, up to the block that broke it off.
      EXPECT_GE(static_cast<long long>(sink.bytes.size()), c.breakAfter) << c.name;
      EXPECT_TRUE(files_[c.file].compare(0, sink.bytes.size(), sink.bytes) == 0) << c.name;
    }
  }
}

// A write that fails in the middle of a block (a full disk, the file size limit) ends the
// reception as a broken transfer: the final file keeps its old content, the partial file
// is removed (giving the room back) and the sink got exactly what had been written.
TEST_F(ReceiveFileTest, WriteFaultInTheMiddleOfABlock) {
  constexpr long long kRoom = 200000;  // inside the second block of big.bin
  constexpr long long kDiskBytes = (kRoom / 1024 + 40) * 1024;
  enum Fault { kFileSizeLimit, kFullDisk };
  for (Fault fault : {kFileSizeLimit, kFullDisk}) {
    const char* name = fault == kFileSizeLimit ? "file size limit" : "full disk";
    std::string folder = world_.Root() + "/dest";
    std::string mounted;
    if (fault == kFullDisk) {
      // A small memory file system needs the right to mount; without it the size limit
      // above stands for the same fault.
      mounted = world_.Root() + "/small";
      fs::create_directories(mounted);
      const std::string options = "size=" + std::to_string(kDiskBytes / 1024) + "k";
      if (geteuid() != 0 || mount("tmpfs", mounted.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        std::printf("full disk case skipped: no small file system can be mounted here\n");
        continue;
      }
      folder = mounted;
    }
    const std::string final = folder + "/big.bin";
    const std::string partial = final + ".partial";
    world_.WriteFile(final, kOldContent);

    int results[2];
    ASSERT_EQ(pipe(results), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(results[0]);
      if (fault == kFileSizeLimit) {
        signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the process
        rlimit limit = {static_cast<rlim_t>(kRoom), static_cast<rlim_t>(kRoom)};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      ServiceClient client;
      client.Configure("127.0.0.1", standin_->Port(), nullptr, nullptr, nullptr, nullptr);
      CatEntry entry;
      entry.SetFileName("big.bin");
      entry.SetDestination(final.c_str());
      RecordingSink sink;
      const int status = ReceiveFile(client, &entry, REQ_BLVL, &sink);
      // The size limit lets exactly kRoom bytes reach the file; a full disk at most its size.
      const std::string& whole = files_["big.bin"];
      const bool allTaken = whole.compare(0, sink.bytes.size(), sink.bytes) == 0 && sink.bytes.size() < whole.size() &&
                           (fault == kFileSizeLimit ? static_cast<long long>(sink.bytes.size()) == kRoom
                                                    : static_cast<long long>(sink.bytes.size()) <= kDiskBytes);
      // The log's cause names the step, the file, the bytes that reached it and the system's reason.
      const std::string cause = "writing " + partial + " failed after " + std::to_string(sink.bytes.size()) + " of " +
                                std::to_string(whole.size()) + " bytes: " +
                                std::strerror(fault == kFileSizeLimit ? EFBIG : ENOSPC);
      int outcome[3] = {status, client.lastFailure, allTaken && client.failureDetail == cause ? 1 : 0};
      ssize_t written = write(results[1], outcome, sizeof outcome);
      _exit(written == static_cast<ssize_t>(sizeof outcome) ? 0 : 1);
    }
    close(results[1]);
    int outcome[3] = {0, -1, 0};
    ssize_t got = read(results[0], outcome, sizeof outcome);
    close(results[0]);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof outcome)) << name;
    EXPECT_EQ(outcome[0], 501) << name;
    EXPECT_EQ(outcome[1], SERR_WriteFile) << name;  // the failed step is named
    EXPECT_EQ(outcome[2], 1) << name << ": the sink got other bytes than reached the partial file, or the cause is wrong";
    EXPECT_EQ(TempWorld::ReadFile(final), kOldContent) << name;
    EXPECT_FALSE(TempWorld::Exists(partial)) << name;
    if (!mounted.empty()) umount(mounted.c_str());
  }
}

// The wizard closed during the download: the reception ends at once, and its cause says
// it was cancelled (no failed step: nothing failed). The server sends the start of the
// file and then waits, so the cancel meets a reception that is still waiting.
TEST_F(ReceiveFileTest, ACancelIsLoggedAsSuch) {
  class CancellingSink : public RecordingSink {
   public:
    bool Take(const void* data, size_t size) override {
      RecordingSink::Take(data, size);
      CancelWaits();
      return true;
    }
  };
  const std::string app = files_["app.bin"];
  ResponderProcess responder("HTTP/1.1 200 OK\nContent-Length: " + std::to_string(16 + app.size()) + "\n\n" +
                             Escaped(RawDigest(app) + app.substr(0, 100)) + "\n@stall");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  const std::string final = world_.Root() + "/dest/app.bin";
  ServiceClient client;
  client.Configure("127.0.0.1", responder.Port(), nullptr, nullptr, nullptr, nullptr);
  CatEntry entry;
  entry.SetFileName("app.bin");
  entry.SetDestination(final.c_str());
  CancellingSink sink;
  const int status = ReceiveFile(client, &entry, REQ_BLVL, &sink);
  AllowWaits();
  EXPECT_EQ(status, 501);
  EXPECT_EQ(client.lastFailure, SERR_OK);
  EXPECT_EQ(client.failureDetail, "cancelled after 100 of " + std::to_string(app.size()) + " bytes");
  EXPECT_FALSE(TempWorld::Exists(final));
}

// A server on loopback that answers every request with a 200, the announced length, a
// digest header and then zero bytes for as long as the client keeps reading.
class EndlessServer {
 public:
  explicit EndlessServer(long long announced) : announced_(announced) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the system picks a free one and getsockname reads it back. If a step
    // fails, port_ keeps its 0 and no thread starts, which is why the test checks Port first.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    // Started after listen has succeeded, so a client can connect as soon as the constructor
    // returns, even if the thread has not yet reached accept.
    thread_ = std::thread([this] { Serve(); });
  }
  ~EndlessServer() {
    // The shutdown wakes a thread still waiting in accept, without which the join would hang if no
    // client ever came. The descriptor is closed after the join, so its number cannot be reused
    // while the thread still works with it.
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }
  int Port() const { return port_; }

 private:
  void Serve() {
    // One connection is served and then the thread ends, so each reception needs its own server.
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) return;
    char request[4096];
    // One successful read is enough, since the reply does not depend on the request.
    if (recv(connection, request, sizeof request, 0) > 0) {
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(announced_) + "\r\n\r\n" +
                               std::string(16, '\x5a');
      static const char zeros[65536] = {};
      // MSG_NOSIGNAL turns the client's closing into a failed send. Without it SIGPIPE would end
      // the test process, in which this thread runs.
      bool open = send(connection, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      // Ends when the client closes: the reception gave up or refused.
      while (open) open = send(connection, zeros, sizeof zeros, MSG_NOSIGNAL) > 0;
    }
    close(connection);
  }

  long long announced_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// An endless reply received onto a small disk: announcing more than the largest signed file
// it is refused before a partial file exists; announcing less it fills the disk, fails, and
// gives the room back. Either way the disk holds what it held before and nothing else.
TEST(ReceiveFileOnASmallDisk, AnEndlessReplyLeavesNothingBehind) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small memory file system needs root";
  constexpr long long kDiskBytes = 4 << 20;
  struct Case {
    const char* name;
    long long announced;
    int lastFailure;
  } cases[] = {
      {"announces 2^53 bytes", 16 + (1LL << 53), SERR_QueryInfo},
      {"announces 64 MiB, more than the disk holds", 16 + (64LL << 20), SERR_WriteFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClientWorld world;
    world.SetService("TimeoutMs", "2000");
    const std::string disk = world.Root() + "/small";
    fs::create_directories(disk);
    const std::string options = "size=" + std::to_string(kDiskBytes);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, options.c_str()) != 0)
      GTEST_SKIP() << "no small memory file system can be mounted here";
    struct Unmount {
      std::string path;
      ~Unmount() { umount(path.c_str()); }
    } unmount{disk};
    world.WriteFile(disk + "/app.bin", kOldContent);
    struct statvfs before;
    statvfs(disk.c_str(), &before);

    EndlessServer server(c.announced);
    ASSERT_GT(server.Port(), 0);
    ServiceClient client;
    client.Configure("127.0.0.1", server.Port(), nullptr, nullptr, nullptr, nullptr);
    CatEntry entry;
    entry.SetFileName("app.bin");
    entry.SetDestination((disk + "/app.bin").c_str());
    EXPECT_EQ(ReceiveFile(client, &entry, REQ_BLVL), 501);
    EXPECT_EQ(client.lastFailure, c.lastFailure);

    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(disk)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"app.bin"});
    EXPECT_EQ(TempWorld::ReadFile(disk + "/app.bin"), kOldContent);
    struct statvfs after;
    statvfs(disk.c_str(), &after);
    EXPECT_EQ(after.f_bfree, before.f_bfree) << "the disk got its room back";
  }
}

TEST(ReceiveFileParameters, Table) {
  OsVersionInfo os = OsVersion();
  const std::string prefix = "///MD5:1/OS:WIN." + std::to_string(os.major) + "." + std::to_string(os.minor) + "/FILE:";
  ServiceClient client;
  // The level and the auto value are set for all rows, but each appears only where the flags ask
  // for it: flags of 0 add neither, and 0x86C0 adds the level alone. REQ_ENCODE leaves this text
  // unchanged, and an auto value of -1 is written out as it is.
  client.SetBetaLevel(2);
  client.SetAutoValue(-1);
  struct Case {
    const char* file;
    int flags;
    std::string text;
  } cases[] = {
      {"_launcher_PellanorAutoInstall.exe", 0x86C0, prefix + "_launcher_PellanorAutoInstall.exe/BLVL:2"},
      {"localisation/manager.csv", 0, prefix + "localisation\\manager.csv"},
      {"a/b/c", REQ_AUTO, prefix + "a\\b\\c/AUTO:-1"},
      {"x", REQ_BLVL | REQ_AUTO | REQ_ENCODE, prefix + "x/BLVL:2/AUTO:-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileRequestParameters(client, c.file, c.flags), c.text) << c.file;
}

TEST(CatEntry, FileNamePartIsCleaned) {
  CatEntry entry;
  // ':' and '?' cannot stand in a Windows file name and become '_', while the slash between folder
  // and file stays.
  entry.SetFileName("folder/a:b?.txt");
  EXPECT_STREQ(entry.fileName, "folder/a_b_.txt");
  EXPECT_FALSE(entry.HasDestination());
  entry.SetDestination("/x/y");
  EXPECT_TRUE(entry.HasDestination());
}

}  // namespace
