/*
 * Exercises a file wrapper that repeats failed operations and prints one line for each failed
 * attempt, with a counter running from 5 down to 1. The tests capture standard output and compare
 * it with the exact lines, so both the number of attempts and the wording are fixed here. They
 * also cover the open modes, seek origins, reads at the end of a file and file sizes, using real
 * files in a temporary folder.
 */
#include "support/bin_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/temp_world.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Builds the output of one operation that failed on each of its five attempts. The format must
// take the counter first and a string second; messages without a path end in "%s" and are given
// "".
std::string Lines(const char* format, const std::string& path, int from = 5) {
  std::string out;
  char buffer[512];
  for (int counter = from; counter > 0; --counter) {
    snprintf(buffer, sizeof buffer, format, counter, path.c_str());
    out += buffer;
    out += "\n";
  }
  return out;
}

class BinFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return world_.Root() + "/" + name; }
  TempWorld world_;
};

// The constructor tries Open five times, and each Open makes five attempts of its own. That gives
// 25 Open lines, with a CTOR line after each group of five, 30 lines in all.
TEST_F(BinFileTest, AnUnopenableFileMakesTwentyFiveAttemptsThenHasNoStream) {
  const std::string path = Path("missing/file.bin");
  CaptureStdout();
  BinFile file(path.c_str(), 0);
  const std::string out = GetCapturedStdout();

  std::string expected;
  char ctor[512];
  for (int counter = 5; counter > 0; --counter) {
    expected += Lines("BinFile fail (%d) in Open %s", path);
    snprintf(ctor, sizeof ctor, "BinFile fail (%d) in CTOR : open %s\n", counter, path.c_str());
    expected += ctor;
  }
  EXPECT_EQ(out, expected);
  EXPECT_FALSE(file.IsOpen());
  char byte;
  // Without a stream, Read, Write, Seek and Position all give -1, and AtEnd is true, so a loop
  // that runs until the end stops at once.
  EXPECT_EQ(file.Read(&byte, 1, 1), -1);
  EXPECT_EQ(file.Write("x", 1, 1), -1);
  EXPECT_EQ(file.Seek(0, 0), -1);
  EXPECT_EQ(file.Position(), -1);
  EXPECT_TRUE(file.AtEnd());
}

// The C library can open a folder for reading on Linux, so a successful fopen alone does not show
// that the path is a file.
TEST_F(BinFileTest, AFolderIsNotAFileToOpen) {
  CaptureStdout();
  BinFile file;
  EXPECT_FALSE(file.Open(world_.Root().c_str(), 0));
  EXPECT_EQ(GetCapturedStdout(), Lines("BinFile fail (%d) in Open %s", world_.Root()));
}

TEST_F(BinFileTest, OpenFlagsChooseTheMode) {
  struct Case {
    const char* name;
    int flags;
    bool exists;
    std::string firstByte;  // read right after opening; "" when reading fails
    std::string content;    // after writing "X" at the opening position and closing
  } cases[] = {
      {"read only", 0, true, "h", "hello"},
      {"read-write bit alone still reads only", BF_READ_WRITE, true, "h", "hello"},
      {"write truncates", BF_WRITE, true, "", "X"},
      {"append", BF_WRITE | BF_APPEND, true, "", "helloX"},
      {"append and read", BF_WRITE | BF_APPEND | BF_READ_WRITE, true, "h", "helloX"},
      {"update keeps the content", BF_WRITE | BF_READ_WRITE, true, "h", "Xello"},
      {"update of a missing file creates it", BF_WRITE | BF_READ_WRITE, false, "", "X"},
  };
  for (const Case& c : cases) {
    const std::string path = Path("mode.bin");
    // Each case reuses the same name, so what the previous case left has to go first, above all
    // for the case that needs a missing file.
    remove(path.c_str());
    if (c.exists) world_.WriteFile(path, "hello");
    CaptureStdout();
    BinFile file;
    ASSERT_TRUE(file.Open(path.c_str(), c.flags)) << c.name;
    char byte = 0;
    long got = file.Read(&byte, 1, 1);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(got == 1 ? std::string(1, byte) : "", c.firstByte) << c.name << out;
    CaptureStdout();
    // Going back to the start makes the modes differ: updating "hello" gives "Xello", whereas an
    // append stream still writes at the end and gives "helloX". Standard C also requires a seek
    // between reading and writing on one stream.
    file.Seek(0, 0);
    file.Write("X", 1, 1);
    file.Close();
    GetCapturedStdout();
    EXPECT_EQ(TempWorld::ReadFile(path), c.content) << c.name;
    EXPECT_FALSE(file.IsOpen());
  }
}

// Origin 0 counts from the start, 2 from the current position and 1 from the end; another value
// such as 7 acts like 1. In a file of ten bytes, -3 from the end gives 7, and -2 with origin 7
// gives 8. The steps run on one stream, so their order matters.
TEST_F(BinFileTest, SeekOriginsAreStartCurrentAndEnd) {
  const std::string path = Path("seek.bin");
  world_.WriteFile(path, "0123456789");
  BinFile file(path.c_str(), 0);
  ASSERT_TRUE(file.IsOpen());
  struct Step {
    long offset;
    int origin;
    long position;
  } steps[] = {{4, 0, 4}, {2, 2, 6}, {-3, 1, 7}, {0, 1, 10}, {-1, 2, 9}, {-2, 7, 8}};
  for (const Step& s : steps) {
    EXPECT_EQ(file.Seek(s.offset, s.origin), 0);
    EXPECT_EQ(file.Position(), s.position) << s.offset << "/" << s.origin;
  }
  CaptureStdout();
  EXPECT_EQ(file.Seek(-100, 0), -1);
  EXPECT_EQ(GetCapturedStdout(), Lines("BinFile fail (%d) in Seek -100%s", ""));
  file.Close();
}

TEST_F(BinFileTest, ReadStopsAtTheEndAndRetriesOtherFailures) {
  const std::string path = Path("read.bin");
  world_.WriteFile(path, "abcdef");
  {
    BinFile file(path.c_str(), 0);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4, 1), 4);
    EXPECT_FALSE(file.AtEnd());
    CaptureStdout();
    // Read takes the number of elements before their size and returns whole elements. Reaching the
    // end is a normal result, so nothing is retried or printed.
    EXPECT_EQ(file.Read(buffer, 2, 4), 0);  // two bytes left: no whole element of four
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(file.AtEnd());
    file.Close();
  }
  {
    // A stream opened for appending cannot be read: five attempts at the same position (its end).
    BinFile file(path.c_str(), BF_WRITE | BF_APPEND);
    char buffer[4];
    CaptureStdout();
    EXPECT_EQ(file.Read(buffer, 3, 1), 0);
    // The message gives the size before the count, "1x3", and the position 6 is the length of
    // "abcdef".
    EXPECT_EQ(GetCapturedStdout(), Lines("BinFile fail (%d) in Read 1x3 at 6%s", ""));
    EXPECT_EQ(file.Write("g", 1, 1), 1);
    file.Close();
    EXPECT_EQ(TempWorld::ReadFile(path), "abcdefg");
  }
}

// A missing file, or a path that goes through a file as if it were a folder, counts as size 0
// without a retry. A name of 300 characters is over the usual limit of 255, which is a different
// failure: it is tried five times and gives -1.
TEST_F(BinFileTest, FileSizeIsZeroWhenMissing) {
  world_.WriteFile(Path("five.bin"), "12345");
  world_.WriteFile(Path("empty.bin"), "");
  struct Case {
    std::string path;
    long long size;
    std::string output;
  } cases[] = {
      {Path("five.bin"), 5, ""},
      {Path("empty.bin"), 0, ""},
      {Path("nothing.bin"), 0, ""},
      {Path("five.bin/below"), 0, ""},
      {Path(std::string(300, 'n')), -1, Lines("BinFile fail (%d) in GetFileSize(%s)", Path(std::string(300, 'n')))},
  };
  for (const Case& c : cases) {
    CaptureStdout();
    EXPECT_EQ(BinFile::GetFileSize(c.path.c_str()), c.size) << c.path;
    EXPECT_EQ(GetCapturedStdout(), c.output);
  }
}

}  // namespace
