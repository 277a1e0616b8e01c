// pellanor-demo-installer: our stand-in for the service's installer, for tests and the demo,
// on Linux and on Windows.
//
// It takes the installer command line, one argument per option and per value:
//   -bshopid N -mode M -modeid ID [-modepw PW] -path P -pver V -saveaccount
// writes what it received to "demo-installer-report.txt" in its current folder (the
// password as its length only), then broadcasts the installer's progress messages to the
// session's marked windows with a pause between them, and ends after the last one or as
// soon as it receives "PellanorReaderQuit". The report is written again at the end with the
// number of messages sent and how it ended: "ended=finished", "ended=quit", or without a
// window to listen with "ended=no-display" (X could not be reached on $DISPLAY; on Windows,
// where a window always has a desktop, only a failed CreateWindow, "ended=no-window").
//
// Environment:
//   PELLANOR_DEMO_SEQUENCE  full (default), nodocs, retries, giveup or stop-once: the first
//                           run in a folder stops half-way through the installation with
//                           exit code 4 ("ended=stopped"), as an installer that dies does;
//                           the next run in the same folder plays the full sequence
//   PELLANOR_DEMO_PACE_MS   pause between messages in milliseconds (default 150)
//
// This file is the same on both systems; the window that sends and listens is the only
// part that differs (message_window.h). The report replaces its earlier version through
// sys::Rename, which replaces an existing file on Windows too.
//
// It is started from a sealed memory copy, so it never looks for its own file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "message_window.h"
#include "platform/program_arguments.h"
#include "platform/sys.h"

namespace {

constexpr char kReportName[] = "demo-installer-report.txt";
constexpr long kDefaultPaceMs = 150;
constexpr long kMaxPaceMs = 60000;
constexpr long kUpdateBytes = 4194304;
constexpr long kDocumentBytes[] = {734003, 1258291, 419430};
constexpr int kDocumentCount = sizeof kDocumentBytes / sizeof kDocumentBytes[0];
constexpr int kUpdateSteps = 10;
constexpr int kDocumentSteps = 5;
constexpr int kRetries = 3;
constexpr int kStoppedExitCode = 4;

struct Step {
  const char* name;
  long p1 = 0;
  long p2 = 0;
};

struct CommandLine {
  std::string bshopid, mode, modeid, path, pver;
  bool hasPassword = false;
  size_t passwordLength = 0;
  bool saveAccount = false;
  bool openLast = false;
  std::vector<std::string> unknown;
  int argc = 0;
};

CommandLine Parse(int argc, char** argv) {
  CommandLine line;
  line.argc = argc;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    auto value = [&](std::string* target) {
      if (i + 1 < argc) *target = argv[++i];
      else line.unknown.push_back(option + " (without value)");
    };
    if (option == "-bshopid") value(&line.bshopid);
    else if (option == "-mode") value(&line.mode);
    else if (option == "-modeid") value(&line.modeid);
    else if (option == "-path") value(&line.path);
    else if (option == "-pver") value(&line.pver);
    else if (option == "-modepw") {
      std::string password;
      value(&password);
      line.hasPassword = true;
      line.passwordLength = password.size();
    } else if (option == "-saveaccount") line.saveAccount = true;
    else if (option == "-openlastPLN") line.openLast = true;
    else line.unknown.push_back(option);
  }
  return line;
}

// Written beside itself and renamed, so a reader never sees half a report.
void WriteReport(const CommandLine& line, const std::string& sequence, long pace,
                 const std::string& ending, int sent) {
  std::string text;
  text += "argc=" + std::to_string(line.argc) + "\n";
  text += "bshopid=" + line.bshopid + "\n";
  text += "mode=" + line.mode + "\n";
  text += "modeid=" + line.modeid + "\n";
  text += "modepw_length=" + (line.hasPassword ? std::to_string(line.passwordLength) : "none") + "\n";
  text += "path=" + line.path + "\n";
  text += "pver=" + line.pver + "\n";
  text += std::string("saveaccount=") + (line.saveAccount ? "yes" : "no") + "\n";
  text += std::string("openlast=") + (line.openLast ? "yes" : "no") + "\n";
  for (const std::string& u : line.unknown) text += "unknown=" + u + "\n";
  text += "sequence=" + sequence + "\n";
  text += "pace_ms=" + std::to_string(pace) + "\n";
  text += "sent=" + std::to_string(sent) + "\n";
  text += "ended=" + ending + "\n";
  std::string temporary = std::string(kReportName) + ".part";
  FILE* out = sys::Fopen(temporary.c_str(), "wb");
  if (!out) return;
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = std::fclose(out) == 0 && ok;
  if (ok) sys::Rename(temporary.c_str(), kReportName);
  else std::remove(temporary.c_str());
}

void AddProgress(std::vector<Step>* steps, const char* name, long total, int count, int first) {
  for (int k = first; k <= count; ++k) steps->push_back({name, total * k / count, total});
}

void AddDocuments(std::vector<Step>* steps) {
  // Each document starts again from 0 %, which the wizard counts as the next document.
  for (long total : kDocumentBytes) AddProgress(steps, "dim-documentdownload", total, kDocumentSteps, 0);
}

// Whether the last run in this folder was a stop-once run that stopped.
bool LastRunStopped() {
  FILE* in = sys::Fopen(kReportName, "rb");
  if (!in) return false;
  std::string text;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, n);
  std::fclose(in);
  return text.find("ended=stopped\n") != std::string::npos;
}

bool BuildSequence(const std::string& name, std::vector<Step>* steps) {
  steps->push_back({"dim-installingpellanor"});
  if (name == "stop") {  // half of the installation's progress, then nothing
    for (int k = 1; k <= kUpdateSteps / 2; ++k)
      steps->push_back({"dim-updatedownload", kUpdateBytes * k / kUpdateSteps, kUpdateBytes});
    return true;
  }
  AddProgress(steps, "dim-updatedownload", kUpdateBytes, kUpdateSteps, 1);
  steps->push_back({"dim-pellanorinstalled"});
  if (name == "nodocs") {
    steps->push_back({"dim-nodocuments"});
    return true;
  }
  steps->push_back({"dim-gettingdocuments", kDocumentCount});
  if (name == "full") {
    AddDocuments(steps);
  } else if (name == "retries") {
    for (int i = 0; i < kRetries; ++i) steps->push_back({"dim-reqdocretry"});
    AddDocuments(steps);
  } else if (name == "giveup") {
    for (int i = 0; i < kRetries; ++i) steps->push_back({"dim-reqdocretry"});
    steps->push_back({"dim-reqdocnomoreretry"});
    steps->push_back({"dim-documentsfinished"});
    return true;
  } else {
    return false;
  }
  steps->push_back({"dim-documentsfinished"});
  steps->push_back({"dim-autoinstallfinished"});
  return true;
}

long PaceFromEnvironment() {
  const char* text = std::getenv("PELLANOR_DEMO_PACE_MS");
  if (!text || !*text) return kDefaultPaceMs;
  char* end = nullptr;
  long pace = std::strtol(text, &end, 10);
  if (*end || pace < 0) return kDefaultPaceMs;
  return pace > kMaxPaceMs ? kMaxPaceMs : pace;
}

}  // namespace

int main(int argc, char** argv) {
  // The wizard's arguments in UTF-8, its paths included, whatever the code page.
  std::vector<std::string> arguments = ProgramArguments(argc, argv);
  std::vector<char*> utf8Argv;
  for (std::string& argument : arguments) utf8Argv.push_back(&argument[0]);
  CommandLine line = Parse(static_cast<int>(utf8Argv.size()), utf8Argv.data());
  const char* chosen = std::getenv("PELLANOR_DEMO_SEQUENCE");
  std::string sequence = chosen && *chosen ? chosen : "full";
  long pace = PaceFromEnvironment();
  const bool stopping = sequence == "stop-once" && !LastRunStopped();
  std::vector<Step> steps;
  if (!BuildSequence(sequence == "stop-once" ? (stopping ? "stop" : "full") : sequence, &steps)) {
    WriteReport(line, sequence, pace, "unknown-sequence", 0);
    std::fprintf(stderr, "pellanor-demo-installer: unknown sequence \"%s\"\n", sequence.c_str());
    return 2;
  }
  WriteReport(line, sequence, pace, "running", 0);

  MessageWindow window;
  std::string failure;
  if (!window.Open(&failure)) {
    WriteReport(line, sequence, pace, failure, 0);
    return 3;
  }

  int sent = 0;
  std::string ending = "finished";
  for (const Step& step : steps) {
    window.Broadcast(step.name, step.p1, step.p2);
    ++sent;
    if (window.QuitArrives(&step == &steps.back() ? 0 : pace)) {
      ending = "quit";
      break;
    }
  }
  if (stopping && ending == "finished") {
    WriteReport(line, sequence, pace, "stopped", sent);
    return kStoppedExitCode;
  }
  WriteReport(line, sequence, pace, ending, sent);
  return 0;
}
