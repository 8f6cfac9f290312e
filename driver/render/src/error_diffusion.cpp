#include "driver/render/error_diffusion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tessel::render {

namespace {

constexpr int kLanes = DiffusionState::kGroup;
constexpr int kLag = 3;  // line g trails line g-1 by this many positions

// Errors stay within [-127, 128] and every weighted sum within 48 * 128, so
// 16-bit lanes hold them all. Casts between the two are bit for bit.
typedef std::int16_t Lanes __attribute__((vector_size(kLanes * sizeof(std::int16_t))));
typedef std::uint16_t UnsignedLanes __attribute__((vector_size(kLanes * sizeof(std::uint16_t))));
typedef std::uint8_t ByteLanes __attribute__((vector_size(kLanes)));
typedef std::uint64_t WordLanes __attribute__((vector_size(kLanes)));

// Keeps a value in a general register as it is: the compiler would otherwise
// turn the byte-by-byte gathers below into slow vector inserts.
inline void keepInRegister(std::uint64_t& v) { asm("" : "+r"(v)); }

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

namespace {

// One group's wavefront: where its pixels are, what its first two lanes
// inherit from the lines before the group, where its last two lines' errors
// go.
struct GroupJob {
  std::uint8_t* base;      // pixel of lane g at step t: base[g * delta + t * step]
  std::ptrdiff_t delta;    // from one lane's pixel to the next lane's at the same step
  std::ptrdiff_t step;
  int count;
  int length;
  const std::int32_t* fromP1;       // per step: what lane 0 inherits from the line before the group
  const std::int32_t* fromP2;       // ... from the line before that
  const std::int32_t* lane1FromP1;  // ... and what lane 1 inherits from the line before the group
  std::int32_t* last;               // errors of the group's last line
  std::int32_t* lastButOne;         // and of the line before it
};

namespace portable {
#define TESSEL_WAVEFRONT_AVX2 0
#include "error_diffusion_wavefront.inc"
#undef TESSEL_WAVEFRONT_AVX2
}  // namespace portable

// The same code for processors with 256-bit integer vectors; chosen at run
// time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSEL_DIFFUSION_AVX2 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define TESSEL_WAVEFRONT_AVX2 1
#include "error_diffusion_wavefront.inc"
#undef TESSEL_WAVEFRONT_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

void settlePortable(const GroupJob& job) { portable::settleGroup(job); }

#ifdef TESSEL_DIFFUSION_AVX2
void settleAvx2(const GroupJob& job) { avx2::settleGroup(job); }

bool processorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

std::atomic<bool>& wideVectorsAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

}  // namespace

void DiffusionState::allowWideVectors(bool allowed) { wideVectorsAllowed().store(allowed); }

void DiffusionState::diffuseLines(std::uint8_t* first, std::ptrdiff_t next, std::ptrdiff_t step, int count) {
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

  // What lanes 0 and 1 inherit from the lines before the group at each step:
  // lane 0 is at position t, lane 1 at t - 3.
  const int steps = length + kLag * (count - 1);
  std::int32_t* fromP1 = fills_.data();
  std::int32_t* fromP2 = fromP1 + length + kLag * kGroup;
  std::int32_t* lane1FromP1 = fromP2 + length + kLag * kGroup;
  for (int t = 0; t < steps; ++t) {
    fromP1[t] = 3 * (p1[t - 2] + p1[t + 2]) + 5 * (p1[t - 1] + p1[t + 1]) + 7 * p1[t];
    fromP2[t] = (p2[t - 2] + p2[t + 2]) + 3 * (p2[t - 1] + p2[t + 1]) + 5 * p2[t];
    const int u = t - kLag;
    lane1FromP1[t] = (p1[u - 2] + p1[u + 2]) + 3 * (p1[u - 1] + p1[u + 1]) + 5 * p1[u];
  }

  // Lane g works on position t - 3g of its line at step t.
  const GroupJob job{first,       next - kLag * step, step, count, length, fromP1, fromP2, lane1FromP1,
                     row(fresh[1]), row(fresh[0])};
#ifdef TESSEL_DIFFUSION_AVX2
  static const bool avx2 = processorHasAvx2();
  if (avx2 && wideVectorsAllowed().load(std::memory_order_relaxed)) {
    settleAvx2(job);
  } else {
    settlePortable(job);
  }
#else
  settlePortable(job);
#endif
  if (count == 1) {
    older_ = newer_;
    newer_ = fresh[1];
  } else {
    older_ = fresh[0];
    newer_ = fresh[1];
  }
}

}  // namespace tessel::render
