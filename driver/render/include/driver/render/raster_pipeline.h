// The raster pipeline: a finished page bitmap (8 bits per pixel, 0 black,
// 255 white, top-down) becomes the command stream of its labels, each framed
// by its page header and the print command, behind the monitor job header.
//
// Order of the steps: mirror; contrast table and brightness; the shift of a
// negative across adjustment; error diffusion (Halftone 3); per label the
// thresholding against a 4 x 4 matrix into 832-dot head lines, blank lines,
// the leading blank lines of a negative along adjustment, trailing trim and
// PackBits compression. The bitmap is changed in place. Every pixel is read
// a fixed number of times and all output is built in one page buffer sized
// for the worst case before the page starts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/render/error_diffusion.h"
#include "driver/render/page_header.h"
#include "driver/render/render_settings.h"

namespace tessel::render {

struct GreyPage {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

// The grey-level table of a page: contrast c spreads levels away from 128
// (c > 0) or pulls them towards it (c < 0); then the brightness is added.
// Pure black and pure white stay as they are.
std::array<std::uint8_t, 256> toneTable(int contrast, int brightness);

// Raster lines of a page: the bitmap's rows for a portrait page (row
// variant), its columns for a landscape page (column variant); the page's
// axes are the paper entry's, which are across the head and along the feed
// also for a rotated paper.
bool rowVariant(const PageSetup& setup);
// The length of a diffusion line for a page of that size: the page height in
// the row variant, the width in the column variant.
int diffusionLineLength(const PageSetup& setup, int width, int height);

struct RenderHooks {
  // Polled before rows 0, 100, 200 ... of the tone pass and every 100
  // diffusion lines; true ends the page with failure.
  std::function<bool()> cancelled;
  // Each label's uncompressed raster section (entries 67 00 68 + 104 bytes
  // or 5A), after trimming; only built when set.
  std::function<void(int label, std::span<const std::uint8_t> section)> captureLabel;
};

enum class RenderStatus { Ok, Cancelled, Failed };

struct LabelLayout {
  std::size_t headerOffset = 0;  // in bytes(), the label's page header
  std::size_t headerSize = 0;
  std::uint32_t rasterLines = 0;  // as announced in the header
  std::size_t end = 0;            // one past the print command
};

class PageRenderer {
 public:
  // Renders one page; on Ok bytes() holds the monitor job header followed by
  // the labels. `diffusion` is needed for Halftone 3 (its line length must
  // match the page) and ignored otherwise.
  RenderStatus render(const PageSetup& setup, GreyPage page, DiffusionState* diffusion, const RenderHooks& hooks = {});

  std::span<const std::uint8_t> bytes() const { return {buffer_.get(), size_}; }
  std::span<std::uint8_t> mutableBytes() { return {buffer_.get(), size_}; }
  const std::vector<LabelLayout>& labels() const { return labels_; }
  const PageHeaderFields& headerFields() const { return fields_; }
  std::size_t capacity() const { return capacity_; }
  const std::string& error() const { return error_; }

  // The page buffer size reserved for a page: the worst case of every label.
  static std::size_t worstCaseSize(int labels, int rasterLines, int leadingBlankLines, bool compression);

 private:
  RenderStatus fail(std::string message);
  bool reserve(std::size_t bytes);
  RenderStatus adjustTones(const PageSetup& setup, GreyPage page, const RenderHooks& hooks);
  RenderStatus diffuse(GreyPage page, bool rows, DiffusionState& state, const RenderHooks& hooks);
  bool emitLabel(const PageSetup& setup, GreyPage page, bool rows, int label, const RenderHooks& hooks);

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::vector<std::uint8_t> capture_;
  std::vector<LabelLayout> labels_;
  PageHeaderFields fields_;
  int lineCounter_ = 0;          // raster lines of the page so far (dither row)
  bool previousLastHadDot_ = false;
  std::string error_;
};

}  // namespace tessel::render
