/*
 * Checks how nested client and socket contexts, together with their last error, become one text
 * record and how that record reaches a log. Entering a context pushes an id and its owner, setting
 * an error stores code, line, details and comment, and the record is then built from both. A
 * report writes only when a log has been chosen and the error is new for its part. Log tests share
 * one process-wide context, which has to be reset after each test. The rest covers log pruning by
 * date and the texts for error codes.
 */
#include "support/error_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "log_stamp.h"
#include "testkit/temp_world.h"

namespace {

// A service client as the context records see it.
struct FakeClient : SocketOwner {
  std::string command, login, partner, device, deviceVersion, host, content, statusText;
  int port = 0, contentLength = 0, status = 0;
  // The returned pointer belongs to the string member, so it is valid only while this object lives
  // and the string is unchanged.
  const char* ContextCommand() const override { return command.c_str(); }
  const char* ContextLogin() const override { return login.c_str(); }
  const char* ContextPartnerIdentity() const override { return partner.c_str(); }
  const char* ContextDeviceId() const override { return device.c_str(); }
  const char* ContextDeviceIdVersion() const override { return deviceVersion.c_str(); }
  const char* ContextHost() const override { return host.c_str(); }
  int ContextPort() const override { return port; }
  std::string ContextContent() const override { return content; }
  int ContextContentLength() const override { return contentLength; }
  int ContextHttpStatus() const override { return status; }
  const char* ContextStatusText() const override { return statusText.c_str(); }
};

FakeClient FullClient() {
  FakeClient c;
  c.command = "swi/SWI-C-CHECKFLAGS.PHP";
  c.login = "ann@example.com";
  c.partner = "TREVAN";
  c.device = "DEV1";
  c.deviceVersion = "3";
  c.host = "switch.example";
  c.port = 80;
  c.content = "a \"quoted\" body";
  c.contentLength = 15;
  c.status = 404;
  c.statusText = "Not Found";
  return c;
}

TEST(ErrorContextRecord, LineFormats) {
  const FakeClient full = FullClient();
  const FakeClient empty;
  // The address of an int is enough as a client owner, since client records show no values taken
  // from it. A socket owner must be a SocketOwner, because its details are asked from it.
  const int owner = 0;
  struct Case {
    const char* name;
    std::function<void(ErrorContext&)> setup;
    std::string expected;
  } cases[] = {
      {"nothing entered", [](ErrorContext&) {}, "CONTEXT("},
      {"client stack only",
       [&](ErrorContext& e) {
         // Ids are listed from the outermost context to the innermost, and the names follow in the
         // same order: "1/4" goes with "Start/SwiCheckFlags".
         e.EnterClient(&owner, CLI_Start);
         e.EnterClient(&owner, CLI_SwiCheckFlags);
       },
       "CONTEXT(CLIENT(stack=\"1/4\",stacknames=\"Start/SwiCheckFlags\")"},
      {"socket error with server",
       [&](ErrorContext& e) {
         // An empty client still yields its items: the login is "" and the server is ":0", the
         // empty host joined to port 0. The login appears although only CTX_SERVER was asked for.
         e.EnterSocket(&empty, SOCK_GenericGetService);
         e.SetSocketError(SERR_InternetConnect, CTX_SERVER, 477, nullptr);
       },
       "CONTEXT(SOCKET(stack=\"5\",stacknames=\"GenericGetService\",err=\"12\",errname=\"InternetConnect\","
       "line=\"477\",login=\"\",server=\":0\")"},
      {"every detail item, in order",
       [&](ErrorContext& e) {
         // The flags are combined in a different order from the output on purpose: the record has
         // a fixed order of items, from cmd to status. Quotes inside the content are copied as
         // they are, so a reader cannot split the record at quotes alone.
         e.EnterSocket(&full, SOCK__connect);
         e.EnterSocket(&full, SOCK_CheckStatus);
         e.SetSocketError(SERR_StatusNot200,
                          CTX_STATUS | CTX_CONTENTLENGTH | CTX_CONTENT | CTX_SERVER | CTX_KEY | CTX_LOGINXEL | CTX_CMD,
                          90, nullptr);
       },
       "CONTEXT(SOCKET(stack=\"1/2\",stacknames=\"_connect/CheckStatus\",err=\"2\",errname=\"StatusNot200\","
       "line=\"90\",cmd=\"swi/SWI-C-CHECKFLAGS.PHP\",login=\"ann@example.com\",loginxel=\"TREVAN\","
       "key=\"DEV1\",keyver=\"3\",server=\"switch.example:80\",content=\"a \"quoted\" body\","
       "contentlength=\"15\",status=\"404:Not Found\")"},
      {"no details, no login item",
       [&](ErrorContext& e) {
         // With no detail flags even the login is left out, unlike the cases where at least one
         // flag is set.
         e.EnterSocket(&full, SOCK_ReceiveFile);
         e.SetSocketError(SERR_BadMD5, 0, 12, nullptr);
       },
       "CONTEXT(SOCKET(stack=\"15\",stacknames=\"ReceiveFile\",err=\"7\",errname=\"BadMD5\",line=\"12\")"},
      {"comment has a blank before its comma",
       [&](ErrorContext& e) {
         // The comment comes straight after the line number, before the login and the other
         // details, and the blank stands in front of its comma.
         e.EnterSocket(&full, SOCK_GenericGet);
         e.SetSocketError(SERR_Read16Bytes, 0x100, 5, "short");
       },
       "CONTEXT(SOCKET(stack=\"3\",stacknames=\"GenericGet\",err=\"5\",errname=\"Read16Bytes\",line=\"5\" "
       ",comment=\"short\",login=\"ann@example.com\",contentlength=\"15\")"},
      {"client details are stored, not shown; client before socket",
       [&](ErrorContext& e) {
         e.EnterClient(&owner, CLI_GetUpdate);
         e.SetClientError(CLIERR_NULLACCOUNT, CTX_SERVER, 33, nullptr);
         e.EnterSocket(&full, SOCK_ReceiveFile);
       },
       "CONTEXT(CLIENT(stack=\"13\",stacknames=\"GetUpdate\",err=\"1\",errname=\"NULLACCOUNT\",line=\"33\"),"
       "SOCKET(stack=\"15\",stacknames=\"ReceiveFile\")"},
      {"ids and codes outside the tables have empty names",
       [&](ErrorContext& e) {
         // An id without a name still takes its place in the list, so two of them leave only the
         // separator, "/". The numbers themselves remain readable in the stack.
         e.EnterClient(&owner, 7);
         e.EnterClient(&owner, 99);
         e.SetClientError(3, 0, 1, nullptr);
       },
       "CONTEXT(CLIENT(stack=\"7/99\",stacknames=\"/\",err=\"3\",errname=\"\",line=\"1\")"},
      {"a function error without a function context is not shown",
       [&](ErrorContext& e) { e.SetFunctionError(FUNCERR_OpenReadFile, 0, 8, nullptr); }, "CONTEXT("},
      {"left contexts leave no record but keep their error",
       [&](ErrorContext& e) {
         e.EnterSocket(&full, SOCK_GenericGet);
         e.SetSocketError(SERR_Connect, 0, 8, nullptr);
         e.LeaveSocket();
         e.EnterSocket(&full, SOCK_GenericPOST);
       },
       "CONTEXT(SOCKET(stack=\"7\",stacknames=\"GenericPOST\",err=\"4\",errname=\"Connect\",line=\"8\")"},
  };
  for (const Case& c : cases) {
    // A new context for each case is needed because errors outlive the contexts in which they were
    // set.
    ErrorContext context;
    c.setup(context);
    EXPECT_EQ(context.ContextLine(), c.expected) << c.name;
  }
}

// An error counts as new when its code or its line differs from the last one of the same part. The
// comment is not compared: 12 at 477 with "again" is refused, while 12 at 478 is accepted.
TEST(ErrorContextSet, TheSameCodeAtTheSameSiteIsRecordedOnce) {
  struct Step {
    int code, line;
    const char* comment;
    bool changed;
  } steps[] = {
      {12, 477, "first", true}, {12, 477, "again", false}, {12, 478, nullptr, true},
      {13, 478, nullptr, true}, {0, 0, nullptr, true},      {0, 0, nullptr, false},
  };
  ErrorContext context;
  for (const Step& s : steps) {
    EXPECT_EQ(context.SetSocketError(s.code, CTX_SERVER, s.line, s.comment), s.changed) << s.code << "/" << s.line;
    // The same steps give the same results here because client and socket errors are remembered
    // separately; a socket error does not hide an equal client error.
    EXPECT_EQ(context.SetClientError(s.code, 0, s.line, s.comment), s.changed) << s.code << "/" << s.line;
  }
  context.SetSocketError(1, 0, 1, "kept");
  EXPECT_TRUE(context.Socket().hasComment);
  // An accepted error replaces the comment as well, so a null comment removes the earlier one
  // instead of leaving it beside the wrong error.
  context.SetSocketError(1, 0, 2, nullptr);
  EXPECT_FALSE(context.Socket().hasComment);
}

TEST(ErrorContextStacks, LeaveAndClear) {
  ErrorContext context;
  int owner = 0;
  FakeClient client;
  EXPECT_EQ(context.LeaveClient(), 0);  // leaving an empty part does nothing
  context.LeaveSocket();
  context.EnterClient(&owner, CLI_Start);
  context.EnterClient(&owner, CLI_DrmReqLogin);
  EXPECT_EQ(context.LeaveClient(), 1);
  context.EnterSocket(&client, SOCK_GenericGetService);
  context.SetSocketError(SERR_Connect, CTX_SERVER, 10, "c");
  context.SetClientError(CLIERR_NOACCOUNTS, 0, 20, nullptr);
  // An empty path means that no log is chosen.
  context.SetContextLog("");

  // Clearing empties the stacks, owners, codes, details and comments of all three parts, but keeps
  // the line numbers. A kept line is harmless to the record, since a part without ids is not
  // shown.
  context.ClearContext();
  for (const ErrorContext::PartState* part : {&context.Function(), &context.Client(), &context.Socket()}) {
    EXPECT_TRUE(part->ids.empty());
    EXPECT_TRUE(part->owners.empty());
    EXPECT_EQ(part->errorCode, 0);
    EXPECT_EQ(part->details, 0u);
    EXPECT_FALSE(part->hasComment);
  }
  EXPECT_EQ(context.Socket().line, 10);  // lines stay
  EXPECT_EQ(context.Client().line, 20);
  EXPECT_EQ(context.ContextLine(), "CONTEXT(");
}

// Gives each test a log path and a second file that receives the debugger output, so the same
// record can be checked in both places. The log itself is not created here, which lets tests see
// who creates it.
class ContextLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = world_.Root() + "/ManagerErrors_T1.log";
    debugCopy_ = world_.Root() + "/debugger.txt";
    setenv("PELLANOR_DEBUG_OUTPUT", debugCopy_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PELLANOR_DEBUG_OUTPUT");
    // The process-wide context outlives the test. It must forget the log in the temporary folder
    // and the address of the test's local client, or a later test would still be tied to both.
    TheErrorContext().SetContextLog("");
    TheErrorContext().ClearContext();
  }
  // The lines of a log file, each of which must end with CR LF (the debugger output's end
  // with LF alone).
  std::vector<std::string> Lines(const std::string& path) const {
    const bool crlf = path != debugCopy_;
    std::vector<std::string> lines;
    std::string text = TempWorld::ReadFile(path), line;
    for (char c : text) {
      if (c != '\n') {
        line += c;
        continue;
      }
      // EXPECT is needed here because ASSERT works only in functions returning void. The same test
      // covers both kinds of file: a CR must be there in the log and must not be there in the
      // debugger output.
      EXPECT_EQ(!line.empty() && line.back() == '\r', crlf) << "line end after: " << line;
      if (crlf && !line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line), line.clear();
    }
    // Text after the last line end is returned as a line of its own, without a check of its
    // ending.
    if (!line.empty()) lines.push_back(line);
    return lines;
  }
  // The time is fixed because pruning looks at the date alone.
  static std::string DateLine(int y, int m, int d, const char* text) {
    char buffer[128];
    snprintf(buffer, sizeof buffer, "[%04d/%02d/%02d - 10:00:00]: %s", y, m, d, text);
    return buffer;
  }

  TempWorld world_;
  std::string log_, debugCopy_;
};

TEST_F(ContextLogTest, EachNewFailureAppendsOneStampedLine) {
  ErrorContext& context = TheErrorContext();
  FakeClient client;
  client.host = "drm.example";
  client.port = 8080;
  context.EnterSocket(&client, SOCK_GenericGetService);

  // No log chosen yet: the fields change, nothing is written.
  ReportSocketError(SERR_InternetConnect, CTX_SERVER, 100, nullptr);
  EXPECT_EQ(context.Socket().errorCode, SERR_InternetConnect);
  EXPECT_FALSE(TempWorld::Exists(log_));

  context.SetContextLog(log_.c_str());
  EXPECT_EQ(context.ContextLogPath(), log_);
  struct Step {
    int code, line;
    size_t linesAfter;
  } steps[] = {{SERR_InternetConnect, 200, 1}, {SERR_InternetConnect, 200, 1}, {SERR_InternetConnect, 201, 2},
               {SERR_StatusNot200, 201, 3}};
  // The second step repeats the first and adds nothing. A new line number and then a new code each
  // add one line, which makes three.
  for (const Step& s : steps) {
    ReportSocketError(s.code, CTX_SERVER, s.line, nullptr);
    EXPECT_EQ(Lines(log_).size(), s.linesAfter) << s.line;
  }
  for (const std::string& line : Lines(log_)) {
    EXPECT_TRUE(IsLogStampAt(line, 0)) << line;
    // The stamp "[YYYY/MM/DD - HH:MM:SS]: " takes 25 characters, so the record starts at index 25,
    // and its opening "CONTEXT(SOCKET(" is 15 characters long.
    EXPECT_EQ(line.compare(25, 15, "CONTEXT(SOCKET("), 0) << line;
    EXPECT_EQ(line.back(), ')') << line;
  }
  EXPECT_NE(Lines(log_)[0].find("line=\"200\",login=\"\",server=\"drm.example:8080\")"), std::string::npos);
  // Three and not four: the report made before a log was chosen did not reach the debugger output
  // either.
  EXPECT_EQ(Lines(debugCopy_).size(), 3u);  // the debugger output receives the same lines

  context.EnterClient(&client, CLI_DrmReqLogin);
  ReportClientError(CLIERR_NULLACCOUNT, 0, 300, "%s%n");  // a comment is text, never a format
  // The client error is put before the socket part, which is still entered and still carries its
  // own last error.
  EXPECT_NE(Lines(log_).back().find("CLIENT(stack=\"5\",stacknames=\"DrmReqLogin\",err=\"1\",errname=\"NULLACCOUNT\","
                                    "line=\"300\" ,comment=\"%s%n\"),SOCKET("),
            std::string::npos);
}

TEST_F(ContextLogTest, AMissingLogsFolderLosesOnlyTheFileLine) {
  ErrorContext context;
  FakeClient client;
  const std::string missing = world_.Root() + "/nologs/ManagerErrors_T1.log";
  context.SetContextLog(missing.c_str());
  context.EnterSocket(&client, SOCK_GenericGet);
  // Setting an error on a context of one's own only changes its fields and tells whether it was
  // new; writing is the separate call below.
  ASSERT_TRUE(context.SetSocketError(SERR_Connect, 0, 1, nullptr));
  context.WriteContext();
  // Writing must not create the folder. The debugger output still gets the record, so the failure
  // is not lost altogether.
  EXPECT_FALSE(TempWorld::Exists(world_.Root() + "/nologs"));
  ASSERT_EQ(Lines(debugCopy_).size(), 1u);
  EXPECT_NE(Lines(debugCopy_)[0].find("CONTEXT(SOCKET("), std::string::npos);
}

TEST_F(ContextLogTest, PruningKeepsThirtyOneDaysByTheYearAndMonthArithmetic) {
  // The day number treats months as 31 days long. From 2009/01/31 to 2009/03/03 that makes 2 * 31
  // + 3 - 31 = 34, so the line goes, although the calendar gives 31 days. A date in the future
  // gives a negative age and stays.
  const int today = ErrorContext::DayNumber(2009, 3, 3);
  struct Case {
    std::string line;
    bool kept;
  } cases[] = {
      {DateLine(2009, 3, 3, "today"), true},
      {DateLine(2009, 2, 3, "31 days"), true},
      {DateLine(2009, 2, 2, "32 days"), false},
      {DateLine(2008, 3, 3, "a year"), false},
      {DateLine(2009, 1, 31, "34 by the arithmetic"), false},
      {DateLine(2009, 4, 1, "in the future"), true},
      {"no date prefix", false},
      {"", false},
      {"[2009", false},
      {"[2009/03/03", true},  // only the date fields are read
  };
  std::string fixture;
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    fixture += c.line + "\n";
    if (c.kept) expected.push_back(c.line);
  }
  // The fixture ends its lines with LF alone and leaves the last one open. Reading it back through
  // Lines shows that pruning writes each kept line with CR LF, the last one included.
  world_.WriteFile(log_, fixture + DateLine(2009, 3, 1, "last line without end"));
  expected.push_back(DateLine(2009, 3, 1, "last line without end"));

  ErrorContext::PruneLog(log_, today);
  EXPECT_EQ(Lines(log_), expected);
  EXPECT_EQ(TempWorld::ReadFile(log_).back(), '\n');
  // No temporary file may remain beside the log once pruning is done.
  EXPECT_FALSE(TempWorld::Exists(log_ + ".tmp"));
}

TEST_F(ContextLogTest, ChoosingTheLogAndWritingPruneItAgainstToday) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // Pruning compares with the current date, so the line to be kept must be made from the clock.
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  const std::string recent = DateLine(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, "recent");
  world_.WriteFile(log_, DateLine(2000, 1, 1, "old") + "\n" + recent + "\n");

  ErrorContext context;
  context.SetContextLog(log_.c_str());
  EXPECT_EQ(Lines(log_), std::vector<std::string>{recent});

  // The log was chosen before this old line was put in, so only WriteContext can remove it. One
  // line at the end means that it pruned and also added its record.
  world_.WriteFile(log_, DateLine(2000, 1, 1, "old again") + "\n");
  FakeClient client;
  context.EnterSocket(&client, SOCK_GenericGet);
  context.SetSocketError(SERR_Connect, 0, 1, nullptr);
  context.WriteContext();
  ASSERT_EQ(Lines(log_).size(), 1u);
  EXPECT_NE(Lines(log_)[0].find("CONTEXT(SOCKET("), std::string::npos);
}

TEST_F(ContextLogTest, AMissingLogIsNotCreatedByPruning) {
  ErrorContext::PruneLog(log_);
  EXPECT_FALSE(TempWorld::Exists(log_));
  EXPECT_FALSE(TempWorld::Exists(log_ + ".tmp"));
}

TEST(ErrorText, KnownCodesHaveTheirTextOthersTheirNumber) {
  struct Case {
    int code;
    std::string text;
  } cases[] = {
      {10061, "Connection refused. "},
      {6, "Specified event object handle is invalid. "},
      {18, "No more files have been found. (Windows error code) "},
      {50, "The required protocol stack is not loaded and the application cannot start WinSock. "},
      {10092, "Winsock.dll version out of range. "},
      {11004, "Valid name, no data record of requested type. "},
      {0, "0"},
      {10059, "10059"},
      {-5, "-5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorText(c.code), c.text) << c.code;
  // Adding or removing a text changes this count, which has to be updated with the table.
  EXPECT_EQ(ErrorTextCount(), 54u);
  const std::string longest = ErrorText(122);
  EXPECT_EQ(longest.rfind("The size of the buffer supplied", 0), 0u);
  // The note with its blanks on both sides is 22 characters long, so this compares exactly the end
  // of the text.
  EXPECT_EQ(longest.substr(longest.size() - 22), " (Windows error code) ");
}

// Only the first "%s" is replaced, "%%" becomes "%", and other sequences stay: "100%% %d %s" with
// "x" gives "100% %d x". The inserted text is not scanned again, so a "%n" in it stays plain text.
TEST(ErrorText, TheMessageFillsTheOneTextSlotOnly) {
  struct Case {
    const char* format;
    const char* text;
    std::string expected;
  } cases[] = {
      {"Probleme d'initialisation. Erreur: %s", "Connection refused. ",
       "Probleme d'initialisation. Erreur: Connection refused. "},
      {"%s and %s", "a", "a and %s"},
      {"100%% %d %s", "x", "100% %d x"},
      {"no slot", "x", "no slot"},
      {"%s", "%s%n", "%s%n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatErrorMessage(c.format, c.text), c.expected) << c.format;
}

}  // namespace
