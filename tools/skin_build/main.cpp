// skin-build LIST TABLE COLUMN OUTDIR [PERCENT]...
//
// Makes the wizard's skin images at build time from the SVG sources named in LIST
// (resources/skin/skin.txt): each source's placeholders filled (button captions from the
// localisation table TABLE, column COLUMN), rendered by librsvg at the listed size and
// written as PNG into OUTDIR; the face's line also cuts the window's shape bitmap.
// Each PERCENT (125, 150, ...) renders the same sources again at that percentage of the
// listed size, as "NAME@PERCENT.png", the face's shape as a mask "SHAPE@PERCENT.png".
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "config/localisation_rows.h"
#include "platform/png_image.h"
#include "tools/skin_build/skin_list.h"
#include "tools/skin_build/skin_scale.h"
#include "tools/skin_build/svg_renderer.h"
#include "tools/skin_build/svg_template.h"
#include "tools/skin_build/window_cut.h"

namespace {

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  text->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

int Fail(const std::string& message) {
  std::cerr << "skin-build: " << message << "\n";
  return 1;
}

// Images are written beside their final name and renamed over it, so an interrupted build
// never leaves a truncated image that looks up to date.
bool WriteImage(const PngImage& image, const std::string& path) {
  const std::string temporary = path + ".tmp";
  if (!WritePngFile(temporary, image.width, image.height, image.rgba.data(), 4)) return false;
  if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: skin-build LIST TABLE COLUMN OUTDIR [PERCENT]...\n";
    return 2;
  }
  const std::string listPath = argv[1], tablePath = argv[2], column = argv[3], outDir = argv[4];
  std::vector<SkinScale> scales = {SkinScale{}};
  for (int i = 5; i < argc; ++i) {
    SkinScale scale;
    if (!ParseSkinScale(argv[i], &scale)) return Fail(std::string("\"") + argv[i] + "\" is no scale in whole percents above 100 (at most 400)");
    scales.push_back(scale);
  }
  const std::string sourceDir = listPath.substr(0, listPath.find_last_of('/') + 1);

  std::string listText, tableBytes, error;
  if (!ReadText(listPath, &listText)) return Fail("cannot read " + listPath);
  if (!ReadText(tablePath, &tableBytes)) return Fail("cannot read " + tablePath);
  std::vector<SkinImage> images;
  if (!ReadSkinList(listText, &images, &error)) return Fail(listPath + ": " + error);
  const std::vector<LocalisedText> table = ColumnTexts(tableBytes.data(), tableBytes.size(), column.c_str());
  if (table.empty()) return Fail(tablePath + " has no column \"" + column + "\"");
  mkdir(outDir.c_str(), 0755);

  for (SkinImage& entry : images) {
    const std::string where = listPath + " line " + std::to_string(entry.line) + " (" + entry.source + "): ";
    std::string svg, filled;
    if (!ReadText(sourceDir + entry.source, &svg)) return Fail(where + "cannot read the source");
    // The placeholders keep the listed size at every scale: the source's own units stay
    // the same and librsvg draws them larger.
    entry.values.insert(entry.values.begin(), {{"width", std::to_string(entry.width)},
                                               {"height", std::to_string(entry.height)}});
    if (!FillSvgTemplate(svg, entry.values, table, &filled, &error)) return Fail(where + error);
    for (const SkinScale& scale : scales) {
      const std::string output = ScaledFileName(entry.output, scale);
      PngImage image;
      if (!RenderSvg(filled, ScaledSide(entry.width, scale), ScaledSide(entry.height, scale), outDir + "/." + output,
                     &image, &error))
        return Fail(where + error);
      if (!entry.shape.empty()) {
        CutToOutline(&image);
        const bool written = scale.percent == 100
                                 ? WriteShapeBitmap(image, outDir + "/" + entry.shape, &error)
                                 : WriteShapeMask(image, outDir + "/" + ScaledFileName(entry.shape, scale, ".png"), &error);
        if (!written) return Fail(where + error);
      }
      if (!WriteImage(image, outDir + "/" + output)) return Fail(where + "cannot write " + output);
    }
  }
  return 0;
}
