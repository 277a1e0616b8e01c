// The waits of a request keep a window live: they dispatch its events and timers while the
// reply is awaited, a handler can cancel them, and a service exchange has a total limit
// however steadily its bytes trickle in. Against the scripted responder, with a real
// window on the test's own X server where one is needed.
#include <gtest/gtest.h>
// After gtest: Xlib defines macros (None, Status) that clash with its names.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/service_client.h"
#include "platform/http_transport.h"
#include "platform/message_pump.h"
#include "support/error_context.h"
#include "testkit/client_world.h"
#include "testkit/launcher_run.h"
#include "testkit/standin_process.h"
#include "testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A reply whose body comes two bytes at a time, pauseMs apart.
std::string TricklingReply(int pieces, int pauseMs) {
  std::string script = "HTTP/1.1 200 OK\n@body\n";
  for (int i = 0; i < pieces; ++i) script += "OK\\\n@pause " + std::to_string(pauseMs) + "\n";
  return script;
}

// A request on a fresh connection to the responder; the Send result.
struct Exchange {
  HttpSession session;
  std::unique_ptr<HttpConnection> connection;
  Exchange(int port, int timeoutMs) : session("wait-test", timeoutMs) {
    connection = HttpConnection::Open(session, "127.0.0.1", port);
  }
  bool Send(long long limitMs = 0) {
    if (!connection || !connection->OpenRequest("GET", "/services/x?version=3.2")) return false;
    connection->LimitExchange(limitMs);
    return connection->Send(std::string(), nullptr, 0);
  }
  // The body until its end: the bytes read, or -1 when a read failed.
  long long ReadAll() {
    char block[64];
    long long total = 0;
    for (;;) {
      long n = connection->Read(block, sizeof block);
      if (n < 0) return -1;
      if (n == 0) return total;
      total += n;
    }
  }
};

// A shown window on the shared X server: the display connection the waits watch.
class WindowWait : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SharedXvfb()) GTEST_SKIP() << "no X server for the window";
    window_ = std::make_unique<Fl_Window>(40, 40, 200, 100, "wait");
    window_->show();
    ASSERT_TRUE(WaitFor([&] { return window_->shown() && fl_xid(window_.get()) != 0; }, [] { Fl::wait(0.02); }));
    Fl::flush();
    AllowWaits();
  }
  void TearDown() override {
    AllowWaits();
    Fl::remove_timeout(Tick, this);
    Fl::remove_timeout(Cancel, this);
    window_.reset();
  }

  // A timer every 10 ms, run only by a message dispatch: its times show when the event
  // loop ran during a wait.
  void StartTicks() { Fl::add_timeout(0.01, Tick, this); }
  static void Tick(void* self) {
    auto* t = static_cast<WindowWait*>(self);
    t->ticks_.push_back(Clock::now());
    if (t->window_->x() == kMovedX) t->movedSeen_ = true;
    Fl::repeat_timeout(0.01, Tick, self);
  }
  long long LongestGapMs(Clock::time_point from, Clock::time_point to) const {
    long long longest = 0;
    Clock::time_point last = from;
    for (Clock::time_point t : ticks_) {
      if (t < from || t > to) continue;
      longest = std::max<long long>(longest, std::chrono::duration_cast<std::chrono::milliseconds>(t - last).count());
      last = t;
    }
    return std::max<long long>(
        longest, std::chrono::duration_cast<std::chrono::milliseconds>(to - last).count());
  }
  // What the wizard's close does, from inside the wait's dispatch.
  static void Cancel(void*) { CancelWaits(); }

  static constexpr int kMovedX = 321;
  std::unique_ptr<Fl_Window> window_;
  std::vector<Clock::time_point> ticks_;
  bool movedSeen_ = false;
};

TEST_F(WindowWait, ARequestWaitingForItsReplyDispatchesTheWindowsEventsAndTimers) {
  ResponderProcess responder("@pause 1500\nHTTP/1.1 200 OK\n@body\nOK\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  // Another client moves the window once the request is out: the wait must handle the
  // move's event from the display, not just run timers.
  const Window xid = fl_xid(window_.get());
  const std::string display = SharedXvfb()->DisplayName();
  std::thread mover([&] {
    if (!WaitUntil([&] { return responder.Requests().size() == 1; }, 10000)) return;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return;
    XMoveWindow(d, xid, kMovedX, 77);
    XSync(d, False);
    XCloseDisplay(d);
  });
  Exchange exchange(responder.Port(), 30000);
  StartTicks();
  const Clock::time_point start = Clock::now();
  const bool sent = exchange.Send();
  const Clock::time_point end = Clock::now();
  mover.join();
  ASSERT_TRUE(sent) << exchange.connection->ErrorText();
  EXPECT_EQ(exchange.connection->StatusCode(), 200);
  EXPECT_GE(MsSince(start), 1400);
  // Without the dispatch no timer would run until the reply: one gap of the whole wait.
  EXPECT_GE(ticks_.size(), 20u);
  EXPECT_LT(LongestGapMs(start, end), 500);
  EXPECT_TRUE(movedSeen_) << "the window's move was not handled during the wait";
}

TEST_F(WindowWait, AHandlerThatCancelsEndsTheRequestAtOnceAndNoLaterOneIsSent) {
  struct Case {
    const char* what;
    std::string script;
    bool headArrives;
  } cases[] = {
      {"waiting for the head", "@connection 0\n@stall\n@connection *\nHTTP/1.1 200 OK\n@body\nOK\n", false},
      {"waiting for the body",
       "@connection 0\nHTTP/1.1 200 OK\nContent-Length: 100\n\nsome\\\n@stall\n@connection *\nHTTP/1.1 200 OK\n@body\nOK\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AllowWaits();
    ResponderProcess responder(c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    Exchange exchange(responder.Port(), 30000);
    Fl::add_timeout(0.2, Cancel, this);
    const Clock::time_point start = Clock::now();
    bool sent = exchange.Send();
    long long body = sent ? exchange.ReadAll() : 0;
    // The stall would hold the request for the whole 30 s time-out.
    EXPECT_LT(MsSince(start), 5000);
    EXPECT_EQ(sent, c.headArrives);
    if (c.headArrives) {
      EXPECT_EQ(body, -1);
    }
    EXPECT_NE(exchange.connection->ErrorText().find("cancelled"), std::string::npos)
        << exchange.connection->ErrorText();

    // Nothing more goes out while the waits stay cancelled.
    Exchange later(responder.Port(), 30000);
    EXPECT_FALSE(later.Send());
    EXPECT_EQ(responder.Requests().size(), 1u);
    AllowWaits();
    Exchange allowed(responder.Port(), 30000);
    EXPECT_TRUE(allowed.Send());
    EXPECT_EQ(allowed.ReadAll(), 4);
  }
}

TEST(HttpWait, AnExchangeLimitEndsATricklingReply) {
  AllowWaits();
  struct Case {
    const char* what;
    long long limitMs;
    bool whole;
  } cases[] = {
      {"a limit below the trickle's length", 400, false},
      {"no limit", 0, true},
      {"the largest int time-out doubled", 2LL * INT_MAX, true},
      {"a limit no clock could add", LLONG_MAX, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 1.2 s of body, never idle for anywhere near the 5 s time-out, even on a loaded machine.
    ResponderProcess responder(TricklingReply(12, 100));
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    Exchange exchange(responder.Port(), 5000);
    ASSERT_TRUE(exchange.Send(c.limitMs)) << exchange.connection->ErrorText();
    EXPECT_EQ(exchange.ReadAll(), c.whole ? 24 : -1);
    if (!c.whole) {
      EXPECT_NE(exchange.connection->ErrorText().find("not complete within 400 ms"), std::string::npos)
          << exchange.connection->ErrorText();
    }
  }
}

// The service requests carry the limit: twice TimeoutMs for the whole exchange.
TEST(HttpWait, AServiceReplyMustBeCompleteWithinTwiceTheTimeout) {
  AllowWaits();
  ClientWorld world;
  world.SetService("TimeoutMs", "300");
  std::string tricklingHead = "HTTP/1.1 200 OK\n";
  for (int i = 0; i < 20; ++i) tricklingHead += "X-Slow: " + std::to_string(i) + "\n@pause 100\n";
  tricklingHead += "@body\nOK\n";
  struct Case {
    const char* what;
    std::string script;
    int status;
    int lastFailure;
  } cases[] = {
      {"a body trickling for 2 s", TricklingReply(20, 100), 501, SERR_InternetReadFile},
      {"a head trickling for 2 s", tricklingHead, 501, SERR_SendRequest},
      {"a reply in time", "@pause 100\nHTTP/1.1 200 OK\n@body\nOK\n", 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResponderProcess responder(c.script);
    ASSERT_TRUE(responder.Ready()) << responder.Error();
    ServiceClient client;
    client.Configure("127.0.0.1", responder.Port(), "reader@example.fr", "pw", nullptr, nullptr);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(client.GenericGetService("swi/SWI-C-REQIDENTITY.TXT", RequestOptions()), c.status);
    EXPECT_EQ(client.lastFailure, c.lastFailure);
    EXPECT_LT(MsSince(start), 1900);  // well before the trickle would have ended
  }
}

TEST(HttpWait, AHugeTimeoutStillLetsAReplyThrough) {
  AllowWaits();
  ClientWorld world;
  world.SetService("TimeoutMs", std::to_string(INT_MAX));
  ResponderProcess responder("@pause 50\nHTTP/1.1 200 OK\n@body\nOK\n");
  ASSERT_TRUE(responder.Ready()) << responder.Error();
  ServiceClient client;
  client.Configure("127.0.0.1", responder.Port(), "reader@example.fr", "pw", nullptr, nullptr);
  EXPECT_EQ(client.GenericGetService("swi/SWI-C-REQIDENTITY.TXT", RequestOptions()), 200);
  EXPECT_STREQ(client.FirstLine(), "OK");
}

}  // namespace
