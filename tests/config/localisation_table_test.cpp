/*
 * Checks a table that maps keys to texts, built from semicolon-separated rows in which the header
 * names the columns and the caller picks one. Parse hands bytes straight to the table so that the
 * row rules can be tried one by one, while other tests go through Load with a built-in resource or
 * a file under the application folder. Load also sets the column name, so it has to run before
 * LoadFromBytes. An unknown key looks up as an empty string, which is why row counts are checked
 * beside the texts. The file test changes the shared Layout and puts it back.
 */
#include "config/localisation_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/folder_layout.h"
#include "testkit/temp_world.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

LocalisationTable Parse(const std::string& csv, const char* column) {
  LocalisationTable t;
  // The column name is taken by Load; a resource id that does not exist leaves it set and
  // the table empty, ready for the bytes.
  t.Load("none", column, true, 999999);
  // Passed with its size, since one case holds a NUL byte that would end a C string early.
  t.LoadFromBytes(csv.data(), csv.size());
  return t;
}

TEST(LocalisationTable, ParsesRowsByTheTableRules) {
  struct Case {
    const char* name;
    std::string csv;
    const char* column;
    Rows expected;  // every stored row, in order of lookup
  };
  // Trevan is the fourth column, so in A;c;x;one the key is A, the text is one, and x is what the
  // en column would give.
  const std::string header = "identifiant;Commentaire;en;Trevan";
  // One leading ampersand goes: &&Both becomes &Both, and a lone & becomes empty, so that row is
  // not stored. Text after a closing quote is joined on, so "ab"cd gives abcd. A line end closes
  // the row even inside an open quote, which limits a stray quote to its own line. A NUL also ends
  // the line, and the B that follows it starts a new row.
  const Case cases[] = {
      {"LF", header + "\nA;c;x;one\nB;c;x;two\n", "Trevan", {{"A", "one"}, {"B", "two"}}},
      {"CR LF", header + "\r\nA;c;x;one\r\nB;c;x;two\r\n", "Trevan", {{"A", "one"}, {"B", "two"}}},
      {"CR", header + "\rA;c;x;one\rB;c;x;two\r", "Trevan", {{"A", "one"}, {"B", "two"}}},
      {"no final line end", header + "\nA;c;x;one\nB;c;x;last row", "Trevan", {{"A", "one"}, {"B", "last row"}}},
      {"quoted semicolon", header + "\nA;c;x;\"a;b\"\n", "Trevan", {{"A", "a;b"}}},
      {"doubled quote", header + "\nA;c;x;\"say \"\"hi\"\"\"\n", "Trevan", {{"A", "say \"hi\""}}},
      {"text after the closing quote", header + "\nA;c;x;\"ab\"cd;more\n", "Trevan", {{"A", "abcd"}}},
      {"quote inside an unquoted field", header + "\nA;c;x;ab\"cd\n", "Trevan", {{"A", "ab\"cd"}}},
      {"line end inside quotes ends the row", header + "\nA;c;x;\"open\nB;c;x;two\n", "Trevan",
       {{"A", "open"}, {"B", "two"}}},
      {"one ampersand removed", header + "\nA;c;x;&Next\nB;c;x;&&Both\nC;c;x;&\n", "Trevan",
       {{"A", "Next"}, {"B", "&Both"}}},
      {"empty key or text not stored", header + "\n;c;x;nokey\nA;c;x;\nB;c;x\n########################;;;\n;;;\n",
       "Trevan", {}},
      // A short row names no text of its own: it must not pick up what an earlier row held there.
      {"row shorter than the column after a full one", header + "\nA;c;x;one\nB;c;x\nC;c\nD\n", "Trevan",
       {{"A", "one"}}},
      {"first row wins", header + "\nA;c;x;first\na;c;x;second\n", "Trevan", {{"A", "first"}, {"a", "first"}}},
      {"NUL ends the line", header + "\nA;c;x;te" + std::string(1, '\0') + "B;c;x;two\n", "Trevan",
       {{"A", "te"}, {"B", "two"}}},
      {"quoted header name", "identifiant;Commentaire;\"Trevan\";en\nA;c;t;e\n", "Trevan", {{"A", "t"}}},
      {"column match is exact, then en", "identifiant;Commentaire;trevan;en\nA;c;t;e\n", "Trevan", {{"A", "e"}}},
      {"first column of the name", "identifiant;Commentaire;Trevan;Trevan\nA;c;one;two\n", "Trevan", {{"A", "one"}}},
      {"neither column nor en", "identifiant;Commentaire;fr\nA;c;t\n", "Trevan", {}},
      {"empty data", "", "Trevan", {}},
      {"keys are not trimmed", header + "\n A ;c;x; spaced \n", "Trevan", {{" A ", " spaced "}}},
      {"overlong line", header + "\nA;c;x;" + std::string(100000, 'l') + "\nB;c;x;two\n", "Trevan",
       {{"A", std::string(100000, 'l')}, {"B", "two"}}},
  };
  for (const Case& c : cases) {
    LocalisationTable t = Parse(c.csv, c.column);
    // Duplicate keys are both counted: the row with A and a stores two entries, though each lookup
    // finds the first.
    EXPECT_EQ(t.Count(), c.expected.size()) << c.name;
    for (const auto& row : c.expected) EXPECT_EQ(t.Lookup(row.first.c_str()), row.second) << c.name;
  }
}

TEST(LocalisationTable, LookupRules) {
  LocalisationTable t = Parse("identifiant;Commentaire;Trevan\nIDS_TEXT4;c;Veuillez patienter\n", "Trevan");
  EXPECT_STREQ(t.Lookup("IDS_TEXT4"), "Veuillez patienter");
  EXPECT_STREQ(t.Lookup("ids_text4"), "Veuillez patienter");
  // A key must match over its whole length; being the start of a stored key is not enough.
  EXPECT_STREQ(t.Lookup("IDS_TEXT"), "");
  EXPECT_STREQ(t.Lookup(""), "");
  EXPECT_STREQ(t.Lookup(nullptr), "");
  t.Clear();
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_STREQ(t.Lookup("IDS_TEXT4"), "");
}

TEST(LocalisationTable, DevcodShowsTheKeys) {
  // This name is recognised in either letter case, unlike ordinary column names, where trevan does
  // not match Trevan.
  for (const char* column : {"devcod", "DEVCOD"}) {
    LocalisationTable t;
    t.Load("PellanorLauncher", column, true, 110);
    EXPECT_STREQ(t.Lookup("IDS_TASKTITLE"), "IDS_TASKTITLE") << column;
    EXPECT_STREQ(t.Lookup("IDS_BOLD2"), "IDS_BOLD2") << column;
  }
}

TEST(LocalisationTable, NeverLoadedTableIsEmpty) {
  LocalisationTable t;
  EXPECT_EQ(t.Count(), 0u);
  EXPECT_STREQ(t.ColumnName(), "");
  EXPECT_STREQ(t.Lookup("IDS_TASKTITLE"), "");
}

TEST(LocalisationTable, OverlongColumnNameLeavesTheTableAsItWas) {
  LocalisationTable t;
  t.Load("PellanorLauncher", "Trevan", true, 110);
  const size_t loaded = t.Count();
  ASSERT_GT(loaded, 0u);
  // At 127 characters the name is refused before the table is touched, so entries and column name
  // both stay from the first load.
  t.Load("PellanorLauncher", std::string(127, 'c').c_str(), true, 110);
  EXPECT_EQ(t.Count(), loaded);
  EXPECT_STREQ(t.ColumnName(), "Trevan");
  // One character shorter is taken; no such column exists, so the "en" texts are used.
  t.Load("PellanorLauncher", std::string(126, 'c').c_str(), true, 110);
  EXPECT_EQ(t.ColumnName(), std::string(126, 'c'));
  // The Trevan column holds a different text for this key, so the English one proves that the
  // second load replaced the first.
  EXPECT_STREQ(t.Lookup("IDS_TASKTITLE"), "Pellanor Installer");
}

TEST(LocalisationTable, FileUnderTheApplicationFolderWithoutResource) {
  TempWorld world;
  const std::string savedRoot = Layout().AppRoot;
  Layout().AppRoot = world.ProgramDir();
  const std::string file = world.ProgramDir() + "localisation/PellanorLauncher.csv";
  struct Case {
    const char* name;
    bool writeFile;
    bool useResource;
    int id;
    const char* expected;
  };
  // A non-zero id with useResource set commits to the resource: 4242 does not exist, and the table
  // stays empty although a readable file is there. The file is used when useResource is false or
  // the id is 0.
  const Case cases[] = {
      {"file read without resource", true, false, 0, "from file"},
      {"id 0 means no resource", true, true, 0, "from file"},
      {"resource first", true, true, 110, "Installeur Pellanor"},
      {"missing resource: file not tried", true, true, 4242, ""},
      {"no file", false, false, 0, ""},
  };
  for (const Case& c : cases) {
    remove(file.c_str());
    if (c.writeFile) world.WriteFile(file, "identifiant;Commentaire;Trevan\r\nIDS_TASKTITLE;c;from file\r\n");
    LocalisationTable t;
    t.Load("PellanorLauncher", "Trevan", c.useResource, c.id);
    EXPECT_STREQ(t.Lookup("IDS_TASKTITLE"), c.expected) << c.name;
    // The path is worked out on every load, including those served from the resource.
    EXPECT_EQ(t.FilePath(), file) << c.name;
  }
  // A folder of that name is not a table file.
  remove(file.c_str());
  // WriteFile makes missing parent folders, so the csv name itself becomes a folder.
  world.WriteFile(file + "/inside", "");
  LocalisationTable t;
  t.Load("PellanorLauncher", "Trevan", false, 0);
  EXPECT_EQ(t.Count(), 0u);
  // The checks above are EXPECTs, which carry on after a failure. An ASSERT would return before
  // this line and leave later tests with this world's folder.
  Layout().AppRoot = savedRoot;
}

TEST(LocalisationTable, ReloadReplacesTheEntries) {
  LocalisationTable t = Parse("identifiant;Commentaire;Trevan\nA;c;one\nB;c;two\n", "Trevan");
  EXPECT_EQ(t.Count(), 2u);
  const std::string next = "identifiant;Commentaire;Trevan\nC;c;three\n";
  // Uses the column name kept from Parse. The count of 1, not 3, shows that old entries are
  // dropped and not added to.
  t.LoadFromBytes(next.data(), next.size());
  EXPECT_EQ(t.Count(), 1u);
  EXPECT_STREQ(t.Lookup("A"), "");
  EXPECT_STREQ(t.Lookup("C"), "three");
}

TEST(LocalisationTable, BinaryGarbageGivesWhatRowsItCan) {
  std::string data = "identifiant;Commentaire;Trevan\r\n";
  // The fixed seed and the wrap-around of unsigned arithmetic give the same bytes on each run, so
  // a failure can be repeated.
  unsigned state = 777;
  for (int i = 0; i < 100000; ++i) {
    state = state * 1103515245u + 12345u;
    data += static_cast<char>((state >> 16) & 0xFF);
  }
  // The leading line end closes whatever row the garbage left open, even one inside a quote, so
  // LAST begins a row of its own.
  data += "\r\nLAST;c;kept\r\n";
  LocalisationTable t = Parse(data, "Trevan");
  EXPECT_STREQ(t.Lookup("LAST"), "kept");
}

}  // namespace
