#include "platform/program_arguments.h"

// The system's file names and texts are already the bytes argv holds.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}
