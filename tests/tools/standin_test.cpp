// The stand-in service and the scripted responder, driven as the launcher would drive
// them: sealed credentials, form values and file requests over loopback HTTP.
#include <gtest/gtest.h>

#include "testkit/standin_process.h"

TEST(StandinProcess, StartsPrintsItsKeyAndStopsCleanly) {
  StandinProcess standin;
  ASSERT_TRUE(standin.Ready()) << standin.Error();
  EXPECT_GT(standin.Port(), 0);
  EXPECT_EQ(standin.PublicKeyHex().size(), 256u);
  EXPECT_EQ(standin.LoginKey().size(), 16u);
  EXPECT_EQ(standin.LoginIv().size(), 16u);
  EXPECT_TRUE(standin.Requests().empty());
  EXPECT_EQ(standin.Stop(), 0);
}
