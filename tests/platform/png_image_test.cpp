// PNG decoding into straight RGBA, and writing.
#include "platform/png_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/resource.h"
#include "testkit/temp_world.h"

namespace {

// Reads the raw bytes without skipping white space. A file that cannot be opened gives an empty
// vector, which the decoder then refuses.
std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(PngImageTest, WritesAndDecodesRgbAndRgba) {
  TempWorld w;
  struct Case {
    int channels;
  } cases[] = {{3}, {4}};
  for (const Case& c : cases) {
    std::vector<unsigned char> pixels;
    // Gives the channels of a pixel different values, so swapped channels show up. The cast wraps
    // large sums: pixel 14, channel 3 is 238 + 180 = 418, stored as 162.
    for (int i = 0; i < 5 * 3; ++i)
      for (int k = 0; k < c.channels; ++k) pixels.push_back(static_cast<unsigned char>(i * 17 + k * 60));
    std::string path = w.Root() + "/img" + std::to_string(c.channels) + ".png";
    ASSERT_TRUE(WritePngFile(path, 5, 3, pixels.data(), c.channels));
    // No temporary file may be left beside the finished image.
    EXPECT_FALSE(TempWorld::Exists(path + ".tmp"));
    std::vector<unsigned char> bytes = ReadAll(path);
    PngImage image;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), &image));
    EXPECT_EQ(5, image.width);
    EXPECT_EQ(3, image.height);
    // Decoded pixels take four bytes whatever the file holds: 5 * 3 * 4 = 60, also for the RGB
    // image whose source has 45.
    ASSERT_EQ(5u * 3 * 4, image.rgba.size());
    for (int i = 0; i < 15; ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(pixels[i * c.channels + k], image.rgba[i * 4 + k]);
      // RGB input becomes opaque. The source alpha is looked up only for four channels; with
      // three, index 47 at pixel 11 would lie past the 45 bytes.
      EXPECT_EQ(c.channels == 4 ? pixels[i * 4 + 3] : 255, image.rgba[i * 4 + 3]);
    }
  }
}

TEST(PngImageTest, SemiTransparentPixelsStayStraight) {
  TempWorld w;
  // Premultiplied storage would turn the red value 200 into about 100 at alpha 128, so any such
  // step on the way shows up here.
  const unsigned char pixel[4] = {200, 100, 50, 128};
  std::string path = w.Root() + "/half.png";
  ASSERT_TRUE(WritePngFile(path, 1, 1, pixel, 4));
  std::vector<unsigned char> bytes = ReadAll(path);
  PngImage image;
  ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), &image));
  EXPECT_EQ((std::vector<unsigned char>{200, 100, 50, 128}), image.rgba);
}

TEST(PngImageTest, BadBytesAreRefused) {
  TempWorld w;
  const unsigned char pixel[3] = {1, 2, 3};
  std::string path = w.Root() + "/one.png";
  ASSERT_TRUE(WritePngFile(path, 1, 1, pixel, 3));
  std::vector<unsigned char> good = ReadAll(path);
  // The last two rows are cut from a valid file, so they begin correctly and fail only because the
  // rest is absent.
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a png", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
      {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)},
      {"signature only", std::vector<unsigned char>(good.begin(), good.begin() + 8)},
  };
  for (const Case& c : cases) {
    PngImage image;
    // A leftover width shows whether a refused decode resets the image; it must come back as 0.
    image.width = 9;
    EXPECT_FALSE(DecodePng(c.bytes.data(), c.bytes.size(), &image)) << c.name;
    EXPECT_EQ(0, image.width) << c.name;
    EXPECT_TRUE(image.rgba.empty()) << c.name;
  }
  EXPECT_FALSE(DecodePng(nullptr, 100, nullptr));
  // A missing folder is not created, and two channels are refused even though the path is
  // writable.
  EXPECT_FALSE(WritePngFile(w.Root() + "/no/such/folder/x.png", 1, 1, pixel, 3));
  EXPECT_FALSE(WritePngFile(path, 1, 1, pixel, 2));
}

TEST(PngImageTest, EverySkinImageDecodes) {
  const char* names[] = {"IDR_BACKGR1", "IDR_LOGO", "BNEXT_ON", "BNEXT_OV", "BPREV_ON", "BPREV_OV", "BPREV_DI",
                         "BEND_ON", "BEND_OV", "BEND_DI2", "BINSTALLFINISHED_ON", "BINSTALLFINISHED_OV",
                         "BCLOSE_ON", "BCLOSE_OV", "BMINIMIZE_ON"};
  for (const char* name : names) {
    // The lookup result tests false when the name is not found, so only images that are present
    // have to decode.
    ResourceBytes bytes = FindResource("PNG", name);
    if (!bytes) continue;  // artwork not embedded in this build
    PngImage image;
    EXPECT_TRUE(DecodePng(bytes.data, bytes.size, &image)) << name;
  }
}

}  // namespace
