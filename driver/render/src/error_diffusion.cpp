#include "driver/render/error_diffusion.h"

#include <algorithm>

namespace tessel::render {

namespace {

constexpr int kChunk = 16;  // positions per step of a line
constexpr int kLagChunks = 2;  // a line runs this many chunks behind the line before it

inline int divisorAt(int i, int length) {
  if (i == 0) return 24;
  if (i == 1) return 39;
  if (i == length - 1) return 36;
  if (i == length - 2) return 44;
  return 48;
}

// The weighted errors of the two previous lines (p: n-1, q: n-2) for
// positions [from, to) of line n, stored in its own row c; cells outside the
// line are zero. The loop has no dependencies and vectorises.
inline void inherit(std::int32_t* __restrict c, const std::int32_t* __restrict p, const std::int32_t* __restrict q,
                    int from, int to) {
  for (int i = from; i < to; ++i) {
    c[i] = 3 * (p[i - 2] + p[i + 2]) + 5 * (p[i - 1] + p[i + 1]) + 7 * p[i] + (q[i - 2] + q[i + 2]) +
           3 * (q[i - 1] + q[i + 1]) + 5 * q[i];
  }
}

// The serial part at position i: the own line's two previous errors, the
// dot decision and the error that stays. c[i] holds the inherited sum.
inline void settleAt(std::uint8_t* px, std::int32_t* c, int i, int divisor) {
  const std::int32_t sum = c[i] + 7 * c[i - 1] + 5 * c[i - 2];
  const std::int32_t n = (255 - *px) + sum / divisor;
  const bool dot = n > 128;
  *px = dot ? 0 : 255;
  c[i] = dot ? n - 255 : n;
}

// One line of a group inside a chunk away from the line's ends.
struct Lane {
  std::uint8_t* px;
  std::int32_t* c;
  std::int32_t e1;  // error at the position before
  std::int32_t e2;  // and the one before that

  inline void settle(int j, std::ptrdiff_t step) {
    std::uint8_t& pixel = px[j * step];
    const std::int32_t sum = c[j] + 7 * e1 + 5 * e2;
    const std::int32_t value = (255 - pixel) + sum / 48;
    const bool dot = value > 128;
    const std::int32_t error = dot ? value - 255 : value;
    pixel = dot ? 0 : 255;
    c[j] = error;
    e2 = e1;
    e1 = error;
  }
};

inline Lane lane(std::uint8_t* const* lines, std::int32_t* const* rows, int g, int from, std::ptrdiff_t step) {
  std::int32_t* c = rows[2 + g] + from;
  return {lines[g] + from * step, c, c[-1], c[-2]};
}

}  // namespace

DiffusionState::DiffusionState(int lineLength)
    : length_(std::max(0, lineLength)), errors_(static_cast<std::size_t>(kRows) * (length_ + 2 * kPad), 0) {}

void DiffusionState::reset() {
  std::fill(errors_.begin(), errors_.end(), 0);
  newest_ = 0;
}

void DiffusionState::diffuseLines(std::uint8_t* const* lines, std::ptrdiff_t step, int count) {
  count = std::clamp(count, 0, kGroup);
  const int length = length_;
  if (count == 0 || length < 4) return;
  // rows[0], rows[1]: the two lines before the group; rows[2 + g]: line g.
  std::int32_t* rows[kRows];
  rows[0] = row((newest_ + kRows - 1) % kRows);
  rows[1] = row(newest_);
  for (int g = 0; g < count; ++g) rows[2 + g] = row((newest_ + 1 + g) % kRows);

  // Line g works on chunk s - 2g in step s: everything it inherits from the
  // lines before it was settled in earlier steps, so in one step all lines
  // first take over their inherited errors and then settle side by side.
  const int chunks = (length + kChunk - 1) / kChunk;
  const int steps = chunks + kLagChunks * (count - 1);
  for (int s = 0; s < steps; ++s) {
    int active[kGroup];
    int from[kGroup];
    int n = 0;
    bool interior = true;
    for (int g = 0; g < count; ++g) {
      const int c = s - kLagChunks * g;
      if (c < 0 || c >= chunks) continue;
      const int lo = c * kChunk;
      const int hi = std::min(length, lo + kChunk);
      inherit(rows[2 + g], rows[1 + g], rows[g], lo, hi);
      active[n] = g;
      from[n] = lo;
      ++n;
      interior = interior && lo >= 2 && lo + kChunk <= length - 2;
    }
    if (interior && n == kGroup) {
      // The four lines settle side by side, each in its own registers.
      Lane l0 = lane(lines, rows, active[0], from[0], step);
      Lane l1 = lane(lines, rows, active[1], from[1], step);
      Lane l2 = lane(lines, rows, active[2], from[2], step);
      Lane l3 = lane(lines, rows, active[3], from[3], step);
      for (int j = 0; j < kChunk; ++j) {
        l0.settle(j, step);
        l1.settle(j, step);
        l2.settle(j, step);
        l3.settle(j, step);
      }
    } else {
      for (int j = 0; j < kChunk; ++j) {
        for (int k = 0; k < n; ++k) {
          const int i = from[k] + j;
          if (i >= length) continue;
          const int g = active[k];
          settleAt(lines[g] + i * step, rows[2 + g], i, divisorAt(i, length));
        }
      }
    }
  }
  newest_ = (newest_ + count) % kRows;
}

}  // namespace tessel::render
