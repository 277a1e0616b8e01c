// The skin generator: placeholders of the SVG sources, the skin list, the tool's answer
// to sources it cannot use, and the same images made at other scales.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <string>
#include <vector>

#include "config/localisation_rows.h"
#include "testkit/temp_world.h"
#include "tools/skin_build/skin_list.h"
#include "tools/skin_build/svg_template.h"

// Handed to posix_spawn below so that the tool runs with the test's own environment. POSIX leaves
// the declaration of environ to the program, hence this line.
extern char** environ;

namespace {

// Each row is one template filled from the same values and table. With ok set, out is the whole
// expected result; otherwise it is a fragment that the error must contain.
TEST(SkinBuild, Placeholders) {
  // The texts are Windows-1252 bytes, so \xE9 alone is an e with an acute accent. The literal is
  // split after it because a hex escape takes in every hex digit that follows: written in one
  // piece, "\xE9c" would be read as a single, too large number.
  const std::vector<LocalisedText> table = {
      {"IDS_BUTTON_NEXT", "Suivant"}, {"IDS_BUTTON_PREVIOUS", "Pr\xE9" "c\xE9" "dent"},
      {"IDS_BUTTON_END", "Terminer l'installation & <fin>"}};
  // A value that names a text identifier is replaced by its text, and ids_button_previous shows
  // that case does not matter there. IDS_NO_SUCH_TEXT is missing from the table on purpose, while
  // "plain" has no identifier form and goes in as it stands.
  const std::vector<std::pair<std::string, std::string>> values = {
      {"width", "126"}, {"caption", "IDS_BUTTON_NEXT"}, {"back", "ids_button_previous"},
      {"end", "IDS_BUTTON_END"}, {"missing", "IDS_NO_SUCH_TEXT"}, {"word", "plain"}};
  // With width 126 the arithmetic row gives 126/2 = 63, 126-6 = 120, 126+0.5 = 126.5 and 126/4 =
  // 31.5, whole results without a decimal point. Braces that do not enclose a name, such as a CSS
  // rule, "{}", "{9}" or a lone "{", must pass through unchanged, since SVG styles need them.
  struct Case {
    const char* svg;
    bool ok;
    const char* out;  // or a part of the message
  } cases[] = {
      {"<text>{caption}</text>", true, "<text>Suivant</text>"},
      {"{back}", true, "Pr\xC3\xA9" "c\xC3\xA9" "dent"},  // Windows-1252 in, UTF-8 out
      {"{end}", true, "Terminer l&apos;installation &amp; &lt;fin&gt;"},
      {"w=\"{width}\" x=\"{width/2}\" b=\"{width-6}\" c=\"{width+0.5}\" q=\"{width/4}\"", true,
       "w=\"126\" x=\"63\" b=\"120\" c=\"126.5\" q=\"31.5\""},
      {"<style>.a { fill: red }</style>{word}", true, "<style>.a { fill: red }</style>plain"},
      {"{ {}{9} {", true, "{ {}{9} {"},
      {"{unknown}", false, "no value for {unknown}"},
      {"{missing}", false, "no text IDS_NO_SUCH_TEXT"},
      {"{word-1}", false, "needs a number"},
      {"{width/0}", false, "needs a number"},
  };
  for (const Case& c : cases) {
    std::string out, error;
    bool ok = FillSvgTemplate(c.svg, values, table, &out, &error);
    EXPECT_EQ(ok, c.ok) << c.svg << ": " << error;
    if (c.ok) {
      EXPECT_EQ(out, c.out) << c.svg;
    } else {
      EXPECT_NE(error.find(c.out), std::string::npos) << c.svg << ": " << error;
    }
  }
}

TEST(SkinBuild, ListLines) {
  struct Case {
    const char* text;
    bool ok;
    size_t images;
    const char* message;
  } cases[] = {
      {"# comment\r\n\r\nface.png face.svg 683 393 shape=shape.bmp\r\nb.png b.svg 20 20 caption=IDS_X\n", true, 2, ""},
      {"a.png a.svg 20\n", false, 0, "line 1: expected"},
      {"\na.png a.svg 0 20\n", false, 0, "line 2: expected"},
      {"a.png a.svg 20 5000\n", false, 0, "expected"},
      {"a.png ../a.svg 20 20\n", false, 0, "expected"},
      {"a.png a.svg 20 20 caption\n", false, 0, "is not NAME=VALUE"},
      {"a.png a.svg 20 20 shape=sub/shape.bmp\n", false, 0, "shape= needs a file name"},
  };
  for (const Case& c : cases) {
    std::vector<SkinImage> images;
    std::string error;
    EXPECT_EQ(ReadSkinList(c.text, &images, &error), c.ok) << c.text;
    EXPECT_EQ(images.size(), c.images) << c.text;
    // An empty message is found at position 0 of whatever the error holds, so for accepted lists
    // this check always passes.
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
  }
  std::vector<SkinImage> images;
  std::string error;
  // shape= goes to a field of its own and must not stay among the placeholder values, so of the
  // two settings on this line tint alone is left in values.
  ASSERT_TRUE(ReadSkinList("face.png face.svg 683 393 shape=shape.bmp tint=red\n", &images, &error));
  EXPECT_EQ(images[0].shape, "shape.bmp");
  ASSERT_EQ(images[0].values.size(), 1u);
  EXPECT_EQ(images[0].values[0].second, "red");
}

// Runs the generator on a list of one image; its exit code and what it wrote on stderr.
int RunSkinBuild(const TempWorld& world, const std::string& list, const std::string& svg, const std::string& column,
                 std::string* message, const std::vector<std::string>& percents = {}) {
  world.WriteFile("skin/skin.txt", list);
  world.WriteFile("skin/image.svg", svg);
  world.WriteFile("table.csv", "identifiant;Commentaire;en;Trevan\r\nIDS_BUTTON_NEXT;suivant;Next;Suivant\r\n");
  const std::string out = world.Root() + "/out", errors = world.Root() + "/errors.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = {SKIN_BUILD_TOOL, world.Root() + "/skin/skin.txt", world.Root() + "/table.csv",
                                   column, out};
  args.insert(args.end(), percents.begin(), percents.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, SKIN_BUILD_TOOL, &actions, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  *message = TempWorld::ReadFile(errors);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SkinBuild, ToolRefusesWhatItCannotMake) {
  const std::string button =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{width}\" height=\"{height}\">"
      "<text x=\"{width/2}\" y=\"20\" text-anchor=\"middle\">{caption}</text></svg>";
  struct Case {
    const char* what;
    std::string list, svg, column;
    int exitCode;
    const char* message;
  } cases[] = {
      {"a caption of the column", "b.png image.svg 60 30 caption=IDS_BUTTON_NEXT\n", button, "Trevan", 0, ""},
      {"another column", "b.png image.svg 60 30 caption=IDS_BUTTON_NEXT\n", button, "en", 0, ""},
      {"a caption the table lacks", "b.png image.svg 60 30 caption=IDS_BUTTON_PREVIOUS\n", button, "Trevan", 1,
       "no text IDS_BUTTON_PREVIOUS"},
      // Like the wizard's own table, a column that is not there falls back to "en".
      {"a column the table lacks", "b.png image.svg 60 30 caption=IDS_BUTTON_NEXT\n", button, "Nowhere", 0, ""},
      {"a source that is not SVG", "b.png image.svg 60 30\n", "not an image", "Trevan", 1, "rsvg-convert failed"},
      {"a missing source", "b.png other.svg 60 30\n", button, "Trevan", 1, "cannot read the source"},
      {"a bad list line", "b.png image.svg sixty 30\n", button, "Trevan", 1, "line 1: expected"},
  };
  for (const Case& c : cases) {
    // Every case gets a new folder; otherwise b.png from an earlier success would still be there
    // when a later failure is checked.
    TempWorld world;
    std::string message;
    EXPECT_EQ(RunSkinBuild(world, c.list, c.svg, c.column, &message), c.exitCode) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    // The image must exist exactly when the tool reports success: a refused source leaves no b.png
    // behind.
    EXPECT_EQ(TempWorld::Exists(world.Root() + "/out/b.png"), c.exitCode == 0) << c.what;
  }
}

// The size in a PNG file's header; 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::string& path) {
  std::string bytes = TempWorld::ReadFile(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  return {be32(16), be32(20)};
}

TEST(SkinBuild, MakesEachImageAgainAtEveryScale) {
  const std::string face =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{width}\" height=\"{height}\" viewBox=\"0 0 {width} "
      "{height}\"><rect width=\"{width}\" height=\"{height}\" rx=\"6\" fill=\"#208090\"/></svg>";
  TempWorld world;
  std::string message;
  ASSERT_EQ(RunSkinBuild(world, "f.png image.svg 61 30 shape=shape.bmp\n", face, "Trevan", &message, {"125", "200"}),
            0)
      << message;
  const std::string out = world.Root() + "/out/";
  EXPECT_EQ(PngSize(out + "f.png"), std::make_pair(61, 30));
  EXPECT_EQ(PngSize(out + "f@125.png"), std::make_pair(76, 38));  // 76.25, 37.5: halves up
  EXPECT_EQ(PngSize(out + "f@200.png"), std::make_pair(122, 60));
  EXPECT_TRUE(TempWorld::Exists(out + "shape.bmp"));
  EXPECT_EQ(PngSize(out + "shape@125.png"), std::make_pair(76, 38));
  EXPECT_EQ(PngSize(out + "shape@200.png"), std::make_pair(122, 60));
  EXPECT_FALSE(TempWorld::Exists(out + "shape@200.bmp"));

  for (const char* bad : {"100", "99", "401", "1.5", "x"}) {
    TempWorld other;
    EXPECT_EQ(RunSkinBuild(other, "f.png image.svg 61 30\n", face, "Trevan", &message, {bad}), 1) << bad;
    EXPECT_NE(message.find("is no scale"), std::string::npos) << bad << ": " << message;
    EXPECT_FALSE(TempWorld::Exists(other.Root() + "/out/f.png")) << bad;
  }
}

}  // namespace
