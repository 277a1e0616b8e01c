#include "platform/message_pump.h"

#include <gtest/gtest.h>

namespace {

// Command-line use and the unit tests run without a display: pumping neither opens a
// connection of its own (which would fail, or paint on someone's screen) nor waits.
TEST(MessagePump, DoesNothingWithoutADisplayConnection) {
  if (PendingMessagesDescriptor() != -1) GTEST_SKIP() << "an earlier test of this program opened a display";
  PumpPendingMessages();
  SettlePendingMessages();
  PumpPendingMessages();
  EXPECT_EQ(PendingMessagesDescriptor(), -1);
}

}  // namespace
