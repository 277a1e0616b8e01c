// The Windows demo installer as the Windows wizard meets it, under Wine: the build-signed
// file, started from its held image in a folder of its own, reports the command line it
// received, broadcasts its progress messages in order to the marked windows, and ends early
// on the wizard's "PellanorReaderQuit".
#include <gtest/gtest.h>
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/named_messages.h"
#include "platform/sealed_program.h"

namespace {

// Every message the installer can send; registered here so ReadNamedMessage knows them.
const char* const kInstallerMessages[] = {
    "dim-installingpellanor", "dim-updatedownload",   "dim-pellanorinstalled", "dim-nodocuments",
    "dim-gettingdocuments",   "dim-documentdownload", "dim-reqdocretry",       "dim-reqdocnomoreretry",
    "dim-documentsfinished",  "dim-autoinstallfinished"};

struct Received {
  std::string name;
  long p1, p2;
};

// A broadcast reaches every marked window of the Wine session, and ctest runs each test as a
// process of its own, side by side: two of these tests at once would hear each other's
// installer, and one's "PellanorReaderQuit" would end the other's. They take turns.
class Turn {
 public:
  bool Take() {
    mutex_ = CreateMutexA(nullptr, FALSE, "Local\\pellanor-demo-installer-tests");
    if (!mutex_) return false;
    DWORD waited = WaitForSingleObject(mutex_, 40000);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return held_;
  }
  ~Turn() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The number after "key=" in the report, -1 when it has none.
long ReportNumber(const std::string& report, const std::string& key) {
  size_t at = report.find("\n" + key + "=");
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + at + key.size() + 2, nullptr, 10);
}

class WindowsDemoInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(turn_.Take()) << "another demo installer test never let go";
    for (const char* name : kInstallerMessages) ASSERT_NE(0u, RegisterNamedMessage(name));
    // A marked top-level window as the wizard's. It stays hidden: a broadcast reaches it all
    // the same, and taking down a shown window costs seconds under Wine without a window
    // manager.
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "PellanorDemoInstallerTest";
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, windowClass.lpszClassName, "wizard", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                              nullptr, windowClass.hInstance, nullptr);
    ASSERT_TRUE(window_) << "no window: is DISPLAY set?";
    MarkWindowForMessages(nullptr, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window_)));

    char temp[MAX_PATH + 1];
    ASSERT_NE(0u, GetTempPathA(sizeof temp, temp));
    run_ = std::string(temp) + "pellanor-demo-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryA(run_.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << run_;
  }

  void TearDown() override {
    if (child_.IsRunning()) child_.Terminate();
    program_ = SealedProgram();
    if (window_) DestroyWindow(window_);
    SetEnvironmentVariableA("PELLANOR_DEMO_SEQUENCE", nullptr);
    SetEnvironmentVariableA("PELLANOR_DEMO_PACE_MS", nullptr);
    if (run_.empty()) return;
    WIN32_FIND_DATAA found;
    HANDLE list = FindFirstFileA((run_ + "\\*").c_str(), &found);
    if (list != INVALID_HANDLE_VALUE) {
      do DeleteFileA((run_ + "\\" + found.cFileName).c_str());
      while (FindNextFileA(list, &found));
      FindClose(list);
    }
    RemoveDirectoryA(run_.c_str());
  }

  // Holds a copy of the build's signed installer, trailer and all, as the wizard holds its
  // download, and starts the held image in the run folder. (Whether the signature is good
  // is code_signature's question, tested on its own.)
  void Start(const std::vector<std::string>& argv) {
    int fd = _open(DEMO_INSTALLER, _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0) << DEMO_INSTALLER;
    program_ = SealedProgram();
    std::string error;
    bool copied = program_.CopyFrom(fd, 64u << 20, &error);
    _close(fd);
    ASSERT_TRUE(copied) << error;
    ASSERT_TRUE(program_.Seal(&error)) << error;
    DeleteFileA(Report().c_str());
    ASSERT_TRUE(child_.Start(program_, argv, run_, &error)) << error;
  }

  // Takes what has arrived off this thread's queue: the installer's messages to our window
  // into received_, the rest to the window procedures. A broadcast also reaches the hidden
  // top-level windows the system keeps for the thread (Wine's IME window), so it is counted
  // only as our window's copy.
  void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      NamedMessage message;
      if (!ReadNamedMessage(&msg, &message)) DispatchMessageA(&msg);
      else if (msg.hwnd == window_ && std::string(message.name).rfind("dim-", 0) == 0)
        received_.push_back({message.name, message.p1, message.p2});
    }
  }

  // Drains until done() or the deadline.
  template <typename Done>
  bool PumpUntil(Done done, int ms = 20000) {
    const ULONGLONG deadline = GetTickCount64() + ms;
    for (Drain(); !done() && GetTickCount64() < deadline; Drain())
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    return done();
  }

  std::vector<std::string> CollapsedNames() const {
    std::vector<std::string> names;
    for (const Received& r : received_)
      if (names.empty() || names.back() != r.name) names.push_back(r.name);
    return names;
  }

  std::string Report() const { return run_ + "\\demo-installer-report.txt"; }

  Turn turn_;
  HWND window_ = nullptr;
  std::string run_;
  SealedProgram program_;
  ChildProcess child_;
  std::vector<Received> received_;
};

// What the wizard passes on Windows: a path with spaces and a trailing backslash, a password
// with a space and quotes, each through the one command line and the child's C runtime.
const std::vector<std::string> kArguments = {
    "_launcher_PellanorAutoInstall.exe", "-bshopid", "2", "-mode", "pln", "-modeid", "demo@trevan.example",
    "-modepw", "Trevan \"2026\"!", "-path", "C:\\Program Files\\Pellanor Launcher\\", "-pver", "1.0",
    "-saveaccount"};
const std::vector<std::string> kWithoutPassword = {
    "setup.exe", "-bshopid", "7", "-mode", "pln", "-modeid", "code-1234", "-path", "C:\\P", "-pver", "1.0"};

TEST_F(WindowsDemoInstallerTest, PlaysEachSequenceInOrderAndReportsItsCommandLine) {
  const std::vector<std::string> head = {"dim-installingpellanor", "dim-updatedownload", "dim-pellanorinstalled"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  struct Case {
    const char* sequence;
    const std::vector<std::string>* argv;
    std::vector<std::string> reportLines;
    std::vector<std::string> names;  // in order, repeats of one name counted once
    int documents;                   // documents downloaded, each starting again from zero
  };
  const std::vector<std::string> withPassword = {
      "argc=14\n", "bshopid=2\n", "mode=pln\n", "modeid=demo@trevan.example\n", "modepw_length=14\n",
      "path=C:\\Program Files\\Pellanor Launcher\\\n", "pver=1.0\n", "saveaccount=yes\n", "ended=finished\n"};
  const Case cases[] = {
      {"full", &kArguments, withPassword,
       with({"dim-gettingdocuments", "dim-documentdownload", "dim-documentsfinished", "dim-autoinstallfinished"}), 3},
      {"nodocs", &kWithoutPassword,
       {"argc=11\n", "bshopid=7\n", "modeid=code-1234\n", "modepw_length=none\n", "path=C:\\P\n", "saveaccount=no\n",
        "ended=finished\n"},
       with({"dim-nodocuments"}), 0},
      {"retries", &kArguments, withPassword,
       with({"dim-gettingdocuments", "dim-reqdocretry", "dim-documentdownload", "dim-documentsfinished",
             "dim-autoinstallfinished"}),
       3},
      {"giveup", &kArguments, withPassword,
       with({"dim-gettingdocuments", "dim-reqdocretry", "dim-reqdocnomoreretry", "dim-documentsfinished"}), 0},
  };
  SetEnvironmentVariableA("PELLANOR_DEMO_PACE_MS", "0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    received_.clear();
    SetEnvironmentVariableA("PELLANOR_DEMO_SEQUENCE", c.sequence);
    ASSERT_NO_FATAL_FAILURE(Start(*c.argv));
    ASSERT_TRUE(child_.WaitForExit(20000));
    EXPECT_EQ(0, child_.WaitStatus() >> 8);
    const std::string report = ReadFile(Report());
    for (const std::string& line : c.reportLines) EXPECT_NE(report.find(line), std::string::npos) << line << report;
    EXPECT_EQ(report.find("2026"), std::string::npos) << "never the password itself";
    EXPECT_EQ(report.find("unknown="), std::string::npos) << report;
    // Everything it sent is here, and nothing more.
    const long sent = ReportNumber(report, "sent");
    ASSERT_GT(sent, 0) << report;
    EXPECT_TRUE(PumpUntil([&] { return received_.size() >= static_cast<size_t>(sent); }));
    EXPECT_EQ(received_.size(), static_cast<size_t>(sent));
    EXPECT_EQ(CollapsedNames(), c.names);

    // Progress rises to its total; each document starts again from zero.
    long lastUpdate = -1, updateTotal = 0;
    int documentStarts = 0;
    for (const Received& r : received_) {
      if (r.name == "dim-updatedownload") {
        EXPECT_GT(r.p1, lastUpdate);
        lastUpdate = r.p1;
        updateTotal = r.p2;
      }
      if (r.name == "dim-documentdownload" && r.p1 == 0) ++documentStarts;
      if (r.name == "dim-gettingdocuments") {
        EXPECT_EQ(r.p1, 3);
      }
    }
    EXPECT_GT(updateTotal, 0);
    EXPECT_EQ(lastUpdate, updateTotal);
    EXPECT_EQ(documentStarts, c.documents);
  }
}

TEST_F(WindowsDemoInstallerTest, AnUnknownSequenceIsReportedAndSendsNothing) {
  SetEnvironmentVariableA("PELLANOR_DEMO_PACE_MS", "0");
  SetEnvironmentVariableA("PELLANOR_DEMO_SEQUENCE", "sideways");
  ASSERT_NO_FATAL_FAILURE(Start(kArguments));
  ASSERT_TRUE(child_.WaitForExit(20000));
  EXPECT_EQ(2, child_.WaitStatus() >> 8);
  const std::string report = ReadFile(Report());
  EXPECT_NE(report.find("ended=unknown-sequence\n"), std::string::npos) << report;
  EXPECT_NE(report.find("sent=0\n"), std::string::npos) << report;
}

TEST_F(WindowsDemoInstallerTest, EndsOnPellanorReaderQuit) {
  SetEnvironmentVariableA("PELLANOR_DEMO_PACE_MS", "60000");  // it would wait a minute after each message
  ASSERT_NO_FATAL_FAILURE(Start(kArguments));
  // The first message shows that its hidden window is up, marked and listening.
  ASSERT_TRUE(PumpUntil([&] { return !received_.empty(); }));
  EXPECT_EQ(received_[0].name, "dim-installingpellanor");
  EXPECT_NE(ReadFile(Report()).find("ended=running\n"), std::string::npos);
  ASSERT_NE(0u, BroadcastNamedMessage(nullptr, "PellanorReaderQuit", 0, 0));
  ASSERT_TRUE(child_.WaitForExit(10000));
  EXPECT_EQ(0, child_.WaitStatus() >> 8);
  const std::string report = ReadFile(Report());
  EXPECT_NE(report.find("ended=quit\n"), std::string::npos) << report;
  EXPECT_NE(report.find("sent=1\n"), std::string::npos) << report;
  // Its posts are queued here before it ends: whatever it sent has arrived.
  Drain();
  EXPECT_EQ(received_.size(), 1u);
}

}  // namespace
