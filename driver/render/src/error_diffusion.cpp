#include "driver/render/error_diffusion.h"

#include <algorithm>
#include <cstring>

namespace tessel::render {

namespace {

constexpr int kLanes = DiffusionState::kGroup;
constexpr int kLag = 3;  // line g trails line g-1 by this many positions

// Errors stay within [-127, 128] and every weighted sum within 48 * 128, so
// 16-bit lanes hold them all. Casts between the two are bit for bit.
typedef std::int16_t Lanes __attribute__((vector_size(kLanes * sizeof(std::int16_t))));
typedef std::uint16_t UnsignedLanes __attribute__((vector_size(kLanes * sizeof(std::uint16_t))));

// The sum of the weights inside a line of that length at position i.
inline int divisorAt(int i, int length) {
  if (i == 0) return 24;
  if (i == 1) return 39;
  if (i == length - 1) return 36;
  if (i == length - 2) return 44;
  return 48;
}

// Lane g takes lane g-1 (g-2) of v; the lanes left free take the fill's first.
#if defined(__clang__)
#define shiftUp1(v, fill) \
  __builtin_shufflevector(v, fill, 16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14)
#define shiftUp2(v, fill) \
  __builtin_shufflevector(v, fill, 16, 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)
#else
constexpr Lanes kShift1 = {16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
constexpr Lanes kShift2 = {16, 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
#define shiftUp1(v, fill) __builtin_shuffle(v, fill, kShift1)
#define shiftUp2(v, fill) __builtin_shuffle(v, fill, kShift2)
#endif
static_assert(kLanes == 16, "the lane shifts are written for 16 lanes");

}  // namespace

DiffusionState::DiffusionState(int lineLength)
    : length_(std::max(0, lineLength)),
      errors_(static_cast<std::size_t>(4) * (length_ + kPadBefore + kPadAfter), 0),
      fills_(static_cast<std::size_t>(3) * (length_ + kLag * kGroup), 0) {}

void DiffusionState::reset() {
  std::fill(errors_.begin(), errors_.end(), 0);
  older_ = 0;
  newer_ = 1;
}

__attribute__((flatten)) void DiffusionState::diffuseLines(std::uint8_t* const* lines, std::ptrdiff_t step, int count) {
  count = std::clamp(count, 0, kGroup);
  const int length = length_;
  if (count == 0 || length < 4) return;

  // The rows the group's last two lines go to.
  int fresh[2];
  for (int r = 0, k = 0; r < 4; ++r) {
    if (r != older_ && r != newer_) fresh[k++] = r;
  }
  const std::int32_t* p2 = row(older_);  // the line two before the group
  const std::int32_t* p1 = row(newer_);  // the line just before it
  std::int32_t* lastButOne = row(fresh[0]);
  std::int32_t* last = row(fresh[1]);

  // What lanes 0 and 1 inherit from the lines before the group at each step:
  // lane 0 is at position t, lane 1 at t - 3.
  const int steps = length + kLag * (count - 1);
  std::int32_t* fromP1 = fills_.data();                 // lane 0 from the line before
  std::int32_t* fromP2 = fromP1 + length + kLag * kGroup;  // lane 0 from the line before that
  std::int32_t* lane1FromP1 = fromP2 + length + kLag * kGroup;
  for (int t = 0; t < steps; ++t) {
    fromP1[t] = 3 * (p1[t - 2] + p1[t + 2]) + 5 * (p1[t - 1] + p1[t + 1]) + 7 * p1[t];
    fromP2[t] = (p2[t - 2] + p2[t + 2]) + 3 * (p2[t - 1] + p2[t + 1]) + 5 * p2[t];
    const int u = t - kLag;
    lane1FromP1[t] = (p1[u - 2] + p1[u + 2]) + 3 * (p1[u - 1] + p1[u + 1]) + 5 * p1[u];
  }

  // Pixel of lane g at step t: lines[0][offset[g] + t * step].
  std::ptrdiff_t offset[kLanes];
  for (int g = 0; g < count; ++g) offset[g] = (lines[g] - lines[0]) - static_cast<std::ptrdiff_t>(kLag) * g * step;
  std::uint8_t* const base = lines[0];



  // s[k]: the errors settled k + 1 steps ago, lane by lane (0 outside the line).
  Lanes s0 = {}, s1 = {}, s2 = {}, s3 = {}, s4 = {}, s5 = {}, s6 = {}, s7 = {};
  // Every lane is well inside its line from this step to `fastEnd`.
  const int fastBegin = count == kLanes ? 2 + kLag * (kLanes - 1) : steps;
  const int fastEnd = count == kLanes ? length - 2 : 0;
  const int lastLane = count - 1;

  for (int t = 0; t < steps; ++t) {
    // The two previous lines' errors, weighted, then moved one and two lanes
    // up (line g inherits from lines g-1 and g-2).
    // (Products by 3, 5 and 7 as shifts and adds.)
    const Lanes a35 = s4 + s0, a5 = s3 + s1, b3 = s6 + s4;
    const Lanes a = (a35 << 1) + a35 + (a5 << 2) + a5 + (s2 << 3) - s2;
    const Lanes b = s7 + (b3 << 1) + b3 + (s5 << 2) + s5 + s3;
    const Lanes fillA = {static_cast<std::int16_t>(fromP1[t])};
    const Lanes fillB = {static_cast<std::int16_t>(fromP2[t]), static_cast<std::int16_t>(lane1FromP1[t])};
    const Lanes sum = shiftUp1(a, fillA) + shiftUp2(b, fillB) +
                      (s0 << 3) - s0 + (s1 << 2) + s1;

    // Where the wavefront fills or drains, lanes outside their line read
    // white and keep an error of 0.
    const bool whole = t >= fastBegin && t < fastEnd;
    Lanes inside;  // all ones for the lanes inside their line
    if (!whole) {
      for (int g = 0; g < kLanes; ++g) {
        const int i = t - kLag * g;
        inside[g] = static_cast<std::int16_t>(g < count && i >= 0 && i < length ? -1 : 0);
      }
    }
    Lanes grey;
    if (whole) {
      for (int g = 0; g < kLanes; ++g) grey[g] = base[offset[g] + t * step];
    } else {
      for (int g = 0; g < kLanes; ++g) grey[g] = inside[g] ? base[offset[g] + t * step] : 255;
    }
    // Truncating division by 48 without a division instruction: |x| / 48 =
    // (|x| / 16) / 3, y / 3 = (y * 171) >> 9 for y up to 383 in 16 bits, and
    // the largest y, 384, gives 128.
    const Lanes negative = sum >> 15;
    const Lanes y = ((sum ^ negative) - negative) >> 4;
    const Lanes top = (383 - y) >> 15;  // all ones where y is 384
    const UnsignedLanes scaled = (UnsignedLanes)(y + top) * static_cast<std::uint16_t>(171);
    const UnsignedLanes shifted = scaled >> 9;
    const Lanes quotient = (Lanes)shifted - top;
    const Lanes n = (255 - grey) + ((quotient ^ negative) - negative);
    const Lanes dot = (128 - n) >> 15;  // all ones where n > 128
    Lanes e = n - (dot & 255);
    Lanes out = ~dot & 255;
    if (whole) {
      for (int g = 0; g < kLanes; ++g) base[offset[g] + t * step] = static_cast<std::uint8_t>(out[g]);
    } else {
      e &= inside;
      // The lanes at the first two and last two positions of their line,
      // whose divisors are smaller.
      for (const int i : {0, 1, length - 2, length - 1}) {
        const int d = t - i;
        if (d < 0 || d % kLag != 0 || d / kLag >= count) continue;
        const int g = d / kLag;
        const std::int32_t v = (255 - grey[g]) + sum[g] / divisorAt(i, length);
        const bool isDot = v > 128;
        e[g] = isDot ? v - 255 : v;
        out[g] = isDot ? 0 : 255;
      }
      for (int g = 0; g < count; ++g) {
        if (inside[g]) base[offset[g] + t * step] = static_cast<std::uint8_t>(out[g]);
      }
    }
    const int iLast = t - kLag * lastLane;
    if (iLast >= 0 && iLast < length) last[iLast] = e[lastLane];
    const int iLastButOne = iLast + kLag;
    if (count > 1 && iLastButOne >= 0 && iLastButOne < length) lastButOne[iLastButOne] = e[lastLane - 1];
    s7 = s6;
    s6 = s5;
    s5 = s4;
    s4 = s3;
    s3 = s2;
    s2 = s1;
    s1 = s0;
    s0 = e;
  }
  if (count == 1) {
    older_ = newer_;
    newer_ = fresh[1];
  } else {
    older_ = fresh[0];
    newer_ = fresh[1];
  }
}

}  // namespace tessel::render
