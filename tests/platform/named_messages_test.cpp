/*
 * Sends named messages between X connections and checks which windows get them, what values arrive
 * and who may read them. The fixture starts an X server for each test and opens two connections to
 * it: windows are created and marked on the receiver, and broadcasts go out on the sender.
 * Requests are buffered per connection, so a test syncs the receiver before the sender searches
 * for windows, and Collect syncs both before it reads. Later tests repeat this under a real window
 * manager, inside FLTK's event loop and through the command line tool, where WaitUntil polls for
 * the state the next step needs.
 */
#include "platform/named_messages.h"

// GoogleTest first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <thread>

#include "testkit/temp_world.h"
#include "tool_runner.h"
#include "x_server.h"

namespace {

// Closing a connection also destroys the windows created on it, so tests do not destroy theirs one
// by one.
struct DisplayCloser {
  void operator()(::Display* d) const { if (d) XCloseDisplay(d); }
};
using Connection = std::unique_ptr<::Display, DisplayCloser>;

// ClientMessages that reached the windows of one connection, per window, in order.
std::map<Window, std::vector<XClientMessageEvent>> Collect(::Display* receiver, ::Display* sender) {
  // Once the sender's sync returns the server has queued every sent event; the receiver's
  // own sync reply comes after them on its connection.
  XSync(sender, False);
  XSync(receiver, False);
  std::map<Window, std::vector<XClientMessageEvent>> received;
  XEvent event;
  // Takes only client messages out of the queue and does not block. Since they are removed, a
  // later Collect on the same connection starts from none.
  while (XCheckTypedEvent(receiver, ClientMessage, &event))
    received[event.xclient.window].push_back(event.xclient);
  return received;
}

// Returns the first executable match in PATH order, or an empty string. Empty entries are skipped:
// "/a::/b" tries "/a/name", passes over the entry between the colons, then tries "/b/name".
std::string FindProgram(const std::string& name) {
  const char* path = getenv("PATH");
  std::string list = path ? path : "";
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = list.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

class NamedMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XServer>();
    // Skipping here also keeps the test body from running, so tests may use both connections
    // without checking them.
    if (!server_->Ok()) GTEST_SKIP() << "Xvfb is not available";
    receiver_.reset(XOpenDisplay(server_->Name().c_str()));
    sender_.reset(XOpenDisplay(server_->Name().c_str()));
    ASSERT_TRUE(receiver_ && sender_);
  }

  // The window belongs to the receiver's connection and stays unmapped until the caller maps it.
  // With override set, a window manager would leave it alone; the default lets it be framed.
  Window CreateWindow(Window parent, bool override = false) {
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = override;
    return XCreateWindow(receiver_.get(), parent, 0, 0, 20, 20, 0, CopyFromParent, InputOutput,
                         CopyFromParent, CWOverrideRedirect, &attributes);
  }

  TempWorld world_;  // the window manager keeps its files in this home
  // Declared before the connections so that it is destroyed after them: they close while their
  // server is still running.
  std::unique_ptr<XServer> server_;
  Connection receiver_, sender_;
};

TEST_F(NamedMessagesTest, BroadcastReachesOnlyMarkedMappedWindows) {
  struct Node {
    const char* name;
    // Parents have to come first, because the loop below looks up the parent's window when it
    // creates the child.
    int parent;  // index of an earlier node, -1 for the root window
    bool mapped;
    bool marked;
    bool reached;
  };
  // The rows mark the limits of the search. Row 7 sits two levels below the top-level window 5 and
  // is reached; row 11 sits three levels below window 8 and is not. A marked window ends the
  // search on its branch, so row 13 gets nothing although it is marked and mapped. An unmapped
  // window hides what is below it, as row 15 shows.
  const Node tree[] = {
      {"marked top-level", -1, true, true, true},                      // 0
      {"unmarked top-level", -1, true, false, false},                  // 1
      {"marked but unmapped top-level", -1, false, true, false},       // 2
      {"frame", -1, true, false, false},                               // 3
      {"client in a frame", 3, true, true, true},                      // 4
      {"outer frame", -1, true, false, false},                         // 5
      {"inner frame", 5, true, false, false},                          // 6
      {"client two levels below the frame", 6, true, true, true},      // 7
      {"deep frame", -1, true, false, false},                          // 8
      {"deep frame 2", 8, true, false, false},                         // 9
      {"deep frame 3", 9, true, false, false},                         // 10
      {"client three levels below the frame", 10, true, true, false},  // 11
      {"marked frame", -1, true, true, true},                          // 12
      {"marked child of a marked frame", 12, true, true, false},       // 13
      {"unmapped frame", -1, false, false, false},                     // 14
      {"client of an unmapped frame", 14, true, true, false},          // 15
      {"frame of an unmapped client", -1, true, false, false},         // 16
      {"unmapped client", 16, false, true, false},                     // 17
  };
  ::Display* dpy = receiver_.get();
  // Keeps the order of the tree, so an index means the same node in both.
  std::vector<Window> windows;
  std::set<unsigned long> expected;
  for (const Node& n : tree) {
    Window w = CreateWindow(n.parent < 0 ? DefaultRootWindow(dpy) : windows[n.parent]);
    if (n.marked) MarkWindowForMessages(dpy, w);
    if (n.mapped) XMapWindow(dpy, w);
    if (n.reached) expected.insert(w);
    windows.push_back(w);
  }
  // Creation, marks and mapping must have reached the server before the other connection looks for
  // them.
  XSync(dpy, False);

  std::vector<unsigned long> found = FindMessageWindows(sender_.get());
  // The set ignores order but would also hide a window listed twice, which is why the size is
  // compared as well.
  EXPECT_EQ(std::set<unsigned long>(found.begin(), found.end()), expected);
  EXPECT_EQ(found.size(), expected.size()) << "each window once";

  int reached = 0;
  unsigned long id = BroadcastNamedMessage(sender_.get(), "dim-gettingdocuments", 3, 0, &reached);
  // The True argument looks the atom up without creating it, so the check fails if the broadcast
  // did not intern the name.
  EXPECT_EQ(id, XInternAtom(dpy, "dim-gettingdocuments", True)) << "the same atom everywhere";
  EXPECT_EQ(reached, static_cast<int>(expected.size()));
  auto received = Collect(dpy, sender_.get());
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(tree[i].name);
    auto it = received.find(windows[i]);
    // Windows without a message have no entry in the map, which counts as zero here.
    size_t count = it == received.end() ? 0 : it->second.size();
    ASSERT_EQ(count, tree[i].reached ? 1u : 0u);
    if (!count) continue;
    const XClientMessageEvent& m = it->second[0];
    EXPECT_EQ(m.message_type, id);
    EXPECT_EQ(m.format, 32);
    EXPECT_EQ(m.data.l[0], 3);
    EXPECT_EQ(m.data.l[1], 0);
  }
}

TEST_F(NamedMessagesTest, ParametersTravelAsThirtyTwoBitValues) {
  struct Case {
    long p1, p2;
    long expected1, expected2;
  };
  // Only the low 32 bits travel, and they are read back as a signed number. 0x1'0000'0005 keeps 5,
  // and 0xFFFF'FFFF has all 32 bits set, which reads as -1.
  const Case cases[] = {
      {0, 0, 0, 0},
      {1024, 4096, 1024, 4096},
      {-1, 1, -1, 1},
      {INT_MAX, INT_MIN, INT_MAX, INT_MIN},
      {0x1'0000'0005L, 0xFFFF'FFFFL, 5, -1},  // wider values lose their upper half
  };
  ::Display* dpy = receiver_.get();
  Window w = CreateWindow(DefaultRootWindow(dpy));
  MarkWindowForMessages(dpy, w);
  XMapWindow(dpy, w);
  XSync(dpy, False);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p1);
    BroadcastNamedMessage(sender_.get(), "dim-documentdownload", c.p1, c.p2);
    auto received = Collect(dpy, sender_.get());
    // Must hold before the element is read: indexing the map with a window that got nothing yields
    // an empty list.
    ASSERT_EQ(received[w].size(), 1u);
    EXPECT_EQ(received[w][0].data.l[0], c.expected1);
    EXPECT_EQ(received[w][0].data.l[1], c.expected2);
  }
}

TEST_F(NamedMessagesTest, OnlyRegisteredNamesAreRead) {
  ::Display* dpy = receiver_.get();
  unsigned long registered = RegisterNamedMessage(dpy, "dim-reqdocretry");
  ASSERT_NE(registered, 0u);
  // Registering a name again is harmless and gives the same id; an empty name gives 0, which is no
  // valid atom.
  EXPECT_EQ(RegisterNamedMessage(dpy, "dim-reqdocretry"), registered);
  EXPECT_EQ(RegisterNamedMessage(dpy, ""), 0u);
  // Creates the atom on the server without registering it, so a valid atom alone is not enough for
  // a message to be read.
  Atom unregistered = XInternAtom(dpy, "someone-elses-message", False);

  // Builds the event in memory without sending it, so each row can vary one property: type, format
  // or connection.
  auto clientMessage = [&](Atom type, int format, ::Display* display) {
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.display = display;
    e.xclient.message_type = type;
    e.xclient.format = format;
    e.xclient.data.l[0] = 11;
    e.xclient.data.l[1] = 22;
    return e;
  };
  XEvent notClient = {};
  notClient.type = KeyPress;
  notClient.xany.display = dpy;
  struct Case {
    const char* name;
    XEvent event;
    bool read;
  };
  // The fourth row carries the same atom from the same server and differs only in its display
  // pointer, so registration counts per connection. Format 8 is refused because the parameters are
  // read as 32-bit items.
  const Case cases[] = {
      {"registered name", clientMessage(registered, 32, dpy), true},
      {"name never registered", clientMessage(unregistered, 32, dpy), false},
      {"registered name, format 8", clientMessage(registered, 8, dpy), false},
      {"registered on another connection", clientMessage(registered, 32, sender_.get()), false},
      {"not a client message", notClient, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedMessage m;
    ASSERT_EQ(ReadNamedMessage(&c.event, &m), c.read);
    if (!c.read) continue;
    EXPECT_STREQ(m.name, "dim-reqdocretry");
    EXPECT_EQ(m.id, registered);
    EXPECT_EQ(m.p1, 11);
    EXPECT_EQ(m.p2, 22);
  }
  EXPECT_FALSE(ReadNamedMessage(nullptr, nullptr));
}

// Under a reparenting window manager the marked window is the client inside the frame.
TEST_F(NamedMessagesTest, ReachesClientWindowsUnderAWindowManager) {
  std::string openbox = FindProgram("openbox");
  if (openbox.empty()) GTEST_SKIP() << "openbox is not available";
  // The window manager is started with this process's environment and finds the server through it.
  setenv("DISPLAY", server_->Name().c_str(), 1);
  // The manager's configuration and cache folders stay inside the test's home as well.
  struct Restore {
    std::string name, value;
    bool had;
    ~Restore() { had ? setenv(name.c_str(), value.c_str(), 1) : unsetenv(name.c_str()); }
  };
  // Held by pointer because Restore acts in its destructor: if the vector stored the objects
  // themselves, growing it would destroy the old copies and put the variables back too early.
  std::vector<std::unique_ptr<Restore>> restore;
  const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/.config"},
                                                          {"XDG_CACHE_HOME", "/.cache"}};
  for (const auto& [name, folder] : folders) {
    const char* old = getenv(name);
    restore.push_back(std::make_unique<Restore>(Restore{name, old ? old : "", old != nullptr}));
    // Has to follow the line above. The temporary Restore there is destroyed at the end of its
    // statement and writes the old value back, which would undo a setenv made earlier.
    setenv(name, (world_.Home() + folder).c_str(), 1);
  }
  pid_t wm = 0;
  char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
  ASSERT_EQ(posix_spawn(&wm, openbox.c_str(), nullptr, nullptr, argv, environ), 0);
  // Created only after the spawn has succeeded, so kill never gets pid 0, which would signal the
  // whole process group. It is declared after the Restore objects and thus runs before them;
  // waitpid makes sure the manager has ended before its folders change back.
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  } stop{wm};

  ::Display* dpy = receiver_.get();
  // Window managers that follow the EWMH convention set this property on the root window, so its
  // presence shows that one is running.
  Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
  ASSERT_TRUE(WaitUntil([&] {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    if (data) XFree(data);
    // The type stays 0 as long as the property does not exist; its value is not needed.
    return type != 0;
  })) << "window manager ready";

  Window marked = CreateWindow(DefaultRootWindow(dpy));
  Window unmarked = CreateWindow(DefaultRootWindow(dpy));
  MarkWindowForMessages(dpy, marked);
  // Framed means the manager has moved the window from the root into a window of its own.
  // IsViewable also requires every ancestor to be mapped, so a client in a frame that is not yet
  // shown does not count.
  auto framedAndViewable = [&](Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(dpy, w, &root, &parent, &children, &n);
    // The query allocates the child list even though only the parent is of interest.
    if (children) XFree(children);
    XWindowAttributes a;
    return parent != root && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
  };
  // A map request that reaches the manager while it is still starting is dropped; asking
  // again until the window is framed is harmless.
  ASSERT_TRUE(WaitUntil([&] {
    bool done = true;
    for (Window w : {marked, unmarked})
      if (!framedAndViewable(w)) {
        XMapWindow(dpy, w);
        done = false;
      }
    return done;
  }));

  // Both windows are framed and visible by now, so the mark is the only difference, and the result
  // must name the client window and not its frame.
  EXPECT_EQ(FindMessageWindows(sender_.get()), std::vector<unsigned long>{marked});
  BroadcastNamedMessage(sender_.get(), "dim-installingpellanor", 0, 0);
  auto received = Collect(dpy, sender_.get());
  EXPECT_EQ(received[marked].size(), 1u);
  EXPECT_EQ(received.count(unmarked), 0u);
}

// FLTK closes a window on a client message whose first parameter is WM_DELETE_WINDOW; the
// hook must take every registered message first, whatever its handler answers.
TEST(NamedMessagesFltk, HookConsumesRegisteredMessagesBeforeFltk) {
  TempWorld world;
  static XServer server;  // FLTK keeps one display connection for the whole process
  if (!server.Ok()) GTEST_SKIP() << "Xvfb is not available";
  // Must be set before FLTK opens its connection, since that is when the variable is read.
  setenv("DISPLAY", server.Name().c_str(), 1);
  fl_open_display();
  Fl_Window window(120, 80, "receiver");
  // An FLTK window has no X window until it is shown, so showing comes before marking.
  window.show();
  MarkWindowForMessages(&window);
  XSync(fl_display, False);
  ASSERT_EQ(RegisterNamedMessage("dim-autoinstallfinished"), RegisterNamedMessage(fl_display, "dim-autoinstallfinished"));
  // Ends each round below. Messages from one connection arrive in the order they were sent, so
  // once this one is seen the earlier ones have been dealt with.
  RegisterNamedMessage("dim-sentinel");

  Connection sender(XOpenDisplay(server.Name().c_str()));
  ASSERT_TRUE(sender);
  // Sent as the first parameter, this value makes the message look like a close request to FLTK.
  const long deleteAtom = static_cast<long>(XInternAtom(sender.get(), "WM_DELETE_WINDOW", False));

  struct Seen {
    std::string name;
    long p1, p2;
  };
  struct Case {
    const char* name;
    bool handlerAnswer;
  };
  const Case cases[] = {{"handler handles it", true}, {"handler declines it", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Seen> seen;
    // The handler refers to variables of this round; the next round replaces it before events are
    // processed again.
    InstallNamedMessageHandler([&](const char* name, long p1, long p2) {
      seen.push_back({name, p1, p2});
      return c.handlerAnswer;
    });
    int reached = 0;
    BroadcastNamedMessage(sender.get(), "dim-autoinstallfinished", deleteAtom, 9, &reached);
    EXPECT_EQ(reached, 1);
    // A name this process never registered passes on to FLTK and not to the handler.
    BroadcastNamedMessage(sender.get(), "not-ours", 1, 2);
    BroadcastNamedMessage(sender.get(), "dim-sentinel", 0, 0);
    XSync(sender.get(), False);
    ASSERT_TRUE(WaitUntil([&] {
      Fl::wait(0.01);
      return !seen.empty() && seen.back().name == "dim-sentinel";
    }));
    // The registered message and the sentinel. A third entry would mean that the unregistered name
    // had reached the handler.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].name, "dim-autoinstallfinished");
    EXPECT_EQ(seen[0].p1, deleteAtom);
    EXPECT_EQ(seen[0].p2, 9);
    EXPECT_TRUE(window.shown()) << "FLTK must not have taken it as a close request";
  }
  // The last handler still refers to variables of a finished round, so it is removed before the
  // event loop runs again.
  InstallNamedMessageHandler(nullptr);

  // Our own broadcast reaches our own marked window too.
  std::vector<std::string> own;
  InstallNamedMessageHandler([&](const char* name, long, long) {
    own.push_back(name);
    return true;
  });
  BroadcastNamedMessage("PellanorReaderQuit", 0, 0);
  EXPECT_TRUE(WaitUntil([&] {
    Fl::wait(0.01);
    return !own.empty();
  }));
  EXPECT_EQ(own, std::vector<std::string>{"PellanorReaderQuit"});
  InstallNamedMessageHandler(nullptr);

  // Why the hook matters: the same parameters under a name FLTK gets to see close the window.
  ASSERT_TRUE(window.shown());
  BroadcastNamedMessage(sender.get(), "not-ours", deleteAtom, 0);
  XSync(sender.get(), False);
  EXPECT_TRUE(WaitUntil([&] {
    Fl::wait(0.01);
    return !window.shown();
  }));
}

// pellanor-notify, as installers and scripts use it: one process listens, others send.
TEST_F(NamedMessagesTest, NotifyToolSendsAndListens) {
  struct Message {
    const char* name;
    const char* p1;
    const char* p2;
  };
  struct Case {
    const char* name;
    std::vector<std::string> listen;
    std::vector<Message> sent;
    const char* output;
    int exitCode;
  };
  // Without --count the listener stops after one match: in the second row dim-reqdocretry is
  // ignored and dim-nodocuments ends the run. There "0x10" is read as hexadecimal 16, and the
  // missing second parameter counts as 0. In the last row no match arrives within 0.3 seconds, so
  // the output is empty and the exit code is 1.
  const Case cases[] = {
      {"two messages of one name", {"dim-updatedownload", "--count", "2"},
       {{"dim-updatedownload", "512", "2048"}, {"dim-updatedownload", "-1", "0"}},
       "dim-updatedownload 512 2048\ndim-updatedownload -1 0\n", 0},
      {"other names are not counted", {"dim-nodocuments"},
       {{"dim-reqdocretry", "1", "1"}, {"dim-nodocuments", "0x10", ""}}, "dim-nodocuments 16 0\n", 0},
      {"any name", {"*", "--count", "2"},
       {{"PellanorReaderQuit", "", ""}, {"dim-gettingdocuments", "3", ""}},
       "PellanorReaderQuit 0 0\ndim-gettingdocuments 3 0\n", 0},
      {"nothing before the timeout", {"dim-documentsfinished", "--timeout", "0.3"},
       {{"dim-reqdocretry", "", ""}}, "", 1},
  };
  setenv("DISPLAY", server_->Name().c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous listener's window is gone before the next one starts.
    ASSERT_TRUE(WaitUntil([&] { return FindMessageWindows(sender_.get()).empty(); }));
    std::vector<std::string> argv = {NOTIFY_TOOL, "--listen"};
    argv.insert(argv.end(), c.listen.begin(), c.listen.end());
    std::string output;
    // No row expects this value, so a run that leaves it unset fails.
    int exitCode = -2;
    // Runs in a thread because RunTool returns only when the listener has exited. The thread
    // writes output and exitCode, so they are not read until after the join.
    std::thread listener([&] { exitCode = RunTool(argv, &output); });
    // Messages sent before the listener has marked its window would be lost. The result is only
    // stored here: a failed assertion would leave the function with the thread still joinable,
    // which ends the whole process.
    bool ready = WaitUntil([&] { return FindMessageWindows(sender_.get()).size() == 1; });
    for (const Message& m : c.sent) {
      std::vector<std::string> send = {NOTIFY_TOOL, m.name};
      // An empty string stands for a parameter left off the command line, so the tool's own
      // default is tested.
      if (*m.p1) send.push_back(m.p1);
      if (*m.p2) send.push_back(m.p2);
      EXPECT_EQ(RunTool(send), 0);
    }
    listener.join();
    ASSERT_TRUE(ready);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(exitCode, c.exitCode);
  }
  // Wrong usage has its own exit code, 2, distinct from the 1 of a timeout.
  EXPECT_EQ(RunTool({NOTIFY_TOOL}), 2);
  EXPECT_EQ(RunTool({NOTIFY_TOOL, "name", "not-a-number"}), 2);
}

}  // namespace
