/*
 * Pins down how the service client keeps its settings and reply buffer, and how the device
 * identifier and the User-Agent text are made, with no request sent. The client tests write
 * through Configure and the setters and read the public fields straight back. The rules they hold:
 * over-long text is cut to fit its buffer, and a null either keeps the old value or clears it,
 * depending on the field. The last test changes the process's current folder and has to put it
 * back.
 */
#include "http/service_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "build_config.h"
#include "http/device_id.h"
#include "http/user_agent.h"
#include "testkit/client_world.h"

namespace {

bool IsLowerHex(const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; }

TEST(ServiceClient, Construction) {
  ServiceClient c;
  // A client that has sent no request already reads 501, the status the request tests also expect
  // when no answer arrives.
  EXPECT_EQ(c.httpStatus, 501);
  EXPECT_STREQ(c.shopName, "Pellanor");
  EXPECT_STREQ(c.deviceIdVersion, "1.0");
  EXPECT_EQ(std::string(c.deviceId), DeviceIdentifier(DeviceIdForm::Client));
  EXPECT_STREQ(c.login, "");
  EXPECT_STREQ(c.host, "");
  EXPECT_STREQ(c.authMode, "");
  EXPECT_EQ(c.port, 0);
  EXPECT_EQ(c.shopId, 0);
  EXPECT_EQ(c.replyBuffer, nullptr);
  EXPECT_EQ(c.replyLength, 0);
  EXPECT_EQ(c.lastFailure, 0);
  EXPECT_EQ(c.connectHandle, nullptr);
  EXPECT_EQ(c.internetHandle, nullptr);
}

TEST(ServiceClient, ConfigureRules) {
  struct Case {
    const char* name;
    const char* host;
    const char* login;
    const char* password;
    const char* deviceId;
    const char* version;
    const char* wantHost;
    const char* wantLogin;
    const char* wantPassword;
    const char* wantDeviceId;
    const char* wantVersion;
  } cases[] = {
      {"everything given", "h2", "l2", "p2", "d2", "2.0", "h2", "l2", "p2", "d2", "2.0"},
      {"missing host, device and version stay", nullptr, "l2", "p2", nullptr, nullptr, "h1", "l2", "p2", "d1", "1.5"},
      {"missing login and password clear them", "h2", nullptr, nullptr, "d2", "2.0", "h2", "", "", "d2", "2.0"},
  };
  for (const Case& c : cases) {
    ServiceClient client;
    // The first call fills the text fields with known values, so a null in the second shows
    // whether a field is kept ("h1") or emptied ("").
    client.Configure("h1", 1, "l1", "p1", "d1", "1.5");
    // A mode other than "pln" is needed here, otherwise the reset by the second call would not
    // show.
    client.SetAuthMode("xellogin");
    client.Configure(c.host, 8080, c.login, c.password, c.deviceId, c.version);
    EXPECT_STREQ(client.host, c.wantHost) << c.name;
    EXPECT_STREQ(client.login, c.wantLogin) << c.name;
    EXPECT_STREQ(client.password, c.wantPassword) << c.name;
    EXPECT_STREQ(client.deviceId, c.wantDeviceId) << c.name;
    EXPECT_STREQ(client.deviceIdVersion, c.wantVersion) << c.name;
    EXPECT_EQ(client.port, 8080) << c.name;
    EXPECT_STREQ(client.authMode, "pln") << c.name;  // always back to "pln"
  }
}

TEST(ServiceClient, ConfigureWithItsOwnFieldsLeavesThem) {
  ServiceClient c;
  c.Configure("host", 81, "login", "secret", "device", "1.0");
  // Source and destination are the same memory here, so a Configure that emptied a field before
  // copying into it would lose the text.
  c.Configure(c.host, 82, c.login, c.password, c.deviceId, c.deviceIdVersion);
  EXPECT_STREQ(c.host, "host");
  EXPECT_STREQ(c.login, "login");
  EXPECT_STREQ(c.password, "secret");
  EXPECT_STREQ(c.deviceId, "device");
  EXPECT_EQ(c.port, 82);
}

TEST(ServiceClient, SettersCutAndClear) {
  const std::string longText(5000, 'x');
  ServiceClient c;
  c.SetLogin(longText.c_str());
  c.SetPassword(longText.c_str());
  c.SetShopName(longText.c_str());
  c.SetServiceName(longText.c_str());
  c.SetAuthMode(longText.c_str());
  c.SetServer(longText.c_str(), 70000);
  EXPECT_EQ(strlen(c.login), ServiceClient::kTextSize - 1);
  EXPECT_EQ(strlen(c.password), ServiceClient::kTextSize - 1);
  EXPECT_EQ(strlen(c.shopName), ServiceClient::kTextSize - 1);
  EXPECT_EQ(strlen(c.serviceName), ServiceClient::kTextSize - 1);
  EXPECT_EQ(strlen(c.host), ServiceClient::kTextSize - 1);
  EXPECT_EQ(strlen(c.authMode), ServiceClient::kAuthModeSize - 1);
  EXPECT_EQ(c.port, 70000);
  // The null host leaves the long one from above in place, which the length check after SetServer
  // relies on.
  c.Configure(nullptr, 1, nullptr, nullptr, nullptr, "12345678901234");
  EXPECT_EQ(strlen(c.deviceIdVersion), ServiceClient::kVersionSize - 1);

  c.SetServer(nullptr, 8081);
  EXPECT_EQ(strlen(c.host), ServiceClient::kTextSize - 1);
  EXPECT_EQ(c.port, 8081);
  c.SetLogin(nullptr);
  c.SetShopName(nullptr);
  EXPECT_STREQ(c.login, "");
  EXPECT_STREQ(c.shopName, "");
  c.SetBetaLevel(3);
  c.SetAutoValue(-4);
  c.SetShopId(12);
  EXPECT_EQ(c.betaLevel, 3);
  EXPECT_EQ(c.autoValue, -4);
  EXPECT_EQ(c.shopId, 12);
}

TEST(ServiceClient, DisconnectWithoutHandlesIsHarmless) {
  ServiceClient c;
  c.Disconnect();
  c.Disconnect();
  EXPECT_EQ(c.connectHandle, nullptr);
  EXPECT_EQ(c.internetHandle, nullptr);
}

TEST(ServiceClient, ReplyBufferGrowsOnlyAsNeeded) {
  ServiceClient c;
  ASSERT_TRUE(c.PrepareReply(100));
  char* first = c.replyBuffer;
  EXPECT_EQ(c.replyLength, 100);
  // Dirty bytes make the zeroing visible: after the buffer is reused for 10 bytes, indexes 0 to 10
  // must all be zero, the last being the terminator behind the reply.
  memset(c.replyBuffer, 'a', 100);
  ASSERT_TRUE(c.PrepareReply(10));
  EXPECT_EQ(c.replyBuffer, first);  // reused, never shrunk
  EXPECT_EQ(c.replyLength, 10);
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(c.replyBuffer[i], '\0');
  ASSERT_TRUE(c.PrepareReply(0));
  EXPECT_EQ(c.replyBuffer[0], '\0');
  // One tebibyte has to be refused with a false return, and the length then reads 0.
  EXPECT_FALSE(c.PrepareReply(static_cast<size_t>(1) << 40));
  EXPECT_EQ(c.replyLength, 0);
}

TEST(DeviceId, StableOpaqueAndPerForm) {
  const std::string machine = "0123456789abcdef0123456789abcdef";
  const std::string client = DeviceIdentifierFrom(machine, DeviceIdForm::Client);
  const std::string directory = DeviceIdentifierFrom(machine, DeviceIdForm::Directory);
  EXPECT_EQ(client.size(), 64u);
  EXPECT_TRUE(IsLowerHex(client));
  EXPECT_NE(client, directory);
  EXPECT_EQ(client, DeviceIdentifierFrom(machine, DeviceIdForm::Client));
  EXPECT_NE(client, DeviceIdentifierFrom("another machine", DeviceIdForm::Client));
  EXPECT_EQ(client.find(machine), std::string::npos);
  EXPECT_EQ(DeviceIdentifier(DeviceIdForm::Client), DeviceIdentifier(DeviceIdForm::Client));
  EXPECT_NE(DeviceIdentifier(DeviceIdForm::Client), DeviceIdentifier(DeviceIdForm::Directory));
}

TEST(UserAgent, Format) {
  const int version[4] = {1, 2, 3, 4};
  EXPECT_EQ(FormatUserAgent(version, 6, 1, "Debian GNU/Linux 12 (bookworm)"),
            "PellanorManager/1.2.3.4 (WIN.6.1; Debian GNU/Linux 12 (bookworm))");
}

TEST(UserAgent, ManagerVersionFromItsTextFile) {
  ClientWorld world;
  char previous[4096];
  ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
  // The version file is looked up in the current folder, which belongs to the whole process; hence
  // the move here and the return at the end, so later tests start where they expect.
  ASSERT_EQ(chdir(world.ProgramDir().c_str()), 0);
  // Without a Manager the agent says 0.0.0.0, whatever the launcher's own version.
  EXPECT_EQ(UserAgent().rfind("PellanorManager/0.0.0.0 (WIN.", 0), 0u) << UserAgent();
  // Three parts are filled up to four with a zero, and the line end is dropped. Since UserAgent
  // has already run once without the file, this also shows that the version is read anew.
  world.WriteFile(world.ProgramDir() + "PellanorManager.EXE.TXT", "2.1.7\n");
  EXPECT_EQ(UserAgent().rfind("PellanorManager/2.1.7.0 (WIN.", 0), 0u) << UserAgent();
  ASSERT_EQ(chdir(previous), 0);
}

}  // namespace
