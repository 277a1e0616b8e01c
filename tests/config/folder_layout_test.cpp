/*
 * Runs a probe program as a child process and compares the folder layout it prints with the
 * expected paths. RunProbe places the probe in a temporary program folder, starts it with a chosen
 * environment, and turns its name=value output into a map that the tests query. A separate process
 * is needed because the results depend on the executable's own location and on its environment.
 * One test checks the whole layout and what the run removes or leaves on disk; the other varies
 * the environment alone.
 */
#include "config/folder_layout.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/temp_world.h"

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::string>;

// Expected paths are compared as text, so links in the temporary path are resolved first. The
// slash at the end is relied on by callers that append names directly; a path that cannot be
// resolved gives an empty string.
std::string RealFolder(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) + "/" : std::string();
}

// Copies the probe into the program folder and runs it with exactly the given environment.
Values RunProbe(const std::string& programDir, const std::vector<std::string>& environment) {
  const std::string exe = programDir + "pellanor-launcher";
  // Overwriting is needed because the environment cases run the probe again and again in one
  // program folder.
  fs::copy_file(LAYOUT_PROBE, exe, fs::copy_options::overwrite_existing);
  chmod(exe.c_str(), 0700);
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv = {const_cast<char*>(exe.c_str()), nullptr};
  std::vector<char*> envp;
  // The array holds pointers into the caller's strings, which outlive the spawn call, and must end
  // with a null pointer.
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its write end before reading. While it stays open the pipe has no end
  // of file, and the read loop would hang after the child exits.
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  // Waiting comes after the output is drained, since a child that fills the pipe would block and
  // not exit.
  if (rc == 0) waitpid(pid, &status, 0);
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Values values;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end - pos);
    // The split is at the first equals sign, so a value may contain more of them: "a=b=c" gives
    // "a" the value "b=c". Lines without one are skipped, and a last line without a line end is
    // still taken.
    size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    pos = end == std::string::npos ? text.size() : end + 1;
  }
  return values;
}

TEST(FolderLayout, ResolvesTheProgramFolderAndTheSettingsFiles) {
  TempWorld world;
  const std::string program = RealFolder(world.ProgramDir());
  // These two empty folders must be gone after the run, while the equally empty settings folder
  // must remain.
  for (const char* empty : {"it", "fr"}) mkdir((program + empty).c_str(), 0700);
  world.WriteFile(program + "images/skin.png", "x");  // not empty: stays
  mkdir((program + "settings").c_str(), 0700);

  Values v = RunProbe(program, {"HOME=" + world.Home(), "XDG_DATA_HOME=" + world.DataHome()});
  const std::string data = world.DataHome() + "/";
  EXPECT_EQ(v["ModulePath"], program + "pellanor-launcher");
  EXPECT_EQ(v["ProgramDrive"], "");
  // Folder values end in a slash but LogsFolder does not, so code that joins a name to either has
  // to know which it holds.
  EXPECT_EQ(v["ProgramDir"], program);
  EXPECT_EQ(v["ProgramFolder"], program);
  EXPECT_EQ(v["cwd"], program);
  EXPECT_EQ(v["AppRoot"], program);
  EXPECT_EQ(v["ManagerFolder"], program);
  EXPECT_EQ(v["UserDataFolder"], data);
  EXPECT_EQ(v["LogsFolder"], data + "pellanor/logs");
  for (const char* name : {"reader.ini", "client.ini", "services.ini", "webservices.ini"}) {
    const std::string n = name;
    EXPECT_EQ(v[n + ".user"], data + "Pellanor/settings/" + n);
    EXPECT_EQ(v[n + ".base"], program + "settings/" + n);
    // noCreate, two copies, and only services.ini (stored accounts) private.
    EXPECT_EQ(v[n + ".flags"], n == "services.ini" ? "101" : "100");
  }
  EXPECT_EQ(v["released"], "");

  EXPECT_FALSE(TempWorld::Exists(program + "it"));
  EXPECT_FALSE(TempWorld::Exists(program + "fr"));
  EXPECT_TRUE(TempWorld::Exists(program + "images/skin.png"));
  EXPECT_TRUE(TempWorld::Exists(program + "settings"));  // not an obsolete folder
  // Nothing was created for the user: no settings or logs folder.
  EXPECT_FALSE(TempWorld::Exists(world.DataHome() + "/Pellanor"));
  // Settings go under "Pellanor" and logs under "pellanor", which are two folders on a
  // case-sensitive file system, so both are checked.
  EXPECT_FALSE(TempWorld::Exists(world.DataHome() + "/pellanor"));
}

TEST(FolderLayout, UserDataFolderFromTheEnvironment) {
  TempWorld world;
  const std::string program = RealFolder(world.ProgramDir());
  const std::string home = world.Home();
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string expected;
  };
  // An absolute XDG_DATA_HOME is taken first, then HOME with /.local/share, then the root. For
  // example "rel/data" is not absolute, so the result falls back to the HOME path. Each expected
  // value ends in exactly one slash, because the checks below append names to it.
  const Case cases[] = {
      {"XDG_DATA_HOME wins", {"HOME=" + home, "XDG_DATA_HOME=" + world.Root() + "/xdg"}, world.Root() + "/xdg/"},
      {"trailing slash kept single", {"HOME=" + home, "XDG_DATA_HOME=" + world.Root() + "/xdg/"}, world.Root() + "/xdg/"},
      {"relative XDG_DATA_HOME ignored", {"HOME=" + home, "XDG_DATA_HOME=rel/data"}, home + "/.local/share/"},
      {"empty XDG_DATA_HOME ignored", {"HOME=" + home, "XDG_DATA_HOME="}, home + "/.local/share/"},
      {"HOME only", {"HOME=" + home}, home + "/.local/share/"},
      {"neither: the root", {}, "/"},
      {"empty HOME: the root", {"HOME="}, "/"},
  };
  for (const Case& c : cases) {
    Values v = RunProbe(program, c.environment);
    EXPECT_EQ(v["UserDataFolder"], c.expected) << c.name;
    EXPECT_EQ(v["LogsFolder"], c.expected + "pellanor/logs") << c.name;
    EXPECT_EQ(v["client.ini.user"], c.expected + "Pellanor/settings/client.ini") << c.name;
  }
}

}  // namespace
