// The service hosts of launcher.ini are checked with the rules a shop's build values are
// checked with; each problem says what to write instead.
#include "config/host_syntax.h"

#include <gtest/gtest.h>

namespace {

TEST(HostSyntaxTest, HostTable) {
  struct Case {
    const char* value;
    const char* problem;  // the start of the problem; empty: usable
  } cases[] = {
      {"switch.galmor.example", ""},
      {"127.0.0.1", ""},
      {"127.0.0.1:50283", ""},
      {"https://switch.galmor.example", ""},
      {"HTTPS://switch.galmor.example:8443", ""},
      {"[::1]:8080", ""},
      {"https://[::1]", ""},
      {"switch galmor", "\"switch galmor\" is not a host: write host, host:port or https://host[:port]"},
      {"", "\"\" is not a host: write host"},
      {"http://update.x", "\"http://update.x\": plain HTTP is the default, so write the host without http:// (update.x), or https://update.x for HTTPS"},
      {"ftp://update.x", "\"ftp://update.x\" is not a host"},
      {"update.x:0", "\"update.x:0\": the port must be 1 to 65535"},
      {"update.x:65536", "\"update.x:65536\": the port must be 1 to 65535"},
      {"update.x:", "\"update.x:\": the port must be 1 to 65535"},
      {"update.x:80a", "\"update.x:80a\" is not a host"},
      {"update.x/path", "\"update.x/path\" is not a host"},
      {".update.x", "\".update.x\" is not a host name"},
      {"update..x", "\"update..x\" is not a host name"},
      {"[]", "\"[]\" is not a host"},
      {"[::g]", "\"[::g]\" is not a host"},
  };
  for (const Case& c : cases) {
    const std::string problem = HostProblem(c.value);
    if (*c.problem == '\0')
      EXPECT_EQ("", problem) << c.value;
    else
      EXPECT_EQ(0u, problem.rfind(c.problem, 0)) << c.value << ": " << problem;
  }
}

TEST(HostSyntaxTest, SwitchPatternTable) {
  struct Case {
    const char* pattern;
    const char* problem;
  } cases[] = {
      {"switch%d.galmor.example", ""},
      {"127.0.0.1:8080", ""},  // no number: every numbered host is this one
      {"switch%d-%d.galmor.example", "\"switch%d-%d.galmor.example\" must hold exactly one %d"},
      {"switch%s.galmor.example", "with %d as 1: \"switch%s.galmor.example\" is not a host"},
      {"http://switch%d.x", "with %d as 1: \"http://switch1.x\": plain HTTP is the default"},
  };
  for (const Case& c : cases) {
    const std::string problem = SwitchPatternProblem(c.pattern);
    if (*c.problem == '\0')
      EXPECT_EQ("", problem) << c.pattern;
    else
      EXPECT_EQ(0u, problem.rfind(c.problem, 0)) << c.pattern << ": " << problem;
  }
}

}  // namespace
