// The demo installer as the launcher meets it: the build-signed file verified against the
// build's demo CA, started from its sealed copy, reporting what it received and playing
// its messages to the marked windows.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>

#include "platform/child_process.h"
#include "platform/code_signature.h"
#include "platform/named_messages.h"
#include "signing_kit.h"
#include "testkit/temp_world.h"
#include "x_server.h"

namespace {

const std::string kSignedInstaller =
    std::string(LAUNCHER_BINARY_DIR) + "/demo/files/_launcher_PellanorAutoInstall.exe";
const std::string kDemoCa = std::string(LAUNCHER_BINARY_DIR) + "/demo/pki/ca.pem";

// One client message as the window got it: the text of its type atom and the first two longs of
// its data.
struct Received {
  std::string name;
  long p1, p2;
};

// Gives each test its own X server, a marked window on it and a fresh run folder. A test sets the
// PELLANOR_DEMO_ variables, calls Start, waits for the child, then calls Drain before it looks at
// received_.
class DemoInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<XServer>();
    if (!server_->Ok()) GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", server_->Name().c_str(), 1);
    display_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_TRUE(display_);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    MarkWindowForMessages(display_, window_);
    XMapWindow(display_, window_);
    // The round trip makes sure the server has the window and its mark before an installer starts
    // looking for windows to send to.
    XSync(display_, False);
    run_ = world_.Root() + "/_plntmp/1700000000";
    std::filesystem::create_directories(run_);
  }
  // Runs after a skipped SetUp too, when display_ is still null. The connection is closed while
  // server_ still lives, because Xlib by default ends the process when it loses its server.
  void TearDown() override {
    child_.Terminate();
    if (display_) XCloseDisplay(display_);
    // The environment outlasts the fixture, so a sequence or pace left set would steer the next
    // test's installer.
    unsetenv("PELLANOR_DEMO_SEQUENCE");
    unsetenv("PELLANOR_DEMO_PACE_MS");
  }

  // Verifies a copy of the build's signed installer and starts it in the run folder.
  void Start(const std::vector<std::string>& argv) {
    std::string copy = run_ + "/_launcher_PellanorAutoInstall.exe";
    // Overwriting lets a test call Start several times in the same run folder.
    std::filesystem::copy_file(kSignedInstaller, copy,
                               std::filesystem::copy_options::overwrite_existing);
    SignatureCheck check = VerifyCodeSignature(copy, "Pellanor Installer", TrustAnchors{kDemoCa, ""});
    ASSERT_TRUE(check.ok()) << check.detail;
    std::string error;
    // What runs is the program the signature check handed back, not the path of the copy.
    ASSERT_TRUE(child_.Start(check.program, argv, run_, &error)) << error;
  }

  // Takes the messages that have arrived so far (any name) into received_.
  void Drain() {
    // Brings the events the server has already sent into the local queue. The loop then takes
    // client messages only and leaves other event types queued.
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, ClientMessage, &event)) {
      char* name = XGetAtomName(display_, event.xclient.message_type);
      received_.push_back({name ? name : "", event.xclient.data.l[0], event.xclient.data.l[1]});
      if (name) XFree(name);
    }
  }

  // Joins only neighbouring repeats, so the order stays checkable however many progress messages a
  // run sends: A, B, B, A becomes A, B, A.
  std::vector<std::string> CollapsedNames() const {
    std::vector<std::string> names;
    for (const Received& r : received_)
      if (names.empty() || names.back() != r.name) names.push_back(r.name);
    return names;
  }

  // Reads the file anew at each call, so after a second Start it shows the later run. A missing
  // file reads as an empty string.
  std::string Report() const { return SigningKit::Read(run_ + "/demo-installer-report.txt"); }

  TempWorld world_;
  std::unique_ptr<XServer> server_;
  ::Display* display_ = nullptr;
  Window window_ = 0;
  std::string run_;
  ChildProcess child_;
  std::vector<Received> received_;
};

// The first entry is argv[0]. The password and the path contain spaces, which shows that each
// argument arrives whole; the password's 12 characters are the modepw_length the report must give.
const std::vector<std::string> kArguments = {
    "_launcher_PellanorAutoInstall.exe", "-bshopid", "2", "-mode", "pln", "-modeid",
    "demo@trevan.example", "-modepw", "Trevan 2026!", "-path", "/opt/my launcher/pellanor-launcher",
    "-pver", "1.0", "-saveaccount"};

TEST_F(DemoInstallerTest, PlaysEachSequenceAndReportsItsCommandLine) {
  struct Case {
    const char* sequence;
    std::vector<std::string> names;
    int documents;  // documents downloaded, each starting again from zero
  };
  const std::vector<std::string> head = {"dim-installingpellanor", "dim-updatedownload",
                                         "dim-pellanorinstalled"};
  // Every sequence opens with the same three names, so the table lists only what follows them.
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  const Case cases[] = {
      {"full", with({"dim-gettingdocuments", "dim-documentdownload", "dim-documentsfinished",
                     "dim-autoinstallfinished"}),
       3},
      {"nodocs", with({"dim-nodocuments"}), 0},
      {"retries", with({"dim-gettingdocuments", "dim-reqdocretry", "dim-documentdownload",
                        "dim-documentsfinished", "dim-autoinstallfinished"}),
       3},
      {"giveup", with({"dim-gettingdocuments", "dim-reqdocretry", "dim-reqdocnomoreretry",
                       "dim-documentsfinished"}),
       0},
  };
  setenv("PELLANOR_DEMO_PACE_MS", "0", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sequence);
    // Drain appends, so without this the previous sequence's messages would count towards this
    // one.
    received_.clear();
    setenv("PELLANOR_DEMO_SEQUENCE", c.sequence, 1);
    Start(kArguments);
    ASSERT_TRUE(child_.WaitForExit(20000));
    EXPECT_TRUE(WIFEXITED(child_.WaitStatus()) && WEXITSTATUS(child_.WaitStatus()) == 0);
    Drain();
    EXPECT_EQ(CollapsedNames(), c.names);

    std::string report = Report();
    for (const char* line : {"bshopid=2\n", "mode=pln\n", "modeid=demo@trevan.example\n",
                             "modepw_length=12\n", "path=/opt/my launcher/pellanor-launcher\n",
                             "pver=1.0\n", "saveaccount=yes\n", "ended=finished\n"})
      EXPECT_NE(report.find(line), std::string::npos) << line << report;
    EXPECT_EQ(report.find("Trevan 2026!"), std::string::npos) << "never the password itself";
    EXPECT_EQ(report.find("unknown="), std::string::npos) << report;
    // Compares with the raw number of messages, not the collapsed names: each one the installer
    // counts must have reached the window once.
    EXPECT_NE(report.find("sent=" + std::to_string(received_.size()) + "\n"), std::string::npos);

    // Progress ends at its total; each document starts again from zero.
    long lastUpdate = -1, total = 0;
    int documentStarts = 0;
    for (const Received& r : received_) {
      if (r.name == "dim-updatedownload") lastUpdate = r.p1, total = r.p2;
      // A first value of 0 marks a new document, so "full" must show three zeros. "giveup"
      // announces 3 documents as well but starts none.
      if (r.name == "dim-documentdownload" && r.p1 == 0) ++documentStarts;
      if (r.name == "dim-gettingdocuments") {
        EXPECT_EQ(r.p1, 3);
      }
    }
    EXPECT_EQ(lastUpdate, total);
    EXPECT_EQ(documentStarts, c.documents);
  }
}

// The demo's installer that dies: half-way through the installation at its first run in a
// folder, whole at the next.
TEST_F(DemoInstallerTest, StopOnceStopsTheFirstRunOnly) {
  setenv("PELLANOR_DEMO_PACE_MS", "0", 1);
  setenv("PELLANOR_DEMO_SEQUENCE", "stop-once", 1);
  received_.clear();
  Start(kArguments);
  ASSERT_TRUE(child_.WaitForExit(20000));
  EXPECT_EQ(4, child_.ExitCode());
  Drain();
  EXPECT_EQ(CollapsedNames(), (std::vector<std::string>{"dim-installingpellanor", "dim-updatedownload"}));
  EXPECT_NE(Report().find("ended=stopped\n"), std::string::npos) << Report();

  // The second run uses the same run_, where the first one stopped; that shared folder is what the
  // test depends on.
  received_.clear();
  Start(kArguments);
  ASSERT_TRUE(child_.WaitForExit(20000));
  EXPECT_EQ(0, child_.ExitCode());
  Drain();
  EXPECT_EQ(CollapsedNames().back(), "dim-autoinstallfinished");
  EXPECT_NE(Report().find("ended=finished\n"), std::string::npos) << Report();
}

TEST_F(DemoInstallerTest, WithoutPasswordTheReportSaysSo) {
  // PELLANOR_DEMO_SEQUENCE stays unset here, so the installer plays its default. The arguments
  // leave out -modepw altogether, which the report must show as "none" and not as a length.
  setenv("PELLANOR_DEMO_PACE_MS", "0", 1);
  Start({"installer", "-bshopid", "2", "-mode", "pln", "-modeid", "code-1234", "-path", "/p",
         "-pver", "1.0", "-saveaccount"});
  ASSERT_TRUE(child_.WaitForExit(20000));
  EXPECT_NE(Report().find("modepw_length=none\n"), std::string::npos) << Report();
}

TEST_F(DemoInstallerTest, EndsOnPellanorReaderQuit) {
  setenv("PELLANOR_DEMO_PACE_MS", "60000", 1);  // it would wait a minute after each message
  Start(kArguments);
  // The first message shows that its window is up, marked and listening.
  ASSERT_TRUE(WaitUntil([&] {
    Drain();
    return !received_.empty();
  }));
  EXPECT_EQ(received_[0].name, "dim-installingpellanor");
  BroadcastNamedMessage(display_, "PellanorReaderQuit", 0, 0);
  XSync(display_, False);
  // The limit of 10 seconds is far below the 60-second pace, so an exit in time cannot come from
  // the pause running out. One message sent confirms that the quit arrived during the first pause.
  ASSERT_TRUE(child_.WaitForExit(10000));
  EXPECT_NE(Report().find("ended=quit\n"), std::string::npos) << Report();
  EXPECT_NE(Report().find("sent=1\n"), std::string::npos) << Report();
}

}  // namespace
