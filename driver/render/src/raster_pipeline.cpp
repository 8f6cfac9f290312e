#include "driver/render/raster_pipeline.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "common/printer_commands.h"
#include "driver/render/monitor_job_header.h"
#include "driver/render/packbits.h"

namespace tessel::render {

namespace {

constexpr std::uint8_t kOrderedMatrix[4][4] = {
    {0x08, 0x20, 0x40, 0x60},
    {0x90, 0xD0, 0xC0, 0x80},
    {0xB0, 0xF0, 0xE0, 0xA0},
    {0x10, 0x30, 0x50, 0x70},
};
constexpr std::size_t kPlainLineSize = 3 + kLineBytes;  // 67 00 68 + 104 bytes
constexpr int kCancelPollInterval = 100;

const std::uint8_t* thresholdRow(int halftone, int line) {
  static constexpr std::uint8_t kFixed[4] = {0x80, 0x80, 0x80, 0x80};
  return (halftone == 0 || halftone == 2) ? kOrderedMatrix[line & 3] : kFixed;
}

}  // namespace

std::array<std::uint8_t, 256> toneTable(int contrast, int brightness) {
  std::array<std::uint8_t, 256> t{};
  const long long p = contrast < 0 ? -contrast : contrast;
  const long long step = p * 1000000 / 128;
  for (int i = 0; i < 256; ++i) {
    const long long dist = i <= 127 ? 128 - i : i - 128;
    const long long v = step * dist;
    const long long d = (v + 50000) / 100000;
    const long long len = (d + 5) / 10;
    long long level;
    if ((i <= 127 && contrast >= 0) || (i >= 128 && contrast < 0)) {
      level = i < len ? 0 : i - len;
    } else {
      level = std::min<long long>(255, i + len);
    }
    t[i] = static_cast<std::uint8_t>(level);
  }
  std::array<std::uint8_t, 256> out{};
  for (int i = 0; i < 256; ++i) {
    out[i] = (i == 0 || i == 255) ? static_cast<std::uint8_t>(i)
                                  : static_cast<std::uint8_t>(std::clamp(t[i] + brightness, 0, 255));
  }
  return out;
}

namespace {

// A raster line's dots: bit 7 - (p mod 8) of byte p / 8 is pixel p, whose
// dot is set when its value is below its threshold.
using PackedLine = std::array<std::uint8_t, kLineBytes + 16>;

// Places n packed pixels at head dots o, o + 1, ... of a 104-byte line.
void placeDots(const std::uint8_t* packed, int n, int o, std::uint8_t* line) {
  const int bytes = (n + 7) / 8;
  const int first = o / 8;
  const int shift = o % 8;
  std::memset(line, 0, kLineBytes);
  if (shift == 0) {
    std::memcpy(line + first, packed, static_cast<std::size_t>(bytes));
    return;
  }
  for (int i = 0; i < bytes; ++i) {
    line[first + i] |= static_cast<std::uint8_t>(packed[i] >> shift);
    if (first + i + 1 < kLineBytes) line[first + i + 1] |= static_cast<std::uint8_t>(packed[i] << (8 - shift));
  }
}

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p) {
  Bytes16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One bit per byte lane, lane j to bit j: the lanes' top bits.
inline unsigned laneBits(Bytes16 set) {
#if defined(__SSE2__)
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)set));
#else
  unsigned bits = 0;
  for (int j = 0; j < 16; ++j) bits |= static_cast<unsigned>(set[j] >> 7) << j;
  return bits;
#endif
}

// Row variant: the raster line is a bitmap row read from its last pixel
// back, pixel p at last[-p]. Sixteen pixels at a time: the lane order in
// memory is the reverse of the pixel order, so the lanes' top bits, high byte
// first, are already the line's bytes. Returns whether any dot is set.
bool packReversedRow(const std::uint8_t* last, int n, const std::uint8_t* t, std::uint8_t* packed) {
  // Lane j of a chunk holds pixel p0 + 15 - j, p0 a multiple of 16.
  Bytes16 threshold;
  for (int j = 0; j < 16; ++j) threshold[j] = t[(15 - j) & 3];
  unsigned any = 0;
  int p = 0;
  for (; p + 16 <= n; p += 16) {
    const unsigned bits = laneBits((Bytes16)(load16(last - p - 15) < threshold));
    packed[p >> 3] = static_cast<std::uint8_t>(bits >> 8);
    packed[(p >> 3) + 1] = static_cast<std::uint8_t>(bits);
    any |= bits;
  }
  for (int b = p >> 3; b < (n + 7) / 8; ++b) packed[b] = 0;
  for (; p < n; ++p) {
    if (last[-p] < t[p & 3]) {
      packed[p >> 3] |= static_cast<std::uint8_t>(0x80 >> (p & 7));
      any = 1;
    }
  }
  return any != 0;
}

// Column variant: sixteen raster lines at once, the columns x0 .. x0 + 15;
// pixel p of line j is top[p * stride + j]. Byte b of line j goes to
// out[b * 16 + j]; bit j of the result is set when line j has a dot. The
// threshold of line j is row (counter + j) mod 4 of the matrix `rows`.
unsigned packColumns(const std::uint8_t* top, std::ptrdiff_t stride, int n, int lanes, int counter,
                     const std::uint8_t* const* rows, std::uint8_t* out) {
  Bytes16 threshold[4];
  for (int c = 0; c < 4; ++c) {
    for (int j = 0; j < 16; ++j) threshold[c][j] = rows[(counter + j) & 3][c];
  }
  std::uint8_t edge[16];  // the last columns of the bitmap when fewer than sixteen are left
  Bytes16 any = {};
  for (int p0 = 0; p0 < n; p0 += 8) {
    Bytes16 byte = {};
    const int k = std::min(8, n - p0);
    for (int q = 0; q < k; ++q) {
      const std::uint8_t* row = top + static_cast<std::ptrdiff_t>(p0 + q) * stride;
      if (lanes < 16) {
        std::memset(edge, 255, sizeof edge);
        std::memcpy(edge, row, static_cast<std::size_t>(lanes));
        row = edge;
      }
      const Bytes16 set = (Bytes16)(load16(row) < threshold[(p0 + q) & 3]);
      byte |= set & static_cast<std::uint8_t>(0x80 >> q);
    }
    std::memcpy(out + (p0 >> 3) * 16, &byte, 16);
    any |= byte;
  }
  return laneBits((Bytes16)(any != 0));
}

}  // namespace

// The page's axes follow the paper entry, whose width is the size across the
// head even for a paper that lies rotated (the entry holds such a record's
// length group as its width). So a portrait page's rows run across the head
// and a landscape page's columns do, whichever way the paper's record names
// its sides; comparing with the paper orientation would turn a rotated
// paper's page twice, making raster lines as long as the label.
bool rowVariant(const PageSetup& setup) { return setup.job.orientation != kPageLandscape; }

int diffusionLineLength(const PageSetup& setup, int width, int height) {
  return rowVariant(setup) ? height : width;
}

std::size_t PageRenderer::worstCaseSize(int labels, int rasterLines, int leadingBlankLines, bool compression) {
  const std::size_t f = static_cast<std::size_t>(std::max(1, labels));
  const std::size_t perLine = compression ? 111 : 109;
  return MonitorJobHeader::kSize + f * (256 + (static_cast<std::size_t>(std::max(0, rasterLines)) + 1) * perLine) +
         kPlainLineSize * static_cast<std::size_t>(std::max(0, leadingBlankLines)) * f;
}

RenderStatus PageRenderer::fail(std::string message) {
  error_ = std::move(message);
  size_ = 0;
  labels_.clear();
  return RenderStatus::Failed;
}

bool PageRenderer::reserve(std::size_t bytes) {
  if (bytes <= capacity_) return true;
  std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[bytes]);
  if (!fresh) return false;
  buffer_ = std::move(fresh);
  capacity_ = bytes;
  return true;
}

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
  const int lines = rows ? page.width : page.height;  // diffusion lines are columns in the row variant
  constexpr int kGroup = DiffusionState::kGroup;
  auto poll = [&](int first, int count) {
    if (!hooks.cancelled) return false;
    for (int l = first; l < first + count; ++l) {
      if (l % kCancelPollInterval == 0) return hooks.cancelled();
    }
    return false;
  };
  // Diffusion lines are the bitmap's columns in the row variant (pixel i of
  // column x is row i), its rows in the column variant.
  const std::ptrdiff_t step = rows ? page.stride : 1;
  const std::ptrdiff_t next = rows ? 1 : page.stride;
  for (int l = 0; l < lines; l += kGroup) {
    const int n = std::min(kGroup, lines - l);
    if (poll(l, n)) return RenderStatus::Cancelled;
    state.diffuseLines(page.pixels + l * next, next, step, n);
  }
  return RenderStatus::Ok;
}

bool PageRenderer::emitLabel(const PageSetup& setup, GreyPage page, bool rows, int k, const RenderHooks& hooks) {
  const JobSettings& job = setup.job;
  const PaperGeometry& paper = setup.paper;
  const int f = std::max(1, paper.labelsPerPage);
  const bool compress = job.compression;
  const int lines = rows ? page.height : page.width;
  const int leading = std::max(0, -paper.alongAdjustment);
  const int minimumLines = std::max(1, job.yResolution - 2 * job.feed);
  const int o = std::clamp(paper.leftOffsetDots, 0, kHeadDots);
  const bool capture = static_cast<bool>(hooks.captureLabel);

  // The label's pixels within each raster line, cut to the head and the bitmap.
  int count;
  int first;
  if (rows) {
    count = page.width / f;
    first = k * (paper.printableWidthDots / f);
    if (first + count > page.width) first = k * count;
  } else {
    count = page.height / f;
    first = k * count;
  }
  count = std::min(count, kHeadDots - o);

  std::uint8_t* buf = buffer_.get();
  std::size_t pos = size_;
  std::size_t cap = 0;
  LabelLayout layout;
  layout.headerOffset = pos;
  std::uint32_t announced = static_cast<std::uint32_t>(lines + leading);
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
  auto writeLine = [&](const std::uint8_t* line) {
    pos += compress ? writeCompressedLine({line, kLineBytes}, buf + pos) : plainLine(buf + pos, line);
    if (capture) cap += plainLine(capture_.data() + cap, line);
  };
  auto writeBlank = [&]() {
    buf[pos++] = cmd::kBlankLine;
    if (capture) capture_[cap++] = cmd::kBlankLine;
  };
  constexpr std::size_t kLineRoom = 111;
  auto room = [&]() { return pos + kLineRoom + 1 <= capacity_; };

  const bool leadingAsBlank = compress && !previousLastHadDot_;
  for (int i = 0; i < leading; ++i) {
    if (!room()) return false;
    if (leadingAsBlank) {
      writeBlank();
    } else {
      writeLine(kZeros);
    }
  }

  std::size_t resetEnd = pos;
  std::size_t captureResetEnd = cap;
  bool resetHadDot = false;
  int trailing = 0;
  std::uint8_t line[kLineBytes];
  PackedLine packed;
  // Column variant: the dots of sixteen raster lines at a time, byte b of
  // line j at columnBytes[b * 16 + j].
  std::uint8_t columnBytes[kLineBytes * 16 + 16];
  unsigned columnDots = 0;
  const std::uint8_t* matrix[4] = {thresholdRow(job.halftone, 0), thresholdRow(job.halftone, 1),
                                   thresholdRow(job.halftone, 2), thresholdRow(job.halftone, 3)};
  const int packedBytes = (count + 7) / 8;
  for (int index = 0; index < lines; ++index) {
    if (!room()) return false;
    const int counter = lineCounter_++;
    bool dot;
    if (rows) {
      const std::uint8_t* last = page.pixels + index * page.stride + first + count - 1;
      dot = count > 0 && packReversedRow(last, count, matrix[counter & 3], packed.data());
    } else {
      const int j = index % 16;
      if (j == 0) {
        columnDots = packColumns(page.pixels + first * page.stride + index, page.stride, count,
                                 std::min(16, lines - index), counter, matrix, columnBytes);
      }
      for (int b = 0; b < packedBytes; ++b) packed[b] = columnBytes[b * 16 + j];
      dot = (columnDots >> j & 1) != 0;
    }
    placeDots(packed.data(), count, o, line);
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
  if (trailing > 0 && job.cutRearBlank == 1 && paper.continuous()) {
    pos = resetEnd;
    cap = captureResetEnd;
    announced -= static_cast<std::uint32_t>(trailing);
    lastHadDot = resetHadDot;
    const std::size_t at = layout.headerOffset + fields_.rasterCountOffset();
    for (int i = 0; i < 4; ++i) buf[at + i] = static_cast<std::uint8_t>(announced >> (8 * i));
  }
  previousLastHadDot_ = lastHadDot;
  if (capture) hooks.captureLabel(k, {capture_.data(), cap});

  buf[pos++] = cmd::kPrint;
  layout.rasterLines = announced;
  layout.end = pos;
  labels_.push_back(layout);
  size_ = pos;
  return true;
}

RenderStatus PageRenderer::render(const PageSetup& setup, GreyPage page, DiffusionState* diffusion,
                                  const RenderHooks& hooks) {
  error_.clear();
  labels_.clear();
  size_ = 0;
  if (page.width < 0 || page.height < 0 || (page.width > 0 && page.height > 0 && !page.pixels) ||
      (page.height > 1 && page.stride < page.width)) {
    return fail("the page bitmap is not valid");
  }
  const bool rows = rowVariant(setup);
  const int labels = std::max(1, setup.paper.labelsPerPage);
  const int lines = rows ? page.height : page.width;
  const int leading = std::max(0, -setup.paper.alongAdjustment);
  if (!reserve(worstCaseSize(labels, lines, leading, setup.job.compression))) {
    return fail("no memory for the page buffer");
  }
  if (hooks.captureLabel) {
    const std::size_t need = static_cast<std::size_t>(lines + leading) * kPlainLineSize;
    if (capture_.size() < need) capture_.resize(need);
  }

  // 1. Mirror.
  if (setup.job.mirror != 0) {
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
  std::memcpy(buffer_.get(), monitor.data(), monitor.size());
  size_ = monitor.size();
  std::optional<MediaDefinition> media;
  if (setup.media) media = setup.media->find(setup.mediaDefinitionCode);
  fields_ = pageHeaderFields(setup, media);
  lineCounter_ = 0;
  previousLastHadDot_ = false;
  for (int k = 0; k < labels; ++k) {
    if (!emitLabel(setup, page, rows, k, hooks)) return fail("the label does not fit the page buffer");
  }
  return RenderStatus::Ok;
}

}  // namespace tessel::render
