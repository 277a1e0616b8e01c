// The partial file of a reception is always a file of its own: whatever takes its name
// between the removal of a stale one and the creation of the new one is never written
// through. The program is linked with unlinkat wrapped (tests/download/extra.cmake): on
// request the wrapper plants a hard link at the name right after the real removal.
#include "download/partial_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "testkit/temp_world.h"

namespace {

std::string g_plantFrom;  // the file a hard link is planted to; empty: nothing planted

}  // namespace

extern "C" {
int __real_unlinkat(int dirFd, const char* name, int flags);

int __wrap_unlinkat(int dirFd, const char* name, int flags) {
  const int result = __real_unlinkat(dirFd, name, flags);
  const size_t length = strlen(name);
  if (!g_plantFrom.empty() && length > 8 && strcmp(name + length - 8, ".partial") == 0) {
    linkat(AT_FDCWD, g_plantFrom.c_str(), dirFd, name, 0);
    g_plantFrom.clear();
  }
  return result;
}
}

namespace {

TEST(PartialFile, ANameTakenRightAfterTheStaleFileIsRemovedIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    bool stale;  // a partial file of an earlier reception lies there
  } cases[] = {{"a stale partial file removed first", true}, {"nothing there before", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorld world;
    const std::string document = world.Root() + "/document.txt";  // a file of the customer's
    world.WriteFile(document, "kept");
    ASSERT_EQ(chmod(document.c_str(), 0644), 0);
    const std::string partial = world.Root() + "/run/_launcher_PellanorAutoInstall.exe.partial";
    world.WriteFile(world.Root() + "/run/.keep", "");
    if (c.stale) world.WriteFile(partial, "stale");

    g_plantFrom = document;
    PartialFile file;
    EXPECT_FALSE(file.Open(partial.c_str()));
    g_plantFrom.clear();
    size_t written = 0;
    EXPECT_FALSE(file.Write("installer", 9, &written));
    file.Close();

    EXPECT_EQ(TempWorld::ReadFile(document), "kept");
    struct stat st {};
    ASSERT_EQ(stat(document.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);  // not re-moded either
    // Without the planted link the same name is made anew.
    PartialFile fresh;
    unlink(partial.c_str());
    EXPECT_TRUE(fresh.Open(partial.c_str()));
    EXPECT_TRUE(fresh.Write("installer", 9, &written));
    EXPECT_TRUE(fresh.Close());
    EXPECT_EQ(TempWorld::ReadFile(partial), "installer");
    EXPECT_EQ(TempWorld::ReadFile(document), "kept");
  }
}

}  // namespace
