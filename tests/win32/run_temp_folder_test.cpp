// The run's temporary folder on Windows, through the shared sources over platform/sys.h:
// the clean-up at exit removes the run's own folder and those of ended runs (whose lock
// files Windows deletes only once closed), and spares a live run's.
#include "app/run_temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "temp_folder.h"

namespace {

std::string FreshDataFolder() {
  std::string folder = FreshTempFolder("run-folder-");
  // A user's application-data folder exists already on Windows.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "/";
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::string& path, const char* text) {
  CreateDirectoryA(path.substr(0, path.find_last_of('/')).c_str(), nullptr);
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WindowsRunTempFolder, CleanUpRemovesThisRunsFolderAndEndedOnesAndSparesLiveOnes) {
  struct Case {
    const char* what;
    bool otherLive;
    int kept;
    bool rootRemains;
  } cases[] = {
      {"only this run", false, 0, false},
      {"another live run", true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = FreshDataFolder();
    RunTempFolder own;
    ASSERT_TRUE(own.Create(data, 300)) << own.Refusal();
    EXPECT_TRUE(own.Usable());
    EXPECT_TRUE(Exists(own.Path() + kRunLockName));
    WriteFile(own.Path() + "_launcher_PellanorAutoInstall.exe", "new");
    // Left by a run that has ended: its lock file is there, but nobody holds it.
    WriteFile(own.Root() + "100/.lock", "");
    WriteFile(own.Root() + "100/_launcher_PellanorAutoInstall.exe", "old");
    RunTempFolder other;
    if (c.otherLive) {
      ASSERT_TRUE(other.Create(data, 200)) << other.Refusal();
    }
    const std::string root = own.Root(), path = own.Path();

    EXPECT_EQ(c.kept, RemoveUnusedRunFolders(root, &own));
    EXPECT_FALSE(Exists(path)) << "this run's folder is left behind";
    EXPECT_FALSE(Exists(root + "100")) << "an ended run's folder is left behind";
    EXPECT_FALSE(own.Locked());
    EXPECT_EQ(c.rootRemains, Exists(root));
    if (c.otherLive) {
      EXPECT_TRUE(Exists(other.Path() + kRunLockName));
      EXPECT_TRUE(other.Usable());
      other.Release();
      EXPECT_EQ(0, RemoveUnusedRunFolders(root, nullptr));
      EXPECT_FALSE(Exists(root));
    }
    RemoveTreeAtPath(data);
  }
}

}  // namespace
