// Started by the child-process tests: writes how it was started to "probe-report.txt" in its
// current folder (each argument on its own line, the folder, the ignored-signal mask), then
// ends, or with "--wait" waits for a signal ("--ignore-term": one that ignores SIGTERM).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  bool wait = false;
  std::string report;
  for (int i = 0; i < argc; ++i) {
    report += "arg=" + std::string(argv[i]) + "\n";
    if (std::strcmp(argv[i], "--wait") == 0) wait = true;
    if (std::strcmp(argv[i], "--ignore-term") == 0) {
      signal(SIGTERM, SIG_IGN);
      wait = true;
    }
  }
  char cwd[4096] = {};
  if (getcwd(cwd, sizeof cwd)) report += "cwd=" + std::string(cwd) + "\n";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0) report += line + "\n";
  report += "end\n";
  // Written beside and renamed, so a reader never sees half a report.
  {
    std::ofstream out("probe-report.txt.part", std::ios::binary);
    out << report;
  }
  std::rename("probe-report.txt.part", "probe-report.txt");
  while (wait) pause();
  return 0;
}
