// docs/launcher.ini.example explains every key the launcher reads from launcher.ini, and as
// shipped (every key commented out) it changes nothing: the build's defaults apply.
#include <gtest/gtest.h>

#include <string>

#include "config/settings_keys.h"
#include "testkit/temp_world.h"

namespace {

TEST(LauncherIniExample, NamesEveryKeyInItsSectionCommentedOut) {
  const std::string text = TempWorld::ReadFile(LAUNCHER_SOURCE_DIR "/docs/launcher.ini.example");
  ASSERT_FALSE(text.empty());
  const size_t service = text.find(std::string("\r\n[") + keys::kServiceSection + "]\r\n");
  const size_t launcher = text.find(std::string("\r\n[") + keys::kLauncherSection + "]\r\n");
  ASSERT_NE(service, std::string::npos);
  ASSERT_NE(launcher, std::string::npos);
  ASSERT_LT(service, launcher);
  struct Key {
    const char* name;
    bool inService;
  } all[] = {{keys::kSwitchHost, true}, {keys::kSwitchHostPattern, true}, {keys::kLogisticsHost, true},
             {keys::kUpdateHost, true},  {keys::kPublicKey, true},         {keys::kLoginKey, true},
             {keys::kLoginIV, true},     {keys::kPublisher, true},         {keys::kTrustAnchors, true},
             {keys::kTimeoutMs, true},   {keys::kSecure, true},            {keys::kShopId, false},
             {keys::kProductId, false},  {keys::kLogCode, false}};
  for (const Key& k : all) {
    const size_t at = text.find(std::string("\r\n;") + k.name + "=");
    ASSERT_NE(at, std::string::npos) << k.name;
    EXPECT_EQ(at > service && at < launcher, k.inService) << k.name;
    // Explained: above the key (and the keys of its group) stands a comment.
    std::string above;
    for (size_t end = at; end > 0;) {
      size_t begin = text.rfind("\r\n", end - 1);
      begin = begin == std::string::npos ? 0 : begin + 2;
      above = text.substr(begin, end - begin);
      const size_t equals = above.find('=');
      const bool commentedKey = above.size() > 1 && above[0] == ';' && above[1] != ' ' && equals != std::string::npos;
      if (!commentedKey) break;
      end = begin >= 2 ? begin - 2 : 0;
    }
    EXPECT_EQ(above.rfind(";", 0), 0u) << k.name << ": " << above;
  }
  // Nothing is set: every line is a comment, a section or empty, and every line ends CR LF.
  size_t begin = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; begin = end + 2, end = text.find("\r\n", begin)) {
    const std::string line = text.substr(begin, end - begin);
    EXPECT_TRUE(line.empty() || line[0] == ';' || line[0] == '[') << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  EXPECT_EQ(begin, text.size());
}

}  // namespace
