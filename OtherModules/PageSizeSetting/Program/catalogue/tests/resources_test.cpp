/*
 * Tests Resources against the resource library in TESSEL_BIN_DIR. They check exact strings, the
 * five dialog templates with their sizes and some controls, and the bitmaps and the icon. They
 * also check that missing libraries and malformed catalogues built in memory are refused. The last
 * test checks formatText on its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "sizetool/resources.h"

namespace tessel::sizetool {
namespace {

// Falls back to the working directory when TESSEL_BIN_DIR is unset; the library is named in the
// ".dll" form the header describes.
std::unique_ptr<Resources> loadLibrary() {
  const char* bin = std::getenv("TESSEL_BIN_DIR");
  std::string error;
  auto res = Resources::load(std::filesystem::path(bin ? bin : ".") / "qmv73CT.dll", &error);
  EXPECT_TRUE(res) << error;
  return res;
}

TEST(ResourceLibrary, HoldsTheStringTableExactly) {
  auto res = loadLibrary();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->language(), 2052);
  EXPECT_EQ(res->string(100), "纸张大小设置");
  EXPECT_EQ(res->string16(100), u"纸张大小设置");
  EXPECT_EQ(res->string(1108), "在输入的数据中有一个错误。\n\n[ %s ]");
  EXPECT_EQ(res->string(311), "文本文件（*.txt）|*.txt|所有文件（*.*）|*.*||");
  EXPECT_EQ(res->string(2300), "通过USB连接或蓝牙（适用于蓝牙机型）执行此操作。");
  // Strings that must be present and non-empty, without pinning their text.
  for (int id : {101, 102, 103, 201, 202, 301, 302, 501, 1001, 1003, 1004, 1005, 1006, 1007, 1101, 1102, 1103,
                 1104, 1105, 1106, 1109, 1201, 1202, 1204, 1205, 1206, 1207, 1208, 1209, 1210, 1211, 1216, 2000,
                 2001, 2002, 2100, 2110, 2200, 2210, 2220, 2230, 2231})
    EXPECT_FALSE(res->string(id).empty()) << id;
  // An id absent from the table gives an empty string.
  EXPECT_EQ(res->string(99), "");
  EXPECT_NE(res->string(103).find("%s"), std::string::npos);
}

TEST(ResourceLibrary, HoldsTheFiveDialogs) {
  auto res = loadLibrary();
  ASSERT_TRUE(res);
  // Caption, size in dialog units and number of controls for each dialog.
  struct Case {
    int id;
    const char* caption;
    int width, height;
    std::size_t controls;
  } cases[] = {{100, "版本信息", 235, 81, 4},      {102, "纸张大小设置", 265, 288, 20},
               {129, "编辑标签", 327, 348, 53},    {134, "高级打印调整", 299, 289, 25},
               {145, "注册打印机的纸张大小", 186, 98, 7}};
  for (const auto& c : cases) {
    const auto* d = res->dialog(c.id);
    ASSERT_TRUE(d) << c.id;
    EXPECT_EQ(d->caption, c.caption);
    EXPECT_EQ(d->width, c.width);
    EXPECT_EQ(d->height, c.height);
    EXPECT_EQ(d->font, "宋体");
    EXPECT_EQ(d->pointSize, 9);
    EXPECT_EQ(d->controls.size(), c.controls) << c.id;
  }
  const auto* main = res->dialog(102);
  const auto* options = main->control(1006);
  ASSERT_TRUE(options);
  // Control 1006 of the main dialog must carry both the hidden and the disabled bits.
  EXPECT_EQ(options->style & (kResStyleHidden | kResStyleDisabled), kResStyleHidden | kResStyleDisabled);
  EXPECT_EQ(main->control(1013)->text, "注册打印机的纸张大小(&S)...");
  const auto* list = main->control(1000);
  EXPECT_EQ(list->kind, kResControlListBox);
  // Position and size of the main dialog's list box.
  EXPECT_EQ((std::array{list->x, list->y, list->width, list->height}), (std::array{7, 19, 128, 228}));
  const auto* edit = res->dialog(129);
  EXPECT_EQ(edit->control(1009)->kind, kResControlBitmap);
  EXPECT_TRUE(edit->control(1009)->style & kResStyleHidden);
  EXPECT_EQ(edit->control(1031)->kind, kResControlEdit);
  // The first control of dialog 100 refers to image 128, the icon id checked below.
  EXPECT_EQ(res->dialog(100)->controls[0].image, 128);
  EXPECT_EQ(res->dialog(999), nullptr);
}

TEST(ResourceLibrary, HoldsNinePicturesAndTheIcon) {
  auto res = loadLibrary();
  ASSERT_TRUE(res);
  // Every bitmap must have three channels, exactly width × height × 3 bytes, a white top-left
  // pixel (the three bytes summing to 765) and at least three colours.
  for (int id : {130, 131, 132, 140, 143, 144, 147, 148, 149}) {
    const auto* b = res->bitmap(id);
    ASSERT_TRUE(b) << id;
    ASSERT_EQ(b->channels, 3);
    ASSERT_EQ(b->pixels.size(), static_cast<std::size_t>(b->width * b->height * 3));
    // The top-left pixel is the transparent colour; the picture draws more.
    EXPECT_EQ(b->pixels[0] + b->pixels[1] + b->pixels[2], 3 * 255) << id;
    std::set<int> colours;
    for (std::size_t i = 0; i < b->pixels.size(); i += 3)
      colours.insert(b->pixels[i] << 16 | b->pixels[i + 1] << 8 | b->pixels[i + 2]);
    EXPECT_GE(colours.size(), 3u) << id;
  }
  // The pictures that tell the situations apart differ.
  EXPECT_NE(res->bitmap(143)->pixels, res->bitmap(148)->pixels);
  EXPECT_NE(res->bitmap(143)->pixels, res->bitmap(147)->pixels);
  // Asking for 32 and 16 pixels gives icons of exactly those widths; id 129 has no icon.
  EXPECT_EQ(res->icon(128, 32)->width, 32);
  EXPECT_EQ(res->icon(128, 16)->width, 16);
  EXPECT_EQ(res->icon(128, 32)->channels, 4);
  EXPECT_EQ(res->icon(129, 32), nullptr);
}

TEST(ResourceLibrary, RefusesMissingLibrariesAndMalformedCatalogues) {
  std::string error;
  // The error from a missing library names the file.
  EXPECT_FALSE(Resources::load("/nonexistent/QMV73ct.dll", &error));
  EXPECT_NE(error.find("QMV73ct"), std::string::npos);

  const std::uint8_t pixel[3] = {255, 255, 255};
  // good is a 1 × 1 white bitmap; bad has the same size but no pixels.
  ResourceImage good{130, 1, 1, 3, pixel};
  ResourceImage bad{131, 1, 1, 3, nullptr};
  // Fields in declaration order: size, version, language, then count and array for strings,
  // dialogs, bitmaps and icons.
  ResourceCatalogue cat{sizeof(ResourceCatalogue), kResourceCatalogueVersion, 2052, 0, nullptr, 0, nullptr,
                        1, &good, 0, nullptr};
  EXPECT_TRUE(Resources::fromCatalogue(&cat));
  cat.bitmaps = &bad;
  EXPECT_FALSE(Resources::fromCatalogue(&cat, &error));
  cat.bitmaps = &good;
  // Any version other than kResourceCatalogueVersion is refused.
  cat.version = 2;
  EXPECT_FALSE(Resources::fromCatalogue(&cat));
  cat.version = kResourceCatalogueVersion;
  cat.stringCount = 3;  // strings missing
  EXPECT_FALSE(Resources::fromCatalogue(&cat));
  // A null catalogue is refused.
  EXPECT_FALSE(Resources::fromCatalogue(nullptr));
}

// Cases: a plain fill; an argument whose "%" signs stay literal; a second "%s" with no argument
// left; and "%%", an unknown "%d" and a trailing "%".
TEST(FormatText, FillsOnlyTextPlaces) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> args;
    const char* expected;
  } cases[] = {
      {"版本 %s", {"1.20"}, "版本 1.20"},
      {"[ %s ]", {"%d %n %s"}, "[ %d %n %s ]"},
      {"%s and %s", {"one"}, "one and "},
      {"100%% %d %", {}, "100% %d %"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatText(c.pattern, c.args), c.expected) << c.pattern;
}

}  // namespace
}  // namespace tessel::sizetool
