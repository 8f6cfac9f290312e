// Jarvis-Judice-Ninke error diffusion over diffusion lines (the columns of a
// page in the row variant, its rows in the column variant). Each position
// inherits the errors of positions i-1 and i-2 of its own line (weights 7
// and 5) and of positions i-2 to i+2 of the two previous lines (3 5 7 5 3
// and 1 3 5 3 1), divided by the sum of the weights that fall inside the
// line and truncated towards zero.
//
// The state lives as long as the surface, so a page continues the diffusion
// where the previous page ended. Lines are processed a few at a time in a
// wavefront (each line two chunks of positions behind the one before it),
// which gives the same result as one line after the other but lets the
// processor work on several lines at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel::render {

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

}  // namespace tessel::render
