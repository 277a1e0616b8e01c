// The production signing recipe (stock openssl cms, tools/sign_installer/sign-with-openssl.sh,
// shown in the README) makes installers the launcher accepts, byte for byte what the
// project's own signing tool makes.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_signature.h"
#include "testkit/launcher_run.h"
#include "testkit/temp_world.h"

namespace {

const std::string kPki = LAUNCHER_BINARY_DIR "/demo/pki/";
const std::string kProgram = LAUNCHER_BINARY_DIR "/tools/demo_installer/pellanor-demo-installer";

TEST(OpensslSigning, TheRecipesInstallerIsAcceptedAndMatchesTheSigningTool) {
  TempWorld world;
  const std::string byRecipe = world.Root() + "/recipe.exe", byTool = world.Root() + "/tool.exe";
  int rc = -1;
  RunCapture({"bash", LAUNCHER_SOURCE_DIR "/tools/sign_installer/sign-with-openssl.sh", kProgram, byRecipe,
              kPki + "publisher.pem", kPki + "publisher.key"},
             &rc);
  ASSERT_EQ(rc, 0);
  RunCapture({SIGN_TOOL, "--cert", kPki + "publisher.pem", "--key", kPki + "publisher.key", kProgram, byTool}, &rc);
  ASSERT_EQ(rc, 0);
  const std::string signedFile = TempWorld::ReadFile(byRecipe);
  EXPECT_EQ(signedFile, TempWorld::ReadFile(byTool));
  const std::string program = TempWorld::ReadFile(kProgram);
  EXPECT_EQ(signedFile.substr(0, program.size()), program);  // the content comes first, unchanged

  TrustAnchors anchors;
  anchors.pemFile = kPki + "ca.pem";
  SignatureCheck check = VerifyCodeSignature(byRecipe, "Pellanor Installer", anchors);
  EXPECT_TRUE(check.ok()) << check.detail;
}

}  // namespace
