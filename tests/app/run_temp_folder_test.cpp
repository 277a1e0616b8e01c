// The run's temporary folder and the clean-up that spares folders of runs still going.
#include "app/run_temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testkit/temp_world.h"

namespace {

std::string DataFolder(const TempWorld& w) { return w.DataHome() + "/"; }

TEST(RunTempFolderTest, CreatesTheSecondsFolderUnderPlntmp) {
  TempWorld w;
  RunTempFolder run;
  ASSERT_TRUE(run.Create(DataFolder(w), 1700000000));
  EXPECT_EQ(DataFolder(w) + "_plntmp/", run.Root());
  EXPECT_EQ(DataFolder(w) + "_plntmp/1700000000/", run.Path());
  EXPECT_TRUE(TempWorld::Exists(run.Path() + ".lock"));
  EXPECT_TRUE(run.Locked());
}

TEST(RunTempFolderTest, CreatesAMissingDataFolder) {
  TempWorld w;
  RunTempFolder run;
  ASSERT_TRUE(run.Create(w.Root() + "/fresh/share/", 5));
  EXPECT_TRUE(TempWorld::Exists(w.Root() + "/fresh/share/_plntmp/5/.lock"));
}

TEST(RunTempFolderTest, RunsInTheSameSecondGetFoldersOfTheirOwn) {
  TempWorld w;
  RunTempFolder first, second, third;
  ASSERT_TRUE(first.Create(DataFolder(w), 42));
  ASSERT_TRUE(second.Create(DataFolder(w), 42));
  EXPECT_EQ(first.Path(), DataFolder(w) + "_plntmp/42/");
  EXPECT_EQ(second.Path(), DataFolder(w) + "_plntmp/42-2/");
  EXPECT_TRUE(first.TryExclusive());
  EXPECT_TRUE(second.TryExclusive());
  // Not even a folder whose run has ended is taken again: a run uses only a folder it made.
  second.Release();
  ASSERT_TRUE(third.Create(DataFolder(w), 42));
  EXPECT_EQ(third.Path(), DataFolder(w) + "_plntmp/42-3/");
}

TEST(RunTempFolderTest, CleanUpRemovesEndedRunsAndSparesLiveOnes) {
  struct Case {
    const char* name;
    bool otherLive;      // another run still holds its folder
    bool sharedSecond;   // ... and it is this run's folder
    int kept;
    bool rootRemains;
  } cases[] = {
      {"only this run", false, false, 0, false},
      {"another live run", true, false, 1, true},
      {"another live run in the same second", true, true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld w;
    const std::string data = DataFolder(w);
    // Left by an earlier run that has ended: no lock held, an installer and a lock file.
    w.WriteFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe", "old");
    w.WriteFile(data + "_plntmp/100/.lock", "");
    // Older still, from before the lock existed.
    w.WriteFile(data + "_plntmp/90/file", "x");
    w.WriteFile(data + "_plntmp/stray.txt", "x");
    RunTempFolder other;
    if (c.otherLive) {
      ASSERT_TRUE(other.Create(data, c.sharedSecond ? 300 : 200));
    }
    RunTempFolder own;
    ASSERT_TRUE(own.Create(data, 300));
    w.WriteFile(own.Path() + "_launcher_PellanorAutoInstall.exe", "new");

    EXPECT_EQ(c.kept, RemoveUnusedRunFolders(own.Root(), &own));
    EXPECT_FALSE(TempWorld::Exists(data + "_plntmp/100"));
    EXPECT_FALSE(TempWorld::Exists(data + "_plntmp/90"));
    EXPECT_FALSE(TempWorld::Exists(data + "_plntmp/stray.txt"));
    EXPECT_EQ(c.rootRemains, TempWorld::Exists(data + "_plntmp"));
    if (c.otherLive) {
      EXPECT_TRUE(TempWorld::Exists(other.Path() + ".lock"));
    } else {
      EXPECT_FALSE(TempWorld::Exists(own.Path()));
    }
    EXPECT_FALSE(own.Locked());
  }
}

TEST(RunTempFolderTest, CleanUpOfAMissingRootDoesNothing) {
  TempWorld w;
  EXPECT_EQ(0, RemoveUnusedRunFolders(DataFolder(w) + "_plntmp/", nullptr));
}

}  // namespace
