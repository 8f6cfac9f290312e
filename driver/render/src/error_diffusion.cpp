#include "driver/render/error_diffusion.h"

#include <algorithm>
#include <atomic>
#include <cstring>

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

class Wavefront {
 public:
  explicit Wavefront(const GroupJob& job) : j_(job), lastLane_(job.count - 1) {}

  // One step: every lane settles one position. `kWhole`: every lane is at
  // least two positions inside its line, so no lane needs a smaller divisor
  // or reads outside its line.
  template <bool kWhole>
  __attribute__((always_inline)) inline void step(int t) {
    // The two previous lines' errors, weighted, then moved one and two lanes
    // up (line g inherits from lines g-1 and g-2).
    // (Products by 3, 5 and 7 as shifts and adds.)
    // The errors of the step before (s0) come last: they are what the
    // step waits for.
    const Lanes a5 = s3_ + s1_, b3 = s6_ + s4_;
    const Lanes a = (s4_ << 1) + s4_ + (a5 << 2) + a5 + (s2_ << 3) - s2_;
    const Lanes b = s7_ + (b3 << 1) + b3 + (s5_ << 2) + s5_ + s3_;
    const Lanes fillA = {static_cast<std::int16_t>(j_.fromP1[t])};
    const Lanes fillB = {static_cast<std::int16_t>(j_.fromP2[t]), static_cast<std::int16_t>(j_.lane1FromP1[t])};
    const Lanes settled = shiftUp1(a, fillA) + shiftUp2(b, fillB) + (s1_ << 2) + s1_;
    const Lanes none = {};
    const Lanes sum = (settled + ((s0_ << 3) - s0_)) + shiftUp1((s0_ << 1) + s0_, none);

    // Where the wavefront fills or drains, lanes outside their line read
    // white and keep an error of 0.
    Lanes inside = {};  // all ones for the lanes inside their line
    Lanes grey;
    std::uint8_t* const at = j_.base + t * j_.step;
    const std::ptrdiff_t delta = j_.delta;
    if constexpr (kWhole) {
      // Gathered into two words in general registers, then widened at once,
      // which keeps the vector unit free for the arithmetic.
      std::uint64_t low = 0, high = 0;
      for (int g = 0; g < 8; ++g) {
        low |= static_cast<std::uint64_t>(at[g * delta]) << (8 * g);
        high |= static_cast<std::uint64_t>(at[(g + 8) * delta]) << (8 * g);
        keepInRegister(low);
        keepInRegister(high);
      }
      const WordLanes words = {low, high};
      grey = __builtin_convertvector((ByteLanes)words, Lanes);
    } else {
      for (int g = 0; g < kLanes; ++g) {
        const int i = t - kLag * g;
        inside[g] = static_cast<std::int16_t>(g < j_.count && i >= 0 && i < j_.length ? -1 : 0);
        grey[g] = inside[g] ? at[g * delta] : 255;
      }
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
    const int iLast = t - kLag * lastLane_;
    if constexpr (kWhole) {
      const WordLanes words = (WordLanes)__builtin_convertvector(out, ByteLanes);
      std::uint64_t low = words[0], high = words[1];
      for (int g = 0; g < 8; ++g) {
        keepInRegister(low);
        keepInRegister(high);
        at[g * delta] = static_cast<std::uint8_t>(low >> (8 * g));
        at[(g + 8) * delta] = static_cast<std::uint8_t>(high >> (8 * g));
      }
      j_.last[iLast] = e[kLanes - 1];
      j_.lastButOne[iLast + kLag] = e[kLanes - 2];
    } else {
      e &= inside;
      // The lanes at the first two and last two positions of their line,
      // whose divisors are smaller.
      const int length = j_.length;
      for (const int i : {0, 1, length - 2, length - 1}) {
        const int d = t - i;
        if (d < 0 || d % kLag != 0 || d / kLag >= j_.count) continue;
        const int g = d / kLag;
        const std::int32_t v = (255 - grey[g]) + sum[g] / divisorAt(i, length);
        const bool isDot = v > 128;
        e[g] = isDot ? v - 255 : v;
        out[g] = isDot ? 0 : 255;
      }
      for (int g = 0; g < j_.count; ++g) {
        if (inside[g]) at[g * delta] = static_cast<std::uint8_t>(out[g]);
      }
      if (iLast >= 0 && iLast < length) j_.last[iLast] = e[lastLane_];
      const int iLastButOne = iLast + kLag;
      if (j_.count > 1 && iLastButOne >= 0 && iLastButOne < length) j_.lastButOne[iLastButOne] = e[lastLane_ - 1];
    }
    s7_ = s6_;
    s6_ = s5_;
    s5_ = s4_;
    s4_ = s3_;
    s3_ = s2_;
    s2_ = s1_;
    s1_ = s0_;
    s0_ = e;
  }

 private:
  const GroupJob& j_;
  const int lastLane_;
  // s[k]: the errors settled k + 1 steps ago, lane by lane (0 outside the line).
  Lanes s0_ = {}, s1_ = {}, s2_ = {}, s3_ = {}, s4_ = {}, s5_ = {}, s6_ = {}, s7_ = {};
};

// The whole group: the steps where the wavefront fills, those where every
// lane is inside its line, and those where it drains.
__attribute__((always_inline)) inline void settleGroup(const GroupJob& job) {
  Wavefront w(job);
  const int steps = job.length + kLag * (job.count - 1);
  const bool full = job.count == kLanes;
  const int fastBegin = full ? std::min(steps, 2 + kLag * (kLanes - 1)) : steps;
  const int fastEnd = full ? std::max(fastBegin, job.length - 2) : steps;
  int t = 0;
  for (; t < fastBegin; ++t) w.step<false>(t);
  for (; t < fastEnd; ++t) w.step<true>(t);
  for (; t < steps; ++t) w.step<false>(t);
}

void settlePortable(const GroupJob& job) { settleGroup(job); }

// The same code for processors with 256-bit integer vectors, where the
// sixteen lanes are one register; chosen at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSEL_DIFFUSION_AVX2 1
__attribute__((target("avx2"))) void settleAvx2(const GroupJob& job) { settleGroup(job); }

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
