/*
 * Starts real child processes from signed and verified programs and checks what they received, how
 * they end and which starts are refused. Verified signs a program, checks it and hands over the
 * sealed image, which ChildProcess then runs in the test's folder. The probe reports back through
 * a file there, so old reports must be removed before each start. Tests that change signal
 * handling or PATH restore it before checking results, as both belong to the whole test process.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/code_signature.h"
#include "signing_kit.h"
#include "testkit/temp_world.h"

namespace {

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SigningKit::Get().Ok()) << "test PKI could not be made";
    run_ = world_.Root() + "/run folder";  // a space, as user folders may have
    std::filesystem::create_directories(run_);
    installer_ = world_.Root() + "/installer.exe";
  }

  // Signs a program into the installer path and verifies it: the sealed image to start.
  SealedProgram Verified(const std::string& program) {
    EXPECT_TRUE(SigningKit::Get().Sign(program, installer_));
    SignatureCheck check = VerifyCodeSignature(installer_, SigningKit::kPublisher,
                                               TrustAnchors{SigningKit::Get().CaPem(), ""});
    EXPECT_TRUE(check.ok()) << check.detail;
    // The check is local, so its program is moved out to the caller. If the check failed, the
    // EXPECT above records it and the test goes on with whatever program the check held.
    return std::move(check.program);
  }

  std::string Report() const { return SigningKit::Read(run_ + "/probe-report.txt"); }
  bool HasReport() const { return TempWorld::Exists(run_ + "/probe-report.txt"); }

  // Builds the part of the report that can be predicted, in the order the probe writes it: the
  // arguments, then the folder.
  static std::string Expected(const std::vector<std::string>& argv, const std::string& cwd) {
    std::string text;
    for (const std::string& a : argv) text += "arg=" + a + "\n";
    return text + "cwd=" + cwd + "\n";
  }

  TempWorld world_;
  std::string run_, installer_;
};

TEST_F(ChildProcessTest, RunsTheVerifiedBytesWithTheirArgumentsInTheFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"plain options", {"_launcher_PellanorAutoInstall.exe", "-bshopid", "2", "-mode", "pln",
                         "-saveaccount"}},
      {"values with spaces and quotes",
       {"installer", "-modeid", "jean dupont@example.com", "-modepw", "p\"w -saveaccount 'x'",
        "-path", "/opt/my \"launcher\"/pellanor-launcher"}},
      {"empty value kept as its own argument", {"installer", "-modepw", "", "-pver", "1.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A report left by the previous row would otherwise pass for this one if the child wrote none.
    std::filesystem::remove(run_ + "/probe-report.txt");
    SealedProgram program = Verified(CHILD_PROBE);
    // Whatever happens to the file after the check, the verified copy is what starts.
    SigningKit::Write(installer_, "#!/bin/sh\necho tampered > probe-report.txt\n");
    // Makes the replacement executable, so that starting by path would work and leave the
    // "tampered" report instead of the expected one.
    chmod(installer_.c_str(), 0755);

    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(program, c.argv, run_, &error)) << error;
    EXPECT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.WaitForExit(10000));
    // Once the child has been waited for, the process id is back to 0, while the wait status stays
    // readable.
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_TRUE(WIFEXITED(child.WaitStatus()) && WEXITSTATUS(child.WaitStatus()) == 0);
    std::string report = Report();
    // Cut before the signal line, whose value depends on how the test itself was started.
    EXPECT_EQ(report.substr(0, report.find("SigIgn:")), Expected(c.argv, run_));
  }
}

TEST_F(ChildProcessTest, ChildStartsWithDefaultSignalHandling) {
  // The launcher ignores SIGINT; its installer must not inherit that.
  struct sigaction ignore = {}, previous = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &previous);
  SealedProgram program = Verified(CHILD_PROBE);
  ChildProcess child;
  std::string error;
  bool started = child.Start(program, {"probe"}, run_, &error);
  // Restored before the ASSERT, so that a failed start cannot leave the test process ignoring
  // SIGINT.
  sigaction(SIGINT, &previous, nullptr);
  ASSERT_TRUE(started) << error;
  ASSERT_TRUE(child.WaitForExit(10000));
  // The standard signals (1 to 31) must all be at their default. Signals 32 and 33 are the C
  // library's own; it refuses to touch them, so they keep whatever started this test.
  std::string report = Report();
  size_t at = report.find("SigIgn:\t");
  ASSERT_NE(at, std::string::npos) << report;
  // "SigIgn:" and the tab are 8 characters, followed by 16 hex digits. Signal n is bit n-1, so an
  // inherited SIGINT, number 2, would show as 0x2, and the mask 0x7FFFFFFF covers signals 1 to 31.
  unsigned long long ignored = std::stoull(report.substr(at + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & 0x7FFFFFFFull, 0u) << report;
}

TEST_F(ChildProcessTest, StartsASignedScript) {
  std::string script = world_.Root() + "/script";
  SigningKit::Write(script, "#!/bin/sh\nprintf '%s|' \"$@\" > probe-report.txt\n");
  chmod(script.c_str(), 0755);
  SealedProgram program = Verified(script);
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(program, {"script", "a b", "c"}, run_, &error)) << error;
  ASSERT_TRUE(child.WaitForExit(10000));
  // For a script the kernel replaces the first argument with the path it hands to the interpreter,
  // so "script" is missing from "$@" and the two real arguments remain, the one with a space still
  // whole.
  EXPECT_EQ(Report(), "a b|c|");
}

TEST_F(ChildProcessTest, TerminateEndsAndReaps) {
  struct Case {
    const char* name;
    const char* option;
    int signal;  // what ended the child
  };
  const Case cases[] = {
      {"child that ends on SIGTERM", "--wait", SIGTERM},
      {"child that ignores SIGTERM is killed", "--ignore-term", SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(run_ + "/probe-report.txt");
    SealedProgram program = Verified(CHILD_PROBE);
    ChildProcess child;
    std::string error;
    ASSERT_TRUE(child.Start(program, {"probe", c.option}, run_, &error)) << error;
    // The report is written once the probe has set up its signal handling.
    ASSERT_TRUE(WaitUntil([&] { return HasReport(); }));
    // Kept because Pid() returns 0 after Terminate, and the last check needs the number.
    int pid = child.Pid();
    EXPECT_TRUE(child.IsRunning());
    // SIGTERM has to come first, or the "--wait" row would not report it as the signal that ended
    // the child. The other row shows that SIGKILL follows when the child stays.
    child.Terminate(100);
    EXPECT_EQ(child.Pid(), 0);
    EXPECT_FALSE(child.IsRunning());
    ASSERT_TRUE(WIFSIGNALED(child.WaitStatus()));
    EXPECT_EQ(WTERMSIG(child.WaitStatus()), c.signal);
    // waitpid gives -1 for a process that is no longer a child of this one; a child left unreaped
    // would return its id here.
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "already reaped";
    child.Terminate();  // nothing left to end
  }
}

TEST_F(ChildProcessTest, RefusedStarts) {
  // The rows for the missing folder and the missing program name use this good image, so the fault
  // in the folder or the arguments is what stops them.
  SealedProgram verified = Verified(CHILD_PROBE);
  SealedProgram unsealed;
  // The real program copied into memory but never sealed: it could still change after a check.
  SealedProgram copiedOnly;
  {
    std::string error;
    int fd = open(CHILD_PROBE, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The limit is 64 MiB; the copy has to succeed, so that the lack of a seal is what the row
    // tests.
    EXPECT_TRUE(copiedOnly.CopyFrom(fd, 64u << 20, &error)) << error;
    close(fd);
    ASSERT_TRUE(copiedOnly.IsValid());
    ASSERT_FALSE(copiedOnly.IsSealed());
  }
  struct Case {
    const char* name;
    const SealedProgram* program;
    std::vector<std::string> argv;
    std::string folder;
  };
  const Case cases[] = {
      {"folder missing", &verified, {"probe"}, world_.Root() + "/absent"},
      {"no image", &unsealed, {"probe"}, run_},
      {"image copied but never sealed", &copiedOnly, {"probe"}, run_},
      {"no program name", &verified, {}, run_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess child;
    std::string error;
    EXPECT_FALSE(child.Start(*c.program, c.argv, c.folder, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(child.Pid(), 0);
    // A refusal must come before the program runs, so no report may appear either.
    EXPECT_FALSE(HasReport());
  }
}

TEST_F(ChildProcessTest, OpenWithShellRunsXdgOpenInTheFolder) {
  // A stand-in xdg-open first on PATH records what it was given and answers as told.
  std::string bin = world_.Root() + "/bin";
  std::filesystem::create_directories(bin);
  const char* oldPath = getenv("PATH");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  std::string savedPath = oldPath ? oldPath : "";
  struct Case {
    const char* name;
    int exitCode;  // -1: no xdg-open at all
    bool expected;
  };
  const Case cases[] = {
      {"xdg-open succeeds", 0, true},
      {"xdg-open fails", 4, false},
      {"no xdg-open", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(run_ + "/opened");
    // Removed for each row, so that the last one really finds no xdg-open.
    std::filesystem::remove(bin + "/xdg-open");
    if (c.exitCode >= 0) {
      SigningKit::Write(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$*\" \"$(pwd)\" > opened\nexit " +
                                               std::to_string(c.exitCode) + "\n");
      chmod((bin + "/xdg-open").c_str(), 0755);
    }
    // PATH holds this one folder, which keeps a real xdg-open out of reach. The script still runs,
    // as it names /bin/sh in full and uses commands built into the shell.
    setenv("PATH", bin.c_str(), 1);
    std::string error;
    bool opened = OpenWithShell("/some where/installer.exe", "-openlastPLN", run_, &error);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(opened, c.expected) << error;
    if (c.exitCode >= 0) {
      // The script records its whole argument list, so this also shows that the option
      // "-openlastPLN" is not passed on to xdg-open. A run that exits with 4 has still been called
      // correctly.
      EXPECT_EQ(SigningKit::Read(run_ + "/opened"), "/some where/installer.exe|" + run_);
    }
  }
}

}  // namespace
