// Localisation texts formatted only when their conversions match the arguments.
#include "app/format_text.h"

#include <gtest/gtest.h>

namespace {

// The signature holds one letter per argument, "d" for a number and "s" for a string. A text may
// use fewer arguments than it is given, as translations do, but not more, and not of another kind.
// "%%" takes no argument, so "%%d" matches an empty signature.
TEST(FormatTextTest, ConversionsAreCheckedAgainstTheArguments) {
  struct Case {
    const char* format;
    const char* signature;
    bool matches;
  } cases[] = {
      {"R\xE9" "cup\xE9ration de %d document%s en cours", "ds", true},
      {"Document %d/%d en chargement %d %% ", "ddd", true},
      {"Installation en cours", "d", true},   // fewer conversions than arguments
      {"%d %d", "d", false},                  // more
      {"%s", "d", false},                     // another kind
      {"%n", "d", false},
      {"%5.2f", "d", false},
      {"%*d", "dd", false},
      {"%ld", "d", false},
      {"%-3d|%03u|%x", "ddd", true},
      {"100%", "d", false},                   // a lone percent at the end
      {"%%d", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.matches, FormatMatches(c.format, c.signature)) << c.format;
}

// A text whose conversions do not fit comes back unformatted, so "%s %n" with the number 7 stays
// as it is, and a null text gives an empty string.
TEST(FormatTextTest, FormatsOrShowsTheTextAsItIs) {
  EXPECT_EQ("Document 2/3 en chargement 45 % ", FormatText("Document %d/%d en chargement %d %% ", 2, 3, 45));
  EXPECT_EQ("3 documents", FormatText("%d document%s", 3, "s"));
  EXPECT_EQ("1 document", FormatText("%d document%s", 1, ""));
  EXPECT_EQ("Document en chargement 7 % ", FormatText("Document en chargement %d %% ", 7));
  EXPECT_EQ("%s %n", FormatText("%s %n", 7));
  EXPECT_EQ("", FormatText(nullptr, 7));
  std::string longText(3000, 'x');
  // Too long a result is cut, not refused; one place of the size is left for the terminating zero.
  EXPECT_EQ(kFormattedTextSize - 1, FormatText((longText + "%d").c_str(), 1).size());
}

}  // namespace
