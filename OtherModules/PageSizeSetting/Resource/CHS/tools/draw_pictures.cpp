// Draws the tool's illustrations and its icon, and writes them as C++ tables
// (the file named by the only argument). Run at build time, so the pictures
// live as code rather than as binary files in the tree.
//
// Every bitmap has a white top-left pixel: the dialogs draw that colour
// transparent. Paper runs from left to right (the feed direction), so lengths
// are horizontal and widths vertical.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Colour {
  std::uint8_t r, g, b, a = 255;
};
constexpr Colour kWhite{255, 255, 255}, kClear{0, 0, 0, 0}, kInk{40, 40, 40}, kLiner{222, 200, 150},
    kLabel{252, 252, 246}, kTape{246, 240, 222}, kArrow{30, 90, 200}, kPrint{200, 60, 60}, kMark{0, 0, 0},
    kGrey{160, 160, 160}, kPale{236, 236, 236};

class Canvas {
 public:
  Canvas(int w, int h, Colour bg) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), bg) {}
  int width() const { return w_; }
  int height() const { return h_; }
  void set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = c;
  }
  Colour get(int x, int y) const { return px_[static_cast<std::size_t>(y * w_ + x)]; }
  void fill(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) set(x, y, c);
  }
  void hline(int x0, int x1, int y, Colour c, int dash = 0) {
    for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x)
      if (!dash || (x / dash) % 2 == 0) set(x, y, c);
  }
  void vline(int x, int y0, int y1, Colour c, int dash = 0) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      if (!dash || (y / dash) % 2 == 0) set(x, y, c);
  }
  void box(int x0, int y0, int x1, int y1, Colour c, int dash = 0) {
    hline(x0, x1, y0, c, dash);
    hline(x0, x1, y1, c, dash);
    vline(x0, y0, y1, c, dash);
    vline(x1, y0, y1, c, dash);
  }
  void panel(int x0, int y0, int x1, int y1, Colour fillColour, Colour edge) {
    fill(x0, y0, x1, y1, fillColour);
    box(x0, y0, x1, y1, edge);
  }
  // A dimension arrow with heads at both ends and short extension ticks.
  void hdim(int x0, int x1, int y, Colour c) {
    hline(x0, x1, y, c);
    for (int i = 1; i <= 3; ++i) {
      vline(x0 + i, y - i, y + i, c);
      vline(x1 - i, y - i, y + i, c);
    }
    vline(x0, y - 4, y + 4, c);
    vline(x1, y - 4, y + 4, c);
  }
  void vdim(int x, int y0, int y1, Colour c) {
    vline(x, y0, y1, c);
    for (int i = 1; i <= 3; ++i) {
      hline(x - i, x + i, y0 + i, c);
      hline(x - i, x + i, y1 - i, c);
    }
    hline(x - 4, x + 4, y0, c);
    hline(x - 4, x + 4, y1, c);
  }
  // A zig-zag edge, the torn end of a tape.
  void zigzag(int x, int y0, int y1, Colour c, Colour outside, bool right) {
    for (int y = y0; y <= y1; ++y) {
      const int off = 3 - std::abs((y - y0) % 6 - 3);
      const int edge = right ? x - off : x + off;
      if (right)
        for (int xx = edge + 1; xx <= x + 3; ++xx) set(xx, y, outside);
      else
        for (int xx = x - 3; xx < edge; ++xx) set(xx, y, outside);
      set(edge, y, c);
    }
  }
  // Lightens everything but the background, for the pictures of a setting
  // that does not apply.
  void greyOut(Colour bg) {
    for (auto& p : px_) {
      if (p.r == bg.r && p.g == bg.g && p.b == bg.b) continue;
      const int v = (p.r * 30 + p.g * 59 + p.b * 11) / 100;
      const auto g = static_cast<std::uint8_t>(150 + v * 90 / 255);
      p = {g, g, g, p.a};
    }
  }
  const std::vector<Colour>& pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<Colour> px_;
};

Canvas continuousTape() {
  Canvas c(112, 80, kWhite);
  c.panel(6, 20, 92, 60, kTape, kInk);
  c.zigzag(6, 20, 60, kInk, kWhite, false);
  c.zigzag(92, 20, 60, kInk, kWhite, true);
  c.box(18, 28, 80, 52, kPrint, 2);
  c.vdim(102, 20, 60, kArrow);
  return c;
}

Canvas dieCutLabel() {
  Canvas c(112, 80, kWhite);
  c.panel(2, 22, 94, 62, kLiner, kInk);
  c.panel(6, 25, 42, 59, kLabel, kInk);
  c.panel(52, 25, 88, 59, kLabel, kInk);
  c.hdim(6, 42, 12, kArrow);
  c.hdim(42, 52, 4, kArrow);
  c.vdim(104, 22, 62, kArrow);
  return c;
}

Canvas markedMedia() {
  Canvas c(112, 80, kWhite);
  c.panel(2, 22, 94, 62, kTape, kInk);
  for (int x : {8, 54}) c.fill(x, 56, x + 6, 62, kMark);
  c.vline(48, 22, 62, kGrey, 2);
  c.hdim(8, 54, 12, kArrow);
  c.vdim(104, 22, 62, kArrow);
  return c;
}

// The mark seen close up: the paper's leading edge is the vertical line, the
// mark a black bar; mark width above, its distance from the edge below.
Canvas markPosition(bool negative, bool applies) {
  Canvas c(112, 66, kWhite);
  const int edge = negative ? 70 : 24;
  c.panel(edge, 14, 108, 50, kTape, kInk);
  c.vline(edge, 6, 60, kInk);
  const int m0 = negative ? 36 : 52, m1 = m0 + 14;
  c.fill(m0, 40, m1, 50, kMark);
  c.hdim(m0, m1, 6, kArrow);
  c.hdim(std::min(edge, m0), std::max(edge, m0), 58, kArrow);
  if (!applies) c.greyOut(kWhite);
  return c;
}

Canvas margins() {
  Canvas c(96, 64, kWhite);
  c.panel(4, 10, 80, 58, kLabel, kInk);
  c.box(16, 20, 68, 48, kPrint, 2);
  c.vdim(42, 10, 20, kArrow);
  c.hdim(68, 80, 34, kArrow);
  c.hline(80, 92, 34, kArrow);
  return c;
}

Canvas referencePoint() {
  Canvas c(80, 64, kWhite);
  c.panel(14, 14, 76, 60, kLabel, kInk);
  c.box(20, 20, 70, 54, kGrey, 2);
  // The original origin and the shifted one, with the two shifts.
  c.fill(19, 19, 21, 21, kGrey);
  c.fill(33, 31, 36, 34, kPrint);
  c.hline(34, 60, 33, kPrint);
  c.vline(34, 33, 50, kPrint);
  c.hdim(20, 34, 6, kArrow);
  c.vdim(6, 20, 33, kArrow);
  return c;
}

Canvas icon(int size) {
  Canvas c(size, size, kClear);
  const int s = size;
  // A label roll with a label peeling off, and a ruler along its edge.
  c.panel(s / 8, s / 4, s * 5 / 8, s * 7 / 8, kLiner, kInk);
  c.panel(s * 3 / 8, s / 8, s * 7 / 8, s * 5 / 8, kLabel, kInk);
  for (int x = s * 3 / 8 + 2; x < s * 7 / 8; x += std::max(2, s / 8)) c.vline(x, s / 8 + 1, s / 8 + s / 10, kArrow);
  c.box(s * 3 / 8 + s / 10, s / 4 + s / 10, s * 7 / 8 - s / 10, s * 5 / 8 - s / 10, kPrint);
  (void)kPale;
  return c;
}

void emit(std::ofstream& out, const char* name, int id, const Canvas& c, int channels, std::string& table) {
  out << "const std::uint8_t " << name << "[] = {";
  int n = 0;
  for (const auto& p : c.pixels()) {
    const std::uint8_t v[4] = {p.r, p.g, p.b, p.a};
    for (int k = 0; k < channels; ++k) out << (n++ % 24 ? "" : "\n  ") << int(v[k]) << ',';
  }
  out << "\n};\n";
  table += "    {" + std::to_string(id) + ", " + std::to_string(c.width()) + ", " + std::to_string(c.height()) + ", " +
           std::to_string(channels) + ", " + name + "},\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures OUTPUT.cpp\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated by draw_pictures; do not edit.\n#include \"catalogue_tables.h\"\n\n"
         "namespace tessel::sizetool::chs {\nnamespace {\n";
  std::string bitmaps, icons;
  emit(out, "kMargins", 130, margins(), 3, bitmaps);
  emit(out, "kDieCut", 131, dieCutLabel(), 3, bitmaps);
  emit(out, "kContinuous", 132, continuousTape(), 3, bitmaps);
  emit(out, "kReferencePoint", 140, referencePoint(), 3, bitmaps);
  emit(out, "kMarkOnMarked", 143, markPosition(false, true), 3, bitmaps);
  emit(out, "kMarked", 144, markedMedia(), 3, bitmaps);
  emit(out, "kMarkOther", 147, markPosition(false, false), 3, bitmaps);
  emit(out, "kMarkOnMarkedNegative", 148, markPosition(true, true), 3, bitmaps);
  emit(out, "kMarkOtherNegative", 149, markPosition(true, false), 3, bitmaps);
  emit(out, "kIcon32", 128, icon(32), 4, icons);
  emit(out, "kIcon16", 128, icon(16), 4, icons);
  out << "}  // namespace\n\nconst ResourceImage kBitmaps[] = {\n" << bitmaps
      << "};\nconst std::uint32_t kBitmapCount = sizeof kBitmaps / sizeof kBitmaps[0];\n\n"
      << "const ResourceImage kIcons[] = {\n" << icons
      << "};\nconst std::uint32_t kIconCount = sizeof kIcons / sizeof kIcons[0];\n\n}  // namespace tessel::sizetool::chs\n";
  out.close();
  return out ? 0 : 1;
}
