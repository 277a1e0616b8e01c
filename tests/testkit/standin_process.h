// Our loopback servers run as child processes for a test: the stand-in service
// (pellanor-standin) and the scripted raw-socket responder (pellanor-responder).
// Each is started with "--port 0"; the object waits (with a deadline) for the "PORT <n>"
// and "READY" lines it prints, and stops it with SIGTERM and reaps it when destroyed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The account the stand-in knows when no accounts file is given.
constexpr const char* kDemoLogin = "demo@trevan.example";
constexpr const char* kDemoPassword = "Trevan2026!";
// The installer the wizard asks the update service for.
constexpr const char* kDemoInstaller = "_launcher_PellanorAutoInstall.exe";

// A loopback port where nothing listens: bound for a moment, never listened on, given back.
int ClosedLoopbackPort();

// One plain HTTP exchange with a server on 127.0.0.1, over a raw socket with a deadline.
struct LoopbackReply {
  bool ok = false;  // a status line was received
  int status = 0;
  std::string head;  // status line and headers as received
  std::string body;
};
LoopbackReply LoopbackFetch(int port, const std::string& method, const std::string& target,
                            const std::string& body = "",
                            const std::string& contentType = "application/x-www-form-urlencoded",
                            int timeoutMs = 10000);

// A server program run as a child process.
class ChildServer {
 public:
  virtual ~ChildServer();
  ChildServer(const ChildServer&) = delete;
  ChildServer& operator=(const ChildServer&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Error() const { return error_; }  // why it is not ready
  int Port() const { return port_; }
  std::string HostPort() const;  // "127.0.0.1:<port>"
  pid_t Pid() const { return pid_; }
  // A "KEY value" line the program printed before "READY" (empty when there was none).
  std::string Printed(const std::string& key) const;

  // SIGTERM, then reap (SIGKILL after a deadline). Returns the exit code, 128 + signal
  // number when it died of a signal, or -1 when it had not been started.
  int Stop();

 protected:
  ChildServer() = default;
  std::string error_;
  // Starts the program with the arguments and waits for its start lines.
  void Start(const std::string& program, const std::vector<std::string>& args, int timeoutMs = 15000);

 private:
  void ReadStartLines(int fd, int timeoutMs);
  pid_t pid_ = -1;
  bool ready_ = false;
  int port_ = 0;
  int exitCode_ = -1;
  std::map<std::string, std::string> printed_;
};

// A fault switch of the stand-in (POST /_control/fault); see tools/standin/README.md.
struct StandinFault {
  std::string endpoint;         // "swi/SWI-C-CHECKFLAGS.PHP", ..., "file", or "*"
  int status = 0;               // 0: the normal status
  bool noOk = false;            // the "OK" line becomes "ERROR;fault"
  bool wrongDigest = false;     // file replies only
  long long earlyClose = -1;    // body bytes sent before the connection is closed
  int slowMs = 0;               // delay before each body block
  int blockBytes = 0;           // a slow body's block size; 0: 32768
  int delayMs = 0;              // delay before the whole reply, head included
  int times = 0;                // 0: until cleared
  bool replaceBody = false;
  std::string body;             // with replaceBody: the whole body
  std::string extra;            // lines appended to the reply (LF or CR LF separated)
};

class StandinProcess : public ChildServer {
 public:
  static std::string ProgramPath();  // the built pellanor-standin

  // Extra arguments after "--port 0", e.g. {"--write-settings", world.ProgramDir()}.
  explicit StandinProcess(const std::vector<std::string>& args = {});

  std::string PublicKeyHex() const { return Printed("PUBKEY"); }  // 256 hexadecimal digits
  std::string LoginKey() const { return Printed("LOGINKEY"); }     // 16 characters
  std::string LoginIv() const { return Printed("LOGINIV"); }       // 16 characters

  // The request log, one element per request: fields method, target, unsealed text and
  // User-Agent, separated by tabs (see RequestFields).
  std::vector<std::string> Requests() const;
  // The log split into its four fields per request.
  std::vector<std::vector<std::string>> RequestFields() const;
  // How many logged requests contain piece (a script name, say).
  size_t RequestCount(const std::string& piece) const;
  bool ClearRequests() const;

  bool SetFault(const StandinFault& fault) const;
  // Clears one endpoint's fault, or every fault when endpoint is empty.
  bool ClearFaults(const std::string& endpoint = "") const;
};

class ResponderProcess : public ChildServer {
 public:
  static std::string ProgramPath();  // the built pellanor-responder

  // Writes the script text (see tools/responder/README.md) to a private temporary folder
  // and serves it; every received request head is logged there.
  explicit ResponderProcess(const std::string& script);
  ~ResponderProcess() override;

  // The requests received so far (head, then the body it announced), one per connection
  // that sent one, in order.
  std::vector<std::string> Requests() const;

 private:
  std::string dir_, scriptPath_, logPath_;
};
