// The raster pipeline as it was before its inner loops were rewritten, kept
// word for word (in its own namespace) so the benchmark measures the speed-up
// against it and the tests compare the two byte for byte.
#include "reference_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "common/printer_commands.h"
#include "driver/render/monitor_job_header.h"
#include "driver/render/packbits.h"

namespace tessel::render::reference {

using render::toneTable;
using render::rowVariant;
using render::diffusionLineLength;
using render::packBitsBound;

// ---- error diffusion



namespace {

// Each line is settled in chunks of this many positions.
constexpr int kChunk = 16;  // positions per step of a line
// Chunk c of a line inherits positions up to the first of chunk c + 1 of the line before. With a
// lag of one, that position would be settled only in the same step, so two are needed.
constexpr int kLagChunks = 2;  // a line runs this many chunks behind the line before it

// Returns the sum of the weights of the neighbours that lie inside the line. In the interior, 23
// from line n-1, 13 from n-2 and 12 from the own line make 48. At i = 0, weights 3, 5, 1, 3, 7 and
// 5 fall outside, leaving 24; the far end loses 12 or 4 the same way, giving 36 and 44.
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
  // c[i-1] and c[i-2] already hold the own line's settled errors. Example with divisor 48 and sum
  // 0: a pixel of 100 gives n = 155, a dot, and an error of -100 stays; a pixel of 200 gives 55,
  // no dot, and 55 stays. The division truncates toward zero.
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

  // Applies the same rule as settleAt at position j of the chunk, with pixels step apart and the
  // divisor fixed at 48. The previous two errors come from e1 and e2 rather than from c.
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

// c[-1] and c[-2] are the errors of the two positions before the chunk, settled in an earlier
// step.
inline Lane lane(std::uint8_t* const* lines, std::int32_t* const* rows, int g, int from, std::ptrdiff_t step) {
  std::int32_t* c = rows[2 + g] + from;
  return {lines[g] + from * step, c, c[-1], c[-2]};
}

}  // namespace

// Allocates kRows error rows, each with room for 2 * kPad cells beyond the line length so reads
// two cells past either end stay in the row. A negative length becomes 0.
DiffusionState::DiffusionState(int lineLength)
    : length_(std::max(0, lineLength)), errors_(static_cast<std::size_t>(kRows) * (length_ + 2 * kPad), 0) {}

// Zeros all errors, so the next line diffuses as if it were the first.
void DiffusionState::reset() {
  std::fill(errors_.begin(), errors_.end(), 0);
  newest_ = 0;
}

// The rows form a ring indexed from newest_, the row of the last line diffused; rows[0] and
// rows[1] supply the errors of the two lines before this group.
void DiffusionState::diffuseLines(std::uint8_t* const* lines, std::ptrdiff_t step, int count) {
  count = std::clamp(count, 0, kGroup);
  const int length = length_;
  // Lines shorter than four positions are skipped, because divisorAt needs the first two and last
  // two positions to be distinct.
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
  // The last line starts kLagChunks * (count - 1) steps late. For example, 832 positions make 52
  // chunks, and a group of four takes 58 steps.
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
      // All active lines inherit before any line settles, and each reads only rows settled in
      // earlier steps, so the order within a step does not change the result.
      inherit(rows[2 + g], rows[1 + g], rows[g], lo, hi);
      active[n] = g;
      from[n] = lo;
      ++n;
      // A chunk is interior when it starts at position 2 or later and ends at least two positions
      // before the line's end. There divisorAt always gives 48 and no position passes the end.
      interior = interior && lo >= 2 && lo + kChunk <= length - 2;
    }
    // The register path needs all kGroup lines active and interior in this step.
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
      // Edge chunks and partial chunks settle position by position with their own divisors;
      // positions past the end of a short last chunk are skipped.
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
  // The group's last two rows become rows[0] and rows[1] of the next call.
  newest_ = (newest_ + count) % kRows;
}


// ---- PackBits




namespace {

// Writes count bytes as literal runs of at most 128 bytes, each led by its length minus one.
std::uint8_t* literal(std::uint8_t* out, const std::uint8_t* from, std::size_t count) {
  while (count > 0) {
    const std::size_t n = count > 128 ? 128 : count;
    *out++ = static_cast<std::uint8_t>(n - 1);
    std::memcpy(out, from, n);
    out += n;
    from += n;
    count -= n;
  }
  return out;
}

// A run of `length` copies of c (length >= 2).
std::uint8_t* repeat(std::uint8_t* out, std::uint8_t c, std::size_t length) {
  // Each run is led by 1 - n, from -1 for 2 copies to -127 for 128 copies.
  while (length > 0) {
    std::size_t n = length > 128 ? 128 : length;
    // 129 copies would leave one behind, so they are written as 127 and then 2.
    if (length - n == 1) --n;  // never leave a run of one behind
    // Reached only when called with a single copy, which goes out as a one-byte literal.
    if (n == 1) {
      *out++ = 0;
      *out++ = c;
    } else {
      *out++ = static_cast<std::uint8_t>(1 - static_cast<int>(n));
      *out++ = c;
    }
    length -= n;
  }
  return out;
}

}  // namespace

// i counts the pending literal bytes including the current byte c, and j counts the extra copies
// of c. Two equal bytes already start a run, and the c that starts it is taken back from the
// literal. Example: A A B sets c = A and j = 1; then B writes the run -1, A and starts a literal,
// and the end writes 0, B, four bytes in all. Empty input writes nothing.
std::size_t packBits(std::span<const std::uint8_t> in, std::uint8_t* out) {
  if (in.empty()) return 0;
  std::uint8_t* o = out;
  const std::uint8_t* data = in.data();
  const std::size_t n = in.size();
  std::uint8_t c = data[0];
  std::size_t literalStart = 0;
  std::size_t i = 1;  // pending literal bytes, ending with c
  std::size_t j = 0;  // extra copies of c in the pending repeat
  for (std::size_t pos = 1; pos < n; ++pos) {
    const std::uint8_t x = data[pos];
    if (x == c) {
      if (i > 1) o = literal(o, data + literalStart, i - 1);
      i = 0;
      ++j;
    } else {
      if (j > 0) {
        o = repeat(o, c, j + 1);
        literalStart = pos;
      }
      ++i;
      c = x;
      j = 0;
    }
  }
  if (j > 0) {
    o = repeat(o, c, j + 1);
  } else {
    o = literal(o, data + literalStart, i);
  }
  return static_cast<std::size_t>(o - out);
}

// Writes a raster-line command with a length byte, then the PackBits data. When packing is not
// shorter, the line goes out as one literal run of n bytes. A blank 104-byte line packs into one
// 2-byte run, 5 bytes in all. Lines over 256 bytes are never packed.
std::size_t writeCompressedLine(std::span<const std::uint8_t> line, std::uint8_t* out) {
  std::uint8_t encoded[packBitsBound(256)];
  const std::size_t n = line.size();
  const std::size_t m = n <= 256 ? packBits(line, encoded) : n + 1;
  out[0] = cmd::kRasterLine;
  out[1] = 0;
  if (m <= n) {
    out[2] = static_cast<std::uint8_t>(m);
    std::memcpy(out + 3, encoded, m);
    return 3 + m;
  }
  out[2] = static_cast<std::uint8_t>(n + 1);
  out[3] = static_cast<std::uint8_t>(n - 1);
  std::memcpy(out + 4, line.data(), n);
  return 4 + n;
}


// ---- pipeline




namespace {

constexpr std::uint8_t kOrderedMatrix[4][4] = {
    {0x08, 0x20, 0x40, 0x60},
    {0x90, 0xD0, 0xC0, 0x80},
    {0xB0, 0xF0, 0xE0, 0xA0},
    {0x10, 0x30, 0x50, 0x70},
};
constexpr std::size_t kPlainLineSize = 3 + kLineBytes;  // 67 00 68 + 104 bytes
// Cancellation is checked once every this many lines.
constexpr int kCancelPollInterval = 100;

// A pixel below its threshold becomes a dot. Halftone 0 and 2 cycle through the matrix's four rows
// line by line. Any other value uses 0x80 throughout, which keeps exactly the dots that diffusion
// left, because diffused pixels are 0 or 255.
const std::uint8_t* thresholdRow(int halftone, int line) {
  static constexpr std::uint8_t kFixed[4] = {0x80, 0x80, 0x80, 0x80};
  return (halftone == 0 || halftone == 2) ? kOrderedMatrix[line & 3] : kFixed;
}

}  // namespace

namespace {

// Packs n pixels (pixel p read as at(p)) into head dots o, o+1, ... of a
// zeroed 104-byte line; a pixel below its threshold becomes a dot. Returns
// whether any dot was set.
template <class At>
bool packLine(const At& at, int n, int o, const std::uint8_t* t, std::uint8_t* line) {
  std::uint8_t packed[kLineBytes + 1] = {};
  std::uint8_t any = 0;
  int p = 0;
  // Pixels are packed from bit 7 down, first a full byte at a time, where p is a multiple of 8 so
  // pixel p + j meets t[j & 3], then one at a time for the rest.
  for (; p + 8 <= n; p += 8) {
    const std::uint8_t b = static_cast<std::uint8_t>(
        (at(p) < t[0]) << 7 | (at(p + 1) < t[1]) << 6 | (at(p + 2) < t[2]) << 5 | (at(p + 3) < t[3]) << 4 |
        (at(p + 4) < t[0]) << 3 | (at(p + 5) < t[1]) << 2 | (at(p + 6) < t[2]) << 1 | (at(p + 7) < t[3]));
    packed[p >> 3] = b;
    any |= b;
  }
  for (; p < n; ++p) {
    if (at(p) < t[p & 3]) {
      packed[p >> 3] |= static_cast<std::uint8_t>(0x80 >> (p & 7));
      any = 1;
    }
  }
  // The packed bits then move to start at head dot o. With o = 11, first = 1 and shift = 3, so
  // each packed byte splits into the low 5 bits of line[1] and the top 3 bits of line[2], and bits
  // past the line's end are dropped. Unshifted bytes are copied over and shifted ones ORed in, so
  // line must start zeroed.
  const int bytes = (n + 7) / 8;
  const int first = o / 8;
  const int shift = o % 8;
  if (shift == 0) {
    std::memcpy(line + first, packed, static_cast<std::size_t>(bytes));
  } else {
    for (int i = 0; i < bytes; ++i) {
      line[first + i] |= static_cast<std::uint8_t>(packed[i] >> shift);
      if (first + i + 1 < kLineBytes) line[first + i + 1] |= static_cast<std::uint8_t>(packed[i] << (8 - shift));
    }
  }
  return any != 0;
}

}  // namespace



// Computes an upper bound on the page's bytes: the monitor header, then per label 256 bytes plus
// rasterLines + 1 lines of perLine bytes, plus the leading blank lines as plain lines for each
// label. One compressed label of 1218 lines gives kSize + 256 + 1219 × 111.
std::size_t PageRenderer::worstCaseSize(int labels, int rasterLines, int leadingBlankLines, bool compression) {
  const std::size_t f = static_cast<std::size_t>(std::max(1, labels));
  const std::size_t perLine = compression ? 111 : 109;
  return MonitorJobHeader::kSize + f * (256 + (static_cast<std::size_t>(std::max(0, rasterLines)) + 1) * perLine) +
         kPlainLineSize * static_cast<std::size_t>(std::max(0, leadingBlankLines)) * f;
}

// Clears the output, so a failed render leaves no partial page behind.
RenderStatus PageRenderer::fail(std::string message) {
  error_ = std::move(message);
  size_ = 0;
  labels_.clear();
  return RenderStatus::Failed;
}

// The buffer only grows: a request no larger than the capacity keeps it. A new buffer is not
// filled from the old one, and a failed allocation leaves the old one in place.
bool PageRenderer::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return true;
  std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[bytes]);
  if (!fresh) return false;
  buffer_ = std::move(fresh);
  capacity_ = bytes;
  return true;
}

// Skips the mapping when the table maps each level to itself, but still checks for cancellation
// every 100 rows, starting at row 0.
RenderStatus PageRenderer::adjustTones(const PageSetup& setup, GreyPage page, const RenderHooks& hooks) {
  const auto table = toneTable(setup.job.contrast, setup.job.brightness);
  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && table[i] == i;
  for (int y = 0; y < page.height; ++y) {
    if (y % kCancelPollInterval == 0 && hooks.cancelled && hooks.cancelled()) return RenderStatus::Cancelled;
    if (identity) continue;
    std::uint8_t* row = page.pixels + y * page.stride;
    for (int x = 0; x < page.width; ++x) row[x] = table[row[x]];
  }
  return RenderStatus::Ok;
}

RenderStatus PageRenderer::diffuse(GreyPage page, bool rows, DiffusionState& state, const RenderHooks& hooks) {
  const int length = state.lineLength();
  const int lines = rows ? page.width : page.height;  // diffusion lines are columns in the row variant
  constexpr int kGroup = DiffusionState::kGroup;
  // Asks hooks.cancelled once for each group that contains a line index divisible by 100, so the
  // first group always asks.
  auto poll = [&](int first, int count) {
    if (!hooks.cancelled) return false;
    for (int l = first; l < first + count; ++l) {
      if (l % kCancelPollInterval == 0) return hooks.cancelled();
    }
    return false;
  };
  // Diffusion lines are the bitmap's columns in the row variant (pixel i of
  // column x is row i), its rows in the column variant.
  std::uint8_t* group[kGroup];
  // step moves along a diffusion line, and next moves from one line to the next.
  const std::ptrdiff_t step = rows ? page.stride : 1;
  const std::ptrdiff_t next = rows ? 1 : page.stride;
  for (int l = 0; l < lines; l += kGroup) {
    const int n = std::min(kGroup, lines - l);
    if (poll(l, n)) return RenderStatus::Cancelled;
    for (int g = 0; g < n; ++g) group[g] = page.pixels + (l + g) * next;
    // The state keeps the last two lines' errors between calls, so the page's groups must go
    // through it in order.
    state.diffuseLines(group, step, n);
  }
  (void)length;
  return RenderStatus::Ok;
}

// Writes one label after size_: page header, compression mode, leading lines, raster lines and the
// print command. Returns false when the buffer runs short, leaving size_ and labels_ unchanged.
bool PageRenderer::emitLabel(const PageSetup& setup, GreyPage page, bool rows, int k, const RenderHooks& hooks) {
  const JobSettings& job = setup.job;
  const PaperGeometry& paper = setup.paper;
  const int f = std::max(1, paper.labelsPerPage);
  const bool compress = job.compression;
  const int lines = rows ? page.height : page.width;
  // A negative along adjustment puts that many empty lines ahead of the label.
  const int leading = std::max(0, -paper.alongAdjustment);
  // Lines before this index stay full raster lines even when blank; for example, yResolution 300
  // and feed 90 give 120.
  const int minimumLines = std::max(1, job.yResolution - 2 * job.feed);
  const int o = std::clamp(paper.leftOffsetDots, 0, kHeadDots);
  const bool capture = static_cast<bool>(hooks.captureLabel);

  // The label's pixels within each raster line, cut to the head and the bitmap.
  int count;
  int first;
  if (rows) {
    // Each label takes width / labels pixels starting at k × (printableWidthDots / labels). If
    // that would run past the bitmap it starts at k × count instead: with 400 pixels, printable
    // 600 and two labels, count is 200 and label 1 starts at 200 rather than 300.
    count = page.width / f;
    first = k * (paper.printableWidthDots / f);
    if (first + count > page.width) first = k * count;
  } else {
    count = page.height / f;
    first = k * count;
  }
  // Keeps o + count within the head.
  count = std::min(count, kHeadDots - o);

  std::uint8_t* buf = buffer_.get();
  std::size_t pos = size_;
  std::size_t cap = 0;
  LabelLayout layout;
  layout.headerOffset = pos;
  std::uint32_t announced = static_cast<std::uint32_t>(lines + leading);
  // The announced line count includes the leading lines and is patched below if trailing lines are
  // cut.
  layout.headerSize = writePageHeader(fields_, announced, k == 0 ? 0 : 1, {buf + pos, capacity_ - pos});
  pos += layout.headerSize;
  buf[pos++] = cmd::kCompressionMode;
  buf[pos++] = compress ? cmd::kCompressionPackBits : cmd::kCompressionNone;

  static constexpr std::uint8_t kZeros[kLineBytes] = {};
  auto plainLine = [](std::uint8_t* out, const std::uint8_t* line) {
    out[0] = cmd::kRasterLine;
    out[1] = 0;
    out[2] = kLineBytes;
    std::memcpy(out + 3, line, kLineBytes);
    return kPlainLineSize;
  };
  // The capture always receives the plain form of a line, whether or not the page buffer gets it
  // packed.
  auto writeLine = [&](const std::uint8_t* line) {
    pos += compress ? writeCompressedLine({line, kLineBytes}, buf + pos) : plainLine(buf + pos, line);
    if (capture) cap += plainLine(capture_.data() + cap, line);
  };
  auto writeBlank = [&]() {
    buf[pos++] = cmd::kBlankLine;
    if (capture) capture_[cap++] = cmd::kBlankLine;
  };
  constexpr std::size_t kLineRoom = 111;
  // Each line needs at most 111 bytes; the extra byte keeps room for the print command after the
  // last line.
  auto room = [&]() { return pos + kLineRoom + 1 <= capacity_; };

  // Leading lines become one-byte blank commands only when compressing and when the previous label
  // on this page ended without a dot; otherwise they are zeroed raster lines.
  const bool leadingAsBlank = compress && !previousLastHadDot_;
  for (int i = 0; i < leading; ++i) {
    if (!room()) return false;
    if (leadingAsBlank) {
      writeBlank();
    } else {
      writeLine(kZeros);
    }
  }

  // resetEnd and captureResetEnd mark the end of the last line that must stay, and trailing counts
  // the blank lines written after it.
  std::size_t resetEnd = pos;
  std::size_t captureResetEnd = cap;
  bool resetHadDot = false;
  int trailing = 0;
  std::uint8_t line[kLineBytes];
  for (int index = 0; index < lines; ++index) {
    if (!room()) return false;
    std::memset(line, 0, sizeof line);
    // lineCounter_ carries on across the page's labels, so the ordered matrix keeps its phase from
    // one label to the next.
    const std::uint8_t* t = thresholdRow(job.halftone, lineCounter_++);
    bool dot;
    if (rows) {
      // In the row variant, the label's pixels are read from its last one backwards, so its right
      // end lands on head dot o. In the column variant, a line is read down column index starting
      // at row first.
      const std::uint8_t* last = page.pixels + index * page.stride + first + count - 1;
      dot = packLine([last](int p) { return last[-p]; }, count, o, t, line);
    } else {
      const std::uint8_t* top = page.pixels + first * page.stride + index;
      const std::ptrdiff_t stride = page.stride;
      dot = packLine([top, stride](int p) { return top[p * stride]; }, count, o, t, line);
    }
    // A blank line past minimumLines is written provisionally: as a blank command when
    // compressing, as a full line otherwise.
    if (!dot && index >= minimumLines) {
      ++trailing;
      if (compress) {
        writeBlank();
      } else {
        writeLine(line);
      }
    } else {
      writeLine(line);
      trailing = 0;
      resetEnd = pos;
      captureResetEnd = cap;
      resetHadDot = dot;
    }
  }

  bool lastHadDot = trailing > 0 ? false : resetHadDot;
  // On continuous media with cutRearBlank 1, the trailing blank lines are rolled back in both
  // buffers and the header's 4-byte line count is rewritten low byte first. For example, 260
  // announced lines ending in 60 blank ones become 200.
  if (trailing > 0 && job.cutRearBlank == 1 && paper.continuous()) {
    pos = resetEnd;
    cap = captureResetEnd;
    announced -= static_cast<std::uint32_t>(trailing);
    lastHadDot = resetHadDot;
    const std::size_t at = layout.headerOffset + fields_.rasterCountOffset();
    for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<std::uint8_t>(announced >> (8 * i));
  }
  // The next label's leading lines depend on whether this one ended on a dot.
  previousLastHadDot_ = lastHadDot;
  // The hook sees the label's leading and raster lines after cutting, without the page header or
  // the print command.
  if (capture) hooks.captureLabel(k, {capture_.data(), cap});

  buf[pos++] = cmd::kPrint;
  layout.rasterLines = announced;
  layout.end = pos;
  labels_.push_back(layout);
  size_ = pos;
  return true;
}

// Works on the caller's bitmap in place: mirroring, the tone table, the across shift and diffusion
// all rewrite page.pixels before any label is written, so the same pixels cannot be rendered
// twice.
RenderStatus PageRenderer::render(const PageSetup& setup, GreyPage page, DiffusionState* diffusion,
                                  const RenderHooks& hooks) {
  error_.clear();
  labels_.clear();
  size_ = 0;
  // Rejects negative sizes, a missing bitmap for a non-empty page, and a stride shorter than a row
  // when there is more than one row.
  if (page.width < 0 || page.height < 0 || (page.width > 0 && page.height > 0 && !page.pixels) ||
      (page.height > 1 && page.stride < page.width)) {
    return fail("the page bitmap is not valid");
  }
  const bool rows = rowVariant(setup);
  const int labels = std::max(1, setup.paper.labelsPerPage);
  const int lines = rows ? page.height : page.width;
  const int leading = std::max(0, -setup.paper.alongAdjustment);
  // The buffer is reserved for the worst case before anything is written and is kept from page to
  // page.
  if (!reserve(worstCaseSize(labels, lines, leading, setup.job.compression))) {
    return fail("no memory for the page buffer");
  }
  if (hooks.captureLabel) {
    // The capture buffer only grows and holds every line of a label as a plain line, the largest
    // form a line is captured in.
    const std::size_t need = static_cast<std::size_t>(lines + leading) * kPlainLineSize;
    if (capture_.size() < need) capture_.resize(need);
  }

  // 1. Mirror.
  if (setup.job.mirror != 0) {
    // Both branches reverse the pixel order inside each raster line. The row variant reverses each
    // row; the column variant, whose raster lines are columns, swaps rows top to bottom.
    if (rows) {
      for (int y = 0; y < page.height; ++y) std::reverse(page.pixels + y * page.stride, page.pixels + y * page.stride + page.width);
    } else {
      for (int y = 0; y < page.height / 2; ++y) {
        std::swap_ranges(page.pixels + y * page.stride, page.pixels + y * page.stride + page.width,
                         page.pixels + (page.height - 1 - y) * page.stride);
      }
    }
  }
  // 2, 3. Contrast and brightness.
  if (auto s = adjustTones(setup, page, hooks); s != RenderStatus::Ok) {
    error_ = "the job was cancelled";
    return s;
  }
  // 4. A negative across adjustment shifts the image.
  if (setup.paper.acrossAdjustment < 0 && page.width > 0 && page.height > 0) {
    // Rows move left and white fills the right end. In the column variant, rows move down and
    // white fills the top; copying from the bottom up reads each source row before it is
    // overwritten.
    if (rows) {
      const int s = std::min(-setup.paper.acrossAdjustment, page.width);
      for (int y = 0; y < page.height; ++y) {
        std::uint8_t* row = page.pixels + y * page.stride;
        std::memmove(row, row + s, static_cast<std::size_t>(page.width - s));
        std::memset(row + page.width - s, 255, static_cast<std::size_t>(s));
      }
    } else {
      const int s = std::min(-setup.paper.acrossAdjustment, page.height);
      for (int y = page.height - 1; y >= s; --y) {
        std::memcpy(page.pixels + y * page.stride, page.pixels + (y - s) * page.stride, static_cast<std::size_t>(page.width));
      }
      for (int y = 0; y < s; ++y) std::memset(page.pixels + y * page.stride, 255, static_cast<std::size_t>(page.width));
    }
  }
  // 5. Error diffusion.
  const int lineLength = diffusionLineLength(setup, page.width, page.height);
  // Diffusion runs only for halftone 3, with lines longer than three pixels and at least one line,
  // and only with a state made for exactly this line length.
  if (setup.job.halftone == 3 && lineLength > 3 && (rows ? page.width : page.height) > 0) {
    if (!diffusion) return fail("error diffusion needs its state");
    if (diffusion->lineLength() != lineLength) {
      return fail("the error diffusion state is for lines of " + std::to_string(diffusion->lineLength()) +
                  " pixels, the page has lines of " + std::to_string(lineLength));
    }
    if (auto s = diffuse(page, rows, *diffusion, hooks); s != RenderStatus::Ok) {
      error_ = "the job was cancelled";
      return s;
    }
  }

  // The monitor job header, then each label.
  const auto monitor = MonitorJobHeader::forPage(setup).toBytes();
  // The monitor header goes first. media stays empty when there is no source or the lookup finds
  // nothing, and pageHeaderFields receives it as it is.
  std::memcpy(buffer_.get(), monitor.data(), monitor.size());
  size_ = monitor.size();
  std::optional<MediaDefinition> media;
  if (setup.media) media = setup.media->find(setup.mediaDefinitionCode);
  fields_ = pageHeaderFields(setup, media);
  // The matrix phase and the previous label's last-dot state restart with each page.
  lineCounter_ = 0;
  previousLastHadDot_ = false;
  for (int k = 0; k < labels; ++k) {
    // A label that does not fit fails the whole page.
    if (!emitLabel(setup, page, rows, k, hooks)) return fail("the label does not fit the page buffer");
  }
  return RenderStatus::Ok;
}


}  // namespace tessel::render::reference
