// The printer's reading of its command stream, the one place that knows the
// stream's byte layout: the page header commands (raster mode, media
// definition, print information, mode settings, feed), the compression mode,
// raster lines (plain or PackBits), blank lines and the print commands, which
// make labels (1-bit images of the dots in head order with the header fields
// in effect); and the printer's other commands (status request, settings,
// adjustments, Bluetooth, paper data, stored files and their packages), which
// go to a listener as commands with their values.
//
// The decoder is incremental: bytes may arrive in pieces of any size (a port
// delivers them that way); a command cut between two pieces waits for the
// rest. It reads on as the printer does whatever the stream holds: bytes it
// does not know are skipped, a malformed raster line prints what it holds,
// and every such fault is a problem that the decoder reports (to the
// listener, in problems(), and in the label it spoiled). A reader that checks
// a stream takes any problem as failure (decodeStream's `ok`).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
  // What was wrong with the label's raster section (it printed what it held).
  std::vector<std::string> problems;
};

// The label as it looks when it comes out of the printer with its first
// line on top: head dot 0 is on the right, so the image is the head-order
// image mirrored left to right.
MonoImage printedView(const DecodedLabel& label);

// A printer command other than those of labels, with its values; spans point
// into the decoder's input and are valid during the call only.
enum class CommandKind {
  Initialise,         // 1B 40; value: raster lines of an unfinished label discarded
  StatusRequest,      // 1B 69 53
  ModeSwitch,         // 1B 69 61 n; value n
  MediaRecords,       // 1B 69 55 77 N + N x 127 bytes; data: the records
  PrintInformation,   // 1B 69 7A P1..P10; data: P1..P10
  ModeSettings,       // 1B 69 4D m; value m
  FeedAmount,         // 1B 69 64 lo hi; value the dots
  CompressionMode,    // 4D c; value c
  CommandFileHeader,  // 1B 69 55 4F + 12 bytes; data: the 16 bytes (a valid header)
  UserSetting,        // 1B 69 55 id 00 v; id, value v
  UserQuery,          // 1B 69 55 id 01; id
  ExtendedSetting,    // 1B 69 58 id 32 lo hi + data; id, data
  ExtendedQuery,      // 1B 69 58 id 31 x x; id
  AdjustmentSetting,  // 1B 69 58 6C/77 32 lo hi + text "s dddd"; id, data, adjustment (none unless sign and four digits)
  AdjustmentQuery,    // 1B 69 58 6C/77 31 x x; id
  TearOffSetting,     // 1B 69 55 6A 01 00 k t; slot k & 1, value t (signed)
  TearOffQuery,       // 1B 69 55 6A 00 00 k; slot k & 1
  BluetoothSetting,   // 1B 69 58 42 32 01 00 sub, then n + n bytes (sub 0, 1) or one byte (sub 2, 3); sub, data
  BluetoothQuery,     // 1B 69 58 42 31 01 00 sub; sub
  Reset,              // 1B 69 55 69
  Maintenance,        // 1B 69 55 4E
  StoreBegin,         // 1B 69 46 49
  StoreFile,          // 1B 69 46 44, 128-byte file header, u32 length L, L bytes; header, data
  UniversalExit,      // 1B 25 2D 31 32 33 34 35 58
  JobLanguage,        // "@PJL" ... LF; data: the line without its LF
  ModelAnnouncement,  // 1B 0D 21 digits letter, name, 00; data: the name
  RegionTag,          // "JJJJ" or "EEEE"; value the letter
};

inline constexpr std::uint8_t kAdjustWidthId = 0x6C;   // 'l', across the head
inline constexpr std::uint8_t kAdjustLengthId = 0x77;  // 'w', along the feed
inline constexpr std::uint8_t kBluetoothId = 0x42;     // 'B'
inline constexpr std::size_t kStoredFileHeaderSize = 128;
inline constexpr std::size_t kMaxStoredFileSize = 16u << 20;
inline constexpr std::size_t kMaxSettingData = 4096;

struct Command {
  CommandKind kind = CommandKind::Initialise;
  std::size_t offset = 0;  // of the command's first byte in the stream
  std::uint8_t id = 0;     // setting, adjustment or query id
  std::uint8_t sub = 0;    // Bluetooth setting or query, tear-off slot
  int value = 0;
  std::optional<int> adjustment;  // dots
  std::span<const std::uint8_t> header;
  std::span<const std::uint8_t> data;
};

struct Problem {
  std::string message;
  std::size_t offset = 0;  // of the command (or unknown byte) at fault
};

// The adjustment value of the stream: a sign and four digits ("+0012",
// "-0832"); nothing for any other text.
std::optional<int> parseAdjustment(std::span<const std::uint8_t> text);

// Who hears what the decoder reads. With a listener, labels go to it rather
// than into labels().
class CommandListener {
 public:
  virtual ~CommandListener() = default;
  virtual void command(const Command&) {}
  virtual void label(DecodedLabel&&) {}
  virtual void problem(const Problem&) {}
  // Offered the bytes from one the printer does not know, before they are
  // skipped, for records of the host's own between commands (a language
  // monitor's job header): > 0 the record's length, taken; 0 more bytes are
  // needed; < 0 not such a record.
  virtual std::ptrdiff_t foreign(std::span<const std::uint8_t>) { return -1; }
};

struct DecoderLimits {
  int maxLinesPerLabel = 1 << 17;  // 131072 lines, 16 m of label at 8 dots per mm; further lines are dropped
};

class CommandStreamDecoder {
 public:
  CommandStreamDecoder() = default;
  explicit CommandStreamDecoder(CommandListener* listener, DecoderLimits limits = DecoderLimits())
      : listener_(listener), limits_(limits) {}
  explicit CommandStreamDecoder(DecoderLimits limits) : limits_(limits) {}

  // Reads more bytes and acts on every complete command; false once any
  // problem was found (the decoder reads on regardless).
  bool feed(std::span<const std::uint8_t> bytes);
  // The input paused: a command still incomplete is dropped (a problem).
  void idle();
  // The stream has ended: false when it had a problem, a command was cut
  // short or raster lines were sent without a print command.
  bool finish();

  const std::vector<DecodedLabel>& labels() const { return labels_; }
  std::vector<DecodedLabel> takeLabels();
  // The page header in effect.
  const PageHeader& header() const { return header_; }
  int initialiseCount() const { return initialiseCount_; }
  // Raster lines kept since the last print command.
  int pendingLines() const { return pendingLines_; }
  // Bytes of a command not yet complete.
  std::size_t pendingBytes() const { return pending_.size(); }
  std::size_t consumed() const { return consumed_; }
  bool failed() const { return problemCount_ > 0; }
  // The first problem and where it was; all problems (the first 64 kept).
  const std::string& error() const { return firstProblem_.message; }
  std::size_t errorOffset() const { return firstProblem_.offset; }
  const std::vector<Problem>& problems() const { return problems_; }
  std::size_t problemCount() const { return problemCount_; }

 private:
  // Length of the complete command at the front of `b`: > 0 consumed,
  // 0 incomplete.
  std::size_t step(std::span<const std::uint8_t> b);
  std::size_t escape(std::span<const std::uint8_t> b);
  std::size_t escapeI(std::span<const std::uint8_t> b);
  std::size_t userCommand(std::span<const std::uint8_t> b);
  std::size_t extendedCommand(std::span<const std::uint8_t> b);
  std::size_t bluetoothCommand(std::span<const std::uint8_t> b);
  std::size_t storeFile(std::span<const std::uint8_t> b);
  std::size_t announcement(std::span<const std::uint8_t> b);
  std::size_t rasterLine(std::span<const std::uint8_t> b);
  std::size_t unknown(std::span<const std::uint8_t> b, std::size_t length = 1);
  void flushUnknown();
  // A page header command arrived: the header may start afresh, and
  // unprinted raster lines are discarded.
  void headerCommand(bool startsHeader = false);
  std::uint8_t* addLine();
  void labelProblem(std::string message);
  void print(std::uint8_t command);
  void emit(Command command);
  void problem(std::string message, std::size_t offset);
  void problemHere(std::string message) { problem(std::move(message), consumed_); }

  CommandListener* listener_ = nullptr;
  DecoderLimits limits_;
  std::vector<std::uint8_t> pending_;
  PageHeader header_;
  bool headerSinceLastPrint_ = false;
  bool headerUsed_ = false;  // a label was printed with header_
  std::uint8_t compression_ = 0;
  std::vector<std::uint8_t> lines_;  // the current label's raster lines
  int pendingLines_ = 0;
  int blankLines_ = 0;
  int compressedLines_ = 0;
  bool linesDropped_ = false;
  std::vector<std::string> labelProblems_;
  std::vector<DecodedLabel> labels_;
  int initialiseCount_ = 0;
  std::size_t consumed_ = 0;
  // A run of unknown bytes, reported when it ends.
  std::size_t unknownCount_ = 0;
  std::size_t unknownOffset_ = 0;
  std::array<std::uint8_t, 3> unknownFirst_{};
  Problem firstProblem_;
  std::vector<Problem> problems_;
  std::size_t problemCount_ = 0;
};

// A whole stream at once.
struct DecodedStream {
  std::vector<DecodedLabel> labels;
  int initialiseCount = 0;
  int pendingLines = 0;
  bool ok = false;
  std::string error;  // the first problem
  std::size_t errorOffset = 0;
  std::vector<Problem> problems;
};
DecodedStream decodeStream(std::span<const std::uint8_t> bytes);

}  // namespace tessel::printer
