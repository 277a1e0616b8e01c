// The run's temporary folder and the clean-up that spares folders of runs still going.
#include "app/run_temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "testkit/file_modes.h"
#include "testkit/launcher_run.h"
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

// Killed runs never reach their clean-up: the next run's start removes their folders,
// installer and all, and spares the folders live runs hold and everything else in the root.
TEST(RunTempFolderTest, AStartRemovesTheFoldersOfKilledRunsAndSparesLiveOnes) {
  TempWorld w;
  const std::string data = DataFolder(w);
  w.WriteFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe", "killed run");
  w.WriteFile(data + "_plntmp/100/.lock", "");
  w.WriteFile(data + "_plntmp/101-2/_launcher_PellanorAutoInstall.exe.partial", "killed during the download");
  w.WriteFile(data + "_plntmp/90/deep/file", "from before the lock");
  w.WriteFile(data + "_plntmp/stray.txt", "kept");
  w.WriteFile(w.Root() + "/elsewhere/document.txt", "kept");
  symlink((w.Root() + "/elsewhere").c_str(), (data + "_plntmp/link").c_str());
  RunTempFolder live;
  ASSERT_TRUE(live.Create(data, 200));
  w.WriteFile(live.Path() + "_launcher_PellanorAutoInstall.exe", "live run");

  RunTempFolder own;
  ASSERT_TRUE(own.Create(data, 300));
  w.WriteFile(own.Path() + "x", "own");
  EXPECT_EQ(RemoveLeftRunFolders(own), 1);
  for (const char* gone : {"100", "101-2", "90"}) EXPECT_FALSE(TempWorld::Exists(data + "_plntmp/" + gone)) << gone;
  EXPECT_EQ(TempWorld::ReadFile(live.Path() + "_launcher_PellanorAutoInstall.exe"), "live run");
  EXPECT_EQ(TempWorld::ReadFile(own.Path() + "x"), "own");
  EXPECT_EQ(TempWorld::ReadFile(data + "_plntmp/stray.txt"), "kept");
  EXPECT_EQ(TempWorld::ReadFile(w.Root() + "/elsewhere/document.txt"), "kept");
  EXPECT_TRUE(own.Usable());
  EXPECT_TRUE(live.Usable());

  // A run whose folders are refused removes nothing.
  RunTempFolder refused;
  w.WriteFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe", "killed run");
  chmod((data + "_plntmp").c_str(), 0777);
  EXPECT_FALSE(refused.Create(data, 400));
  EXPECT_EQ(RemoveLeftRunFolders(refused), 0);
  EXPECT_TRUE(TempWorld::Exists(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe"));
}

TEST(RunTempFolderTest, CleanUpOfAMissingRootDoesNothing) {
  TempWorld w;
  EXPECT_EQ(0, RemoveUnusedRunFolders(DataFolder(w) + "_plntmp/", nullptr));
}

}  // namespace

// --- Folders that are not the launcher's own ---

// What an earlier run, another program or the user left where the launcher's folders go,
// and what must survive the run and its clean-up.
struct Planted {
  std::vector<std::string> files;  // relative to the test's root, with their content "kept"
};

TEST(RunTempFolderSafety, LinksAndSharedFoldersAreNeverUsedOrCleanedThrough) {
  struct Case {
    const char* name;
    std::function<Planted(const TempWorld&, const std::string& data)> plant;
    bool usable;
    const char* refusal;  // part of the reason given, when refused
  } cases[] = {
      {"_plntmp is a link to another folder",
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(w.Root() + "/elsewhere/document.txt", "kept");
         w.WriteFile(w.Root() + "/elsewhere/100/deep/notes.txt", "kept");
         symlink((w.Root() + "/elsewhere").c_str(), (data + "_plntmp").c_str());
         return Planted{{"elsewhere/document.txt", "elsewhere/100/deep/notes.txt"}};
       },
       false, "a link"},
      {"_plntmp is a link to a missing folder",
       [](const TempWorld& w, const std::string& data) {
         symlink((w.Root() + "/not-yet").c_str(), (data + "_plntmp").c_str());
         return Planted{};
       },
       false, "a link"},
      {"_plntmp writable by everyone",
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe.partial", "kept");
         w.WriteFile(data + "_plntmp/stray.txt", "kept");
         chmod((data + "_plntmp").c_str(), 0777);
         return Planted{{"home/.local/share/_plntmp/100/_launcher_PellanorAutoInstall.exe.partial",
                         "home/.local/share/_plntmp/stray.txt"}};
       },
       false, "writable by group or others"},
      {"_plntmp writable by its group",
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "_plntmp/stray.txt", "kept");
         chmod((data + "_plntmp").c_str(), 0770);
         return Planted{{"home/.local/share/_plntmp/stray.txt"}};
       },
       false, "writable by group or others"},
      {"_plntmp is a file",
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(data + "_plntmp", "kept");
         return Planted{{"home/.local/share/_plntmp"}};
       },
       false, "not a folder"},
      {"a run folder of the same second exists already",
       [](const TempWorld& w, const std::string& data) {
         w.WriteFile(w.Root() + "/document.txt", "kept");
         w.WriteFile(data + "_plntmp/300/x", "kept");
         symlink((w.Root() + "/document.txt").c_str(), (data + "_plntmp/300/_launcher_PellanorAutoInstall.exe").c_str());
         return Planted{{"document.txt"}};
       },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld w;
    const std::string data = DataFolder(w);
    Planted planted = c.plant(w, data);
    RunTempFolder run;
    std::string why;
    EXPECT_EQ(run.Create(data, 300), c.usable);
    EXPECT_EQ(run.Usable(&why), c.usable) << why;
    if (!c.usable) {
      EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
      EXPECT_NE(run.Refusal().find(c.refusal), std::string::npos) << run.Refusal();
      EXPECT_FALSE(run.RemoveFile("document.txt"));
    } else {
      // Never settles in a folder it did not make.
      EXPECT_EQ(run.Path(), data + "_plntmp/300-2/");
    }
    RemoveUnusedRunFolders(data + "_plntmp/", &run);
    for (const std::string& file : planted.files)
      EXPECT_EQ(TempWorld::ReadFile(w.Root() + "/" + file), "kept") << file;
  }
}

TEST(RunTempFolderSafety, FoldersAndLockArePrivateWhateverTheUmask) {
  ScopedUmask open(0);
  TempWorld w;
  RunTempFolder run;
  const std::string data = w.Root() + "/fresh/share/";
  ASSERT_TRUE(run.Create(data, 5));
  for (const std::string& folder : {w.Root() + "/fresh", w.Root() + "/fresh/share", data + "_plntmp", data + "_plntmp/5"})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  EXPECT_EQ(ModeOf(run.Path() + ".lock"), 0600u);
  EXPECT_TRUE(run.Usable());
}

// Another local user, run with setpriv, plants folders and links where the launcher's go.
TEST(RunTempFolderSafety, WhatAnotherUserPlantsIsNeitherUsedNorRemoved) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root (setpriv to uid 65534)";
  int rc = -1;
  RunCapture({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "true"}, &rc);
  if (rc != 0) GTEST_SKIP() << "setpriv cannot switch to uid 65534 here";
  struct Case {
    const char* name;
    mode_t rootMode;  // of _plntmp, made by the customer (an earlier version under umask 000: 0777)
    bool usable;
  } cases[] = {
      {"another user's run folder with a link at the partial name, in a shared _plntmp", 0777, false},
      {"another user's run folder, given to them in a private _plntmp", 0700, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld w;
    const std::string data = DataFolder(w);
    // The other user must reach the data folder to plant anything in it.
    for (std::string p = data; p.size() > w.Root().size(); p = p.substr(0, p.rfind('/', p.size() - 2) + 1))
      chmod(p.c_str(), 0711);
    chmod(w.Root().c_str(), 0711);
    w.WriteFile(w.Root() + "/document.txt", "kept");
    ASSERT_EQ(mkdir((data + "_plntmp").c_str(), 0700), 0);
    chmod((data + "_plntmp").c_str(), 0777);
    const std::string planted = data + "_plntmp/300";
    RunCapture({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "/bin/sh", "-c",
                "mkdir -m 0777 '" + planted + "' && ln -s '" + w.Root() + "/document.txt' '" + planted +
                    "/_launcher_PellanorAutoInstall.exe.partial'"},
               &rc);
    ASSERT_EQ(rc, 0);
    chmod((data + "_plntmp").c_str(), c.rootMode);

    RunTempFolder run;
    std::string why;
    EXPECT_EQ(run.Create(data, 300), c.usable);
    EXPECT_EQ(run.Usable(&why), c.usable) << why;
    if (c.usable) {
      EXPECT_EQ(run.Path(), data + "_plntmp/300-2/");
    }
    RemoveUnusedRunFolders(data + "_plntmp/", &run);
    EXPECT_EQ(TempWorld::ReadFile(w.Root() + "/document.txt"), "kept");
    struct stat st;
    if (!c.usable) {
      // A shared root is left alone entirely: even the planted folder stays.
      ASSERT_EQ(lstat(planted.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 65534u);
    }
  }
}

// The root's owner counts even when nobody else may write into it: a _plntmp of another
// user is theirs to rearrange, so it is neither used nor cleaned.
TEST(RunTempFolderSafety, APlntmpOfAnotherUserIsRefusedEvenWhenOnlyTheyMayWriteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  TempWorld w;
  const std::string data = DataFolder(w);
  w.WriteFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe", "kept");
  ASSERT_EQ(chown((data + "_plntmp").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((data + "_plntmp").c_str(), 0755), 0);
  RunTempFolder run;
  std::string why;
  EXPECT_FALSE(run.Create(data, 300));
  EXPECT_FALSE(run.Usable(&why));
  EXPECT_NE(why.find("owned by another user"), std::string::npos) << why;
  EXPECT_EQ(RemoveLeftRunFolders(run), 0);
  RemoveUnusedRunFolders(data + "_plntmp/", &run);
  EXPECT_EQ(TempWorld::ReadFile(data + "_plntmp/100/_launcher_PellanorAutoInstall.exe"), "kept");
  EXPECT_FALSE(TempWorld::Exists(data + "_plntmp/300"));
}

// The root is compared with what its name leads to without following a link: moved away
// and replaced by a link to itself after the run began, it is no longer the run's folder.
TEST(RunTempFolderSafety, ARootReplacedByALinkToItselfIsNoticed) {
  TempWorld w;
  const std::string data = DataFolder(w);
  RunTempFolder run;
  ASSERT_TRUE(run.Create(data, 300));
  w.WriteFile(run.Path() + "_launcher_PellanorAutoInstall.exe", "received");
  ASSERT_TRUE(run.Usable());
  ASSERT_EQ(rename((data + "_plntmp").c_str(), (data + "moved").c_str()), 0);
  ASSERT_EQ(symlink((data + "moved").c_str(), (data + "_plntmp").c_str()), 0);
  std::string why;
  EXPECT_FALSE(run.Usable(&why));
  EXPECT_NE(why.find("no longer the folder this run made"), std::string::npos) << why;
  EXPECT_FALSE(run.RemoveFile("_launcher_PellanorAutoInstall.exe"));
  EXPECT_EQ(TempWorld::ReadFile(data + "moved/300/_launcher_PellanorAutoInstall.exe"), "received");
}
