// The printer's reading of a raster command stream: the page header commands
// (raster mode, media definition, print information, mode settings, feed),
// the compression mode, raster lines (plain or PackBits), blank lines and
// the print commands. Each print command yields one label: a 1-bit image of
// the dots in head order together with the header fields in effect.
//
// The decoder is incremental: bytes may arrive in pieces of any size (a port
// delivers them that way); a command cut between two pieces waits for the
// rest. Commands it does not know go to an optional handler, so that a
// program playing the printer can add the other command families.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::printer {

inline constexpr int kHeadDots = 832;
inline constexpr int kLineBytes = kHeadDots / 8;  // 104
inline constexpr std::size_t kMediaDefinitionSize = 127;

// A 1-bit image, most significant bit first; a set bit is a printed dot.
struct MonoImage {
  int width = 0;
  int height = 0;
  int rowBytes = 0;
  std::vector<std::uint8_t> bits;

  bool dot(int x, int y) const {
    return (bits[static_cast<std::size_t>(y) * rowBytes + x / 8] >> (7 - x % 8)) & 1;
  }
};

// ESC i z: P1 to P10.
struct PrintInformation {
  std::uint8_t validity = 0;     // P1: 0x80 always, 0x40 quality, 0x08 length, 0x04 width, 0x02 media type
  std::uint8_t mediaType = 0;    // P2: 0x0A continuous, 0x0B die-cut, 0 unspecified
  std::uint8_t widthMm = 0;      // P3
  std::uint8_t lengthMm = 0;     // P4
  std::uint32_t rasterLines = 0; // P5..P8: raster lines announced for the label
  std::uint8_t continuation = 0; // P9: 0 first label of a page, 1 later labels and repeats
  std::uint8_t p10 = 0;
};

// The header state that a label was printed with.
struct PageHeader {
  std::uint8_t commandMode = 0;  // last ESC i a n (1 raster, 0xFF command); 0 when none seen
  std::optional<std::array<std::uint8_t, kMediaDefinitionSize>> mediaDefinition;
  std::optional<PrintInformation> printInformation;
  std::optional<std::uint8_t> modeSettings;  // ESC i M: 0x40 media class, 0x80 mirror
  std::optional<std::uint16_t> feedDots;     // ESC i d
};

struct DecodedLabel {
  PageHeader header;
  // True when a print information command came after the previous print
  // command, i.e. this label had a header of its own.
  bool ownHeader = false;
  std::uint8_t compression = 0;  // 0 none, 2 PackBits (the mode of the last line)
  int blankLines = 0;            // lines sent as the single blank-line byte
  int compressedLines = 0;       // lines sent as PackBits data
  std::uint8_t printCommand = 0; // 0x0C print, 0x1A print and feed
  // Dots in head order: row = raster line, column = head dot (dot 0 first).
  MonoImage image;
};

// The label as it looks when it comes out of the printer with its first
// line on top: head dot 0 is on the right, so the image is the head-order
// image mirrored left to right.
MonoImage printedView(const DecodedLabel& label);

struct DecoderLimits {
  int maxLinesPerLabel = 1 << 17;  // 131072 lines, 16 m of label at 8 dots per mm
};

class CommandStreamDecoder {
 public:
  // Offered the unconsumed bytes beginning with a command the decoder does
  // not know; returns how many bytes that command takes (consumed), 0 when
  // more bytes are needed, or a negative number to reject it.
  using OtherCommandHandler = std::function<std::ptrdiff_t(std::span<const std::uint8_t>)>;

  CommandStreamDecoder() = default;
  explicit CommandStreamDecoder(OtherCommandHandler other, DecoderLimits limits = DecoderLimits())
      : other_(std::move(other)), limits_(limits) {}

  // Reads more bytes; false once the stream is malformed (error() says why,
  // errorOffset() where). After an error further bytes are ignored.
  bool feed(std::span<const std::uint8_t> bytes);
  // The stream has ended: false when a command was cut short or raster
  // lines were sent without a print command.
  bool finish();

  const std::vector<DecodedLabel>& labels() const { return labels_; }
  std::vector<DecodedLabel> takeLabels();
  int initialiseCount() const { return initialiseCount_; }
  // Raster lines received since the last print command.
  int pendingLines() const { return pendingLines_; }
  std::size_t consumed() const { return consumed_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }
  std::size_t errorOffset() const { return errorOffset_; }

 private:
  // Length of the complete command at the front of `b`: > 0 consumed,
  // 0 incomplete, < 0 malformed (error set).
  std::ptrdiff_t step(std::span<const std::uint8_t> b);
  std::ptrdiff_t rasterLine(std::span<const std::uint8_t> b);
  bool addLine();
  void print(std::uint8_t command);
  std::ptrdiff_t fail(std::string message);

  OtherCommandHandler other_;
  DecoderLimits limits_;
  std::vector<std::uint8_t> pending_;
  PageHeader header_;
  bool headerSinceLastPrint_ = false;
  std::uint8_t compression_ = 0;
  std::vector<std::uint8_t> lines_;  // the current label's raster lines
  int pendingLines_ = 0;
  int blankLines_ = 0;
  int compressedLines_ = 0;
  std::vector<DecodedLabel> labels_;
  int initialiseCount_ = 0;
  std::size_t consumed_ = 0;
  std::string error_;
  std::size_t errorOffset_ = 0;
};

// A whole stream at once.
struct DecodedStream {
  std::vector<DecodedLabel> labels;
  int initialiseCount = 0;
  int pendingLines = 0;
  bool ok = false;
  std::string error;
  std::size_t errorOffset = 0;
};
DecodedStream decodeStream(std::span<const std::uint8_t> bytes);

}  // namespace tessel::printer
