// The raster pipeline as it was before its inner loops were rewritten: the
// yardstick of the benchmark and of the byte-for-byte comparison tests.
// Same inputs, same outputs as tessel::render::PageRenderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "driver/render/raster_pipeline.h"

namespace tessel::render::reference {

using render::GreyPage;
using render::LabelLayout;
using render::PageHeaderFields;
using render::PageSetup;
using render::RenderHooks;
using render::RenderStatus;

class DiffusionState {
 public:
  static constexpr int kGroup = 4;  // lines diffused together

  explicit DiffusionState(int lineLength);
  int lineLength() const { return length_; }
  // Back to the state of a new surface: no inherited errors.
  void reset();

  // Diffuses up to kGroup consecutive lines in place: grey pixels in, 0 where
  // a dot goes and 255 elsewhere out. Pixel i of line g is lines[g][i * step].
  void diffuseLines(std::uint8_t* const* lines, std::ptrdiff_t step, int count);

 private:
  static constexpr int kPad = 2;  // zero cells on both sides of each row
  static constexpr int kRows = kGroup + 2;
  std::int32_t* row(int r) { return errors_.data() + static_cast<std::size_t>(r) * (length_ + 2 * kPad) + kPad; }

  int length_;
  std::vector<std::int32_t> errors_;
  int newest_ = 0;  // the row of the last line diffused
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

std::size_t packBits(std::span<const std::uint8_t> in, std::uint8_t* out);
std::size_t writeCompressedLine(std::span<const std::uint8_t> line, std::uint8_t* out);

}  // namespace tessel::render::reference
