/*
 * Runs rsvg-convert as a child process to turn SVG text into pixels. RenderSvg writes the text to
 * a scratch file, waits for the child to convert it into a scratch PNG, decodes that and checks
 * its size. Both scratch names derive from scratchPrefix, so two renders running at once need
 * different prefixes.
 */
#include "tools/skin_build/svg_renderer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kRenderer = "rsvg-convert";

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing first flushes the buffer, so a full disk shows up in the state tested next.
  f.close();
  return static_cast<bool>(f);
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

bool RenderSvg(const std::string& svg, int width, int height, const std::string& scratchPrefix, PngImage* out,
               std::string* error) {
  const std::string svgPath = scratchPrefix + ".svg", pngPath = scratchPrefix + ".png";
  // Removes both scratch files on every return path. It holds references, so the two path strings
  // must be declared before it and outlive it.
  struct Cleanup {
    const std::string &a, &b;
    ~Cleanup() {
      std::remove(a.c_str());
      std::remove(b.c_str());
    }
  } cleanup{svgPath, pngPath};
  if (!WriteText(svgPath, svg)) {
    *error = "cannot write " + svgPath;
    return false;
  }
  const std::string w = std::to_string(width), h = std::to_string(height);
  // The array borrows the characters of w, h and the paths, which must live until the spawn; the
  // null pointer ends the list.
  std::vector<const char*> argv = {kRenderer, "--format", "png", "--width", w.c_str(), "--height", h.c_str(),
                                   "--output", pngPath.c_str(), svgPath.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, kRenderer, nullptr, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) {
    *error = std::string("cannot start ") + kRenderer + " (Debian package librsvg2-bin; scripts/install-deps installs it)";
    return false;
  }
  int status = 0;
  // waitpid gives -1 when a signal interrupts it; asking again keeps status from being read before
  // the child has ended.
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = std::string(kRenderer) + " failed";
    return false;
  }
  std::vector<unsigned char> bytes;
  if (!ReadBytes(pngPath, &bytes) || !DecodePng(bytes.data(), bytes.size(), out)) {
    *error = std::string(kRenderer) + " gave no readable PNG";
    return false;
  }
  // By now out is already filled, so callers must ignore its content when the result is false.
  if (out->width != width || out->height != height) {
    *error = std::string(kRenderer) + " gave " + std::to_string(out->width) + " x " + std::to_string(out->height) +
             " pixels instead of " + w + " x " + h;
    return false;
  }
  return true;
}
