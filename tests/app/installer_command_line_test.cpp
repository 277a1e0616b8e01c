/*
 * Checks that the installer's arguments form a list with one element per option or value, and that
 * the line traced from that list leaves out the program name and the password.
 */
#include "app/installer_command_line.h"

#include <gtest/gtest.h>

namespace {

// Quotes, spaces and semicolons stay inside their element, so the login's own " -modeid x" adds no
// option.
TEST(InstallerCommandLine, OneElementPerOptionAndValueInOrder) {
  std::vector<std::string> argv =
      InstallerArguments("setup.exe", 2, "pln", "jean \"dupont\" -modeid x", "p w;d", "/opt/app/pellanor-launcher");
  std::vector<std::string> expected = {"setup.exe", "-bshopid", "2", "-mode", "pln", "-modeid", "jean \"dupont\" -modeid x",
                                       "-modepw", "p w;d", "-path", "/opt/app/pellanor-launcher", "-pver", "1.0",
                                       "-saveaccount"};
  EXPECT_EQ(argv, expected);
}

// An empty password drops -modepw altogether; with one, the trace keeps the option but not its
// value.
TEST(InstallerCommandLine, NoPasswordNoModepwAndTheTraceNeverHoldsIt) {
  std::vector<std::string> without = InstallerArguments("setup.exe", 2, "pln", "code42", "", "/p/l");
  for (const std::string& a : without) EXPECT_NE(a, "-modepw");
  EXPECT_EQ(without.back(), "-saveaccount");
  EXPECT_EQ(TracedCommandLine(without), " -bshopid 2 -mode pln -modeid code42 -path \"/p/l\" -pver 1.0 -saveaccount");

  std::string traced = TracedCommandLine(InstallerArguments("setup.exe", 2, "pln", "a@b.c", "S3cret!", "/p/l"));
  EXPECT_EQ(traced.find("S3cret!"), std::string::npos);
  EXPECT_EQ(traced, " -bshopid 2 -mode pln -modeid a@b.c -modepw -path \"/p/l\" -pver 1.0 -saveaccount");
}

}  // namespace
