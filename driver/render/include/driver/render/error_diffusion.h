// Jarvis-Judice-Ninke error diffusion over diffusion lines (the columns of a
// page in the row variant, its rows in the column variant). Each position
// inherits the errors of positions i-1 and i-2 of its own line (weights 7
// and 5) and of positions i-2 to i+2 of the two previous lines (3 5 7 5 3
// and 1 3 5 3 1), divided by the sum of the weights that fall inside the
// line and truncated towards zero.
//
// The state lives as long as the surface, so a page continues the diffusion
// where the previous page ended. Lines are diffused kGroup at a time in a
// skewed wavefront: in each step line g of the group works on position
// t - 3g, which is where everything it inherits from lines g-1 and g-2 is
// already settled, so one step settles kGroup positions at once in vector
// registers. The result is exactly that of one line after the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel::render {

class DiffusionState {
 public:
  static constexpr int kGroup = 16;  // lines diffused together

  explicit DiffusionState(int lineLength);
  int lineLength() const { return length_; }
  // Back to the state of a new surface: no inherited errors.
  void reset();

  // Diffuses up to kGroup consecutive lines in place: grey pixels in, 0 where
  // a dot goes and 255 elsewhere out. Pixel i of line g is
  // first[g * next + i * step].
  void diffuseLines(std::uint8_t* first, std::ptrdiff_t next, std::ptrdiff_t step, int count);

  // Wider vector instructions are used where the processor has them; turned
  // off, the portable code runs (the results are the same; tests check both).
  static void allowWideVectors(bool allowed);

 private:
  // Rows of errors with zero cells around them, as wide as the wavefront's
  // reach beyond the line.
  static constexpr int kPadBefore = 8;
  static constexpr int kPadAfter = 3 * kGroup + 8;
  std::int32_t* row(int r) { return errors_.data() + static_cast<std::size_t>(r) * (length_ + kPadBefore + kPadAfter) + kPadBefore; }

  int length_;
  std::vector<std::int32_t> errors_;  // four rows: the last two lines and two for the lines being made
  int older_ = 0;                     // the row of the line before last
  int newer_ = 1;                     // the row of the last line
  std::vector<std::int32_t> fills_;   // per step: what lanes 0 and 1 inherit from the lines before the group
};

}  // namespace tessel::render
