// skin-art OUTDIR [--preview FILE]
//
// Draws every image of the wizard's skin into OUTDIR: the face and its shape bitmap,
// the logo, the image buttons with their French labels, and the window icon. The images
// are committed under resources/skin; the launcher's build only embeds them. To change
// the artwork, edit these sources and run from the source folder:
//   cmake --build <dir> --target skin-art && <dir>/tools/skin_art/skin-art resources/skin
// --preview also writes a mock-up of the wizard made of the images, to judge the whole.
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/skin_art/face_art.h"
#include "tools/skin_art/font_library.h"
#include "tools/skin_art/image_files.h"
#include "tools/skin_art/preview.h"
#include "tools/skin_art/skin_layout.h"
#include "tools/skin_art/skin_set.h"

namespace {

bool WriteCanvas(const std::string& path, const Canvas& canvas) {
  return WritePng(path, canvas.width(), canvas.height(), canvas.ToRgba8());
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, preview;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--preview" && i + 1 < argc) preview = argv[++i];
    else if (outDir.empty() && arg.rfind("--", 0) != 0) outDir = arg;
    else outDir.clear(), i = argc;
  }
  if (outDir.empty()) {
    std::cerr << "usage: skin-art OUTDIR [--preview FILE]\n";
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (!std::filesystem::is_directory(outDir)) {
    std::cerr << "skin-art: cannot create the folder " << outDir << "\n";
    return 1;
  }

  FontLibrary library;
  SkinFonts fonts;
  fonts.bold = library.Find({"DejaVuSans-Bold.ttf", "LiberationSans-Bold.ttf"});
  fonts.regular = library.Find({"DejaVuSans.ttf", "LiberationSans-Regular.ttf"});
  if (!fonts.bold || !fonts.regular) return 1;

  SkinSet skin = RenderSkin(fonts);
  bool ok = true;
  for (const SkinImage& png : skin.pngs) ok = WriteCanvas(outDir + "/" + png.file, png.image) && ok;
  ok = WriteBmp24(outDir + "/shape.bmp", layout::kWidth, layout::kHeight,
                  ShapeBitmapPixels(skin.face, skin.outline)) &&
       ok;
  if (!preview.empty()) ok = WriteCanvas(preview, RenderPreview(skin, fonts)) && ok;
  if (!ok) return 1;
  std::cout << "skin-art: wrote " << skin.pngs.size() + 1 << " images to " << outDir << "\n";
  return 0;
}
