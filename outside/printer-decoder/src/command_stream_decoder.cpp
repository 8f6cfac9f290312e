#include "printer_decoder/command_stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "printer_decoder/packbits.h"

namespace tessel::printer {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kPrefix = 0x69;  // 'i'
constexpr std::uint8_t kInitialise = 0x40;
constexpr std::uint8_t kModeSwitch = 0x61;
constexpr std::uint8_t kMediaDefinition = 0x55;
constexpr std::uint8_t kMediaDefinitionSub = 0x77;
constexpr std::uint8_t kPrintInformation = 0x7A;
constexpr std::uint8_t kModeSettings = 0x4D;
constexpr std::uint8_t kFeed = 0x64;
constexpr std::uint8_t kCompressionMode = 0x4D;
constexpr std::uint8_t kRasterLine = 0x67;
constexpr std::uint8_t kBlankLine = 0x5A;
constexpr std::uint8_t kPrint = 0x0C;
constexpr std::uint8_t kPrintAndFeed = 0x1A;

constexpr std::size_t kMediaCommandSize = 5 + kMediaDefinitionSize;
constexpr std::size_t kPrintInformationSize = 3 + 10;

std::string hex(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

MonoImage printedView(const DecodedLabel& label) {
  const MonoImage& in = label.image;
  MonoImage out;
  out.width = in.width;
  out.height = in.height;
  out.rowBytes = in.rowBytes;
  out.bits.assign(in.bits.size(), 0);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      if (in.dot(x, y)) {
        const int mx = in.width - 1 - x;
        out.bits[static_cast<std::size_t>(y) * out.rowBytes + mx / 8] |= static_cast<std::uint8_t>(0x80 >> (mx % 8));
      }
    }
  }
  return out;
}

std::ptrdiff_t CommandStreamDecoder::fail(std::string message) {
  error_ = std::move(message);
  return -1;
}

bool CommandStreamDecoder::feed(std::span<const std::uint8_t> bytes) {
  if (failed()) return false;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  std::size_t pos = 0;
  while (pos < pending_.size()) {
    const std::ptrdiff_t n = step(std::span<const std::uint8_t>(pending_).subspan(pos));
    if (n < 0) {
      errorOffset_ = consumed_;
      pending_.clear();
      return false;
    }
    if (n == 0) break;
    pos += static_cast<std::size_t>(n);
    consumed_ += static_cast<std::size_t>(n);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  return true;
}

bool CommandStreamDecoder::finish() {
  if (failed()) return false;
  if (!pending_.empty()) {
    errorOffset_ = consumed_;
    error_ = "the stream ends inside a command (" + std::to_string(pending_.size()) + " bytes left, first byte " +
             hex(pending_[0]) + ")";
    return false;
  }
  if (pendingLines_ > 0) {
    errorOffset_ = consumed_;
    error_ = std::to_string(pendingLines_) + " raster lines at the end of the stream were never printed";
    return false;
  }
  return true;
}

std::vector<DecodedLabel> CommandStreamDecoder::takeLabels() {
  std::vector<DecodedLabel> out;
  out.swap(labels_);
  return out;
}

bool CommandStreamDecoder::addLine() {
  if (pendingLines_ >= limits_.maxLinesPerLabel) {
    fail("a label has more than " + std::to_string(limits_.maxLinesPerLabel) + " raster lines");
    return false;
  }
  lines_.resize(lines_.size() + kLineBytes, 0);
  ++pendingLines_;
  return true;
}

void CommandStreamDecoder::print(std::uint8_t command) {
  DecodedLabel label;
  label.header = header_;
  label.ownHeader = headerSinceLastPrint_;
  label.compression = compression_;
  label.blankLines = blankLines_;
  label.compressedLines = compressedLines_;
  label.printCommand = command;
  label.image.width = kHeadDots;
  label.image.height = pendingLines_;
  label.image.rowBytes = kLineBytes;
  label.image.bits = std::move(lines_);
  labels_.push_back(std::move(label));
  lines_.clear();
  pendingLines_ = blankLines_ = compressedLines_ = 0;
  headerSinceLastPrint_ = false;
}

std::ptrdiff_t CommandStreamDecoder::rasterLine(std::span<const std::uint8_t> b) {
  if (b.size() < 3) return 0;
  if (b[1] != 0) return fail("raster line with length high byte " + hex(b[1]) + " (must be 00)");
  const std::size_t n = b[2];
  if (b.size() < 3 + n) return 0;
  const auto data = b.subspan(3, n);
  if (!addLine()) return -1;
  std::span<std::uint8_t> line(lines_.data() + lines_.size() - kLineBytes, kLineBytes);
  if (compression_ == 2) {
    std::string why;
    if (!unpackBits(data, line, &why)) return fail("compressed raster line: " + why);
    ++compressedLines_;
  } else {
    if (n != kLineBytes) return fail("uncompressed raster line of " + std::to_string(n) + " bytes (must be 104)");
    std::memcpy(line.data(), data.data(), n);
  }
  return static_cast<std::ptrdiff_t>(3 + n);
}

std::ptrdiff_t CommandStreamDecoder::step(std::span<const std::uint8_t> b) {
  const std::uint8_t c = b[0];
  if (c == kEsc) {
    if (b.size() < 2) return 0;
    if (b[1] == kInitialise) {
      header_ = {};
      headerSinceLastPrint_ = false;
      compression_ = 0;
      lines_.clear();
      pendingLines_ = blankLines_ = compressedLines_ = 0;
      ++initialiseCount_;
      return 2;
    }
    if (b[1] == kPrefix) {
      if (b.size() < 3) return 0;
      switch (b[2]) {
        case kModeSwitch:
          if (b.size() < 4) return 0;
          header_.commandMode = b[3];
          return 4;
        case kMediaDefinition:
          if (b.size() < 5) return 0;
          if (b[3] == kMediaDefinitionSub && b[4] == 0x01) {
            if (b.size() < kMediaCommandSize) return 0;
            std::array<std::uint8_t, kMediaDefinitionSize> def{};
            std::memcpy(def.data(), b.data() + 5, kMediaDefinitionSize);
            header_.mediaDefinition = def;
            return static_cast<std::ptrdiff_t>(kMediaCommandSize);
          }
          break;
        case kPrintInformation: {
          if (b.size() < kPrintInformationSize) return 0;
          PrintInformation info;
          info.validity = b[3];
          info.mediaType = b[4];
          info.widthMm = b[5];
          info.lengthMm = b[6];
          info.rasterLines = static_cast<std::uint32_t>(b[7]) | (static_cast<std::uint32_t>(b[8]) << 8) |
                             (static_cast<std::uint32_t>(b[9]) << 16) | (static_cast<std::uint32_t>(b[10]) << 24);
          info.continuation = b[11];
          info.p10 = b[12];
          header_.printInformation = info;
          headerSinceLastPrint_ = true;
          return static_cast<std::ptrdiff_t>(kPrintInformationSize);
        }
        case kModeSettings:
          if (b.size() < 4) return 0;
          header_.modeSettings = b[3];
          return 4;
        case kFeed:
          if (b.size() < 5) return 0;
          header_.feedDots = static_cast<std::uint16_t>(b[3] | (b[4] << 8));
          return 5;
        default:
          break;
      }
    }
  } else if (c == kCompressionMode) {
    if (b.size() < 2) return 0;
    if (b[1] != 0 && b[1] != 2) return fail("unknown compression mode " + hex(b[1]));
    compression_ = b[1];
    return 2;
  } else if (c == kRasterLine) {
    return rasterLine(b);
  } else if (c == kBlankLine) {
    if (compression_ != 2) return fail("blank-line byte 5A while compression is off");
    if (!addLine()) return -1;
    ++blankLines_;
    return 1;
  } else if (c == kPrint || c == kPrintAndFeed) {
    print(c);
    return 1;
  }
  if (other_) {
    const std::ptrdiff_t n = other_(b);
    if (n > 0) return std::min<std::ptrdiff_t>(n, static_cast<std::ptrdiff_t>(b.size()));
    if (n == 0) return 0;
  }
  std::string what = "unknown command beginning";
  for (std::size_t i = 0; i < std::min<std::size_t>(b.size(), 3); ++i) what += " " + hex(b[i]);
  return fail(what);
}

DecodedStream decodeStream(std::span<const std::uint8_t> bytes) {
  CommandStreamDecoder decoder;
  DecodedStream out;
  out.ok = decoder.feed(bytes) && decoder.finish();
  out.pendingLines = decoder.pendingLines();
  out.labels = decoder.takeLabels();
  out.initialiseCount = decoder.initialiseCount();
  out.error = decoder.error();
  out.errorOffset = decoder.errorOffset();
  return out;
}

}  // namespace tessel::printer
