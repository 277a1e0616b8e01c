// Started by the child-process tests: writes the arguments its C runtime split from the
// command line, one per line as hexadecimal bytes, and its working folder, to the file
// named by its first argument. Exit code 7, so the test sees it came back. With
// "--wait-for FILE" after the report's name it first waits (up to 30 s) for FILE to exist.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <direct.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc >= 4 && std::strcmp(argv[2], "--wait-for") == 0) {
    for (int tenth = 0; tenth < 300 && GetFileAttributesA(argv[3]) == INVALID_FILE_ATTRIBUTES; ++tenth) Sleep(100);
  }
  FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 3;
  char folder[1024] = {};
  _getcwd(folder, sizeof folder);
  std::fprintf(out, "cwd %s\n", folder);
  for (int i = 2; i < argc; ++i) {
    std::fputs("arg ", out);
    for (const char* p = argv[i]; *p; ++p) std::fprintf(out, "%02x", static_cast<unsigned char>(*p));
    std::fputs("\n", out);
  }
  std::fclose(out);
  return 7;
}
