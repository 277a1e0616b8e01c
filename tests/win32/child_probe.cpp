// Started by the child-process tests: writes the arguments its C runtime split from the
// command line, one per line as hexadecimal bytes, and its working folder, to the file
// named by its first argument. Exit code 7, so the test sees it came back.
#include <cstdio>
#include <direct.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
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
