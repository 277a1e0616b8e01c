// The installer's image built during reception: whole only when it holds every announced
// byte, and a file too large for the signature check is refused before it is received.
#include "app/installer_image.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_signature.h"

namespace {

TEST(InstallerImage, WholeOnlyWithEveryAnnouncedByte) {
  const std::string bytes = "\x7f" "ELF and the rest of a program";
  struct Case {
    const char* name;
    long long announced;
    size_t given;
    bool begins;
    bool complete;
  } cases[] = {
      {"every byte", static_cast<long long>(bytes.size()), bytes.size(), true, true},
      {"fewer bytes than announced", static_cast<long long>(bytes.size()), 5, true, false},
      {"empty file", 0, 0, true, true},
      {"larger than any accepted installer", static_cast<long long>(kMaxSignedFileBytes) + 1, 0, false, false},
      {"negative size", -1, 0, false, false},
  };
  for (const Case& c : cases) {
    InstallerImage image;
    EXPECT_EQ(image.Begin(c.announced), c.begins) << c.name;
    if (c.begins) {
      EXPECT_TRUE(image.Take(bytes.data(), c.given)) << c.name;
    } else {
      EXPECT_FALSE(image.Error().empty()) << c.name;
    }
    EXPECT_EQ(image.Complete(), c.complete) << c.name;
    if (c.complete) {
      SealedProgram program = image.Release();
      ASSERT_TRUE(program.IsValid()) << c.name;
      std::string copy(c.given, '\0');
      std::string error;
      EXPECT_TRUE(program.ReadAt(&copy[0], c.given, 0, &error)) << error;
      EXPECT_EQ(copy, bytes.substr(0, c.given)) << c.name;
      EXPECT_FALSE(image.Complete()) << c.name << ": handed over once";
    }
  }
}

}  // namespace
