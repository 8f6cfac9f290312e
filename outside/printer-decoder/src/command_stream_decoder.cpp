/*
 * Implements the incremental printer command decoder. feed joins any held tail with the new bytes
 * and calls step until a command is incomplete. step dispatches on the first byte through escape,
 * escapeI and the user, extended, Bluetooth, store-file and announcement readers; each returns the
 * bytes it consumed, or 0 to wait for more. Raster lines accumulate in lines_ until a print
 * command moves them, with a copy of header_, into a DecodedLabel. Unknown bytes form one run that
 * flushUnknown reports when a recognised command or the end of a feed closes it.
 */
#include "printer_decoder/command_stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/command_file_header.h"
#include "common/printer_commands.h"
#include "printer_decoder/packbits.h"

namespace tessel::printer {

namespace {

using namespace tessel::cmd;

// Command letters after ESC i beyond the page header's.
constexpr std::uint8_t kStatus = 0x53;       // S
constexpr std::uint8_t kUser = 0x55;         // U
constexpr std::uint8_t kExtended = 0x58;     // X
constexpr std::uint8_t kStore = 0x46;        // F
constexpr std::uint8_t kStoreBegin = 0x49;   // F I
constexpr std::uint8_t kStoreData = 0x44;    // F D
constexpr std::uint8_t kTearOff = 0x6A;      // U j
constexpr std::uint8_t kReset = 0x69;        // U i
constexpr std::uint8_t kMaintenance = 0x4E;  // U N
constexpr std::uint8_t kFileHeader = 0x4F;   // U O
constexpr std::uint8_t kApply = 0x32;        // '2'
constexpr std::uint8_t kQuery = 0x31;        // '1'
// These bytes select the form of ESC i U: 00 sets and 01 queries. ESC i X uses the digits '2' and
// '1' instead.
constexpr std::uint8_t kUserApply = 0x00;
constexpr std::uint8_t kUserQuery = 0x01;
constexpr std::uint8_t kInitialiseByte = 0x40;  // ESC @
constexpr std::uint8_t kAnnouncement = 0x0D;    // ESC CR
constexpr std::uint8_t kFiller = 0x00;

// Matched against the bytes after ESC, so the whole command is nine bytes long.
constexpr std::string_view kUniversalExit = "%-12345X";  // after ESC
constexpr std::string_view kJobLanguage = "@PJL";
// A "@PJL" line with no LF within its first 256 bytes is not a job-language line and is skipped as
// unknown bytes.
constexpr std::size_t kMaxJobLanguageLine = 256;
constexpr std::size_t kMaxAnnouncedName = 64;
constexpr std::size_t kMaxKeptProblems = 64;

// ESC i z plus its ten parameters P1..P10.
constexpr std::size_t kPrintInformationSize = 3 + 10;

// The offset is left at 0 here; emit stamps it.
Command make(CommandKind kind, std::uint8_t id = 0, std::uint8_t sub = 0, int value = 0,
             std::span<const std::uint8_t> data = {}, std::span<const std::uint8_t> header = {},
             std::optional<int> adjustment = std::nullopt) {
  Command c;
  c.kind = kind;
  c.id = id;
  c.sub = sub;
  c.value = value;
  c.data = data;
  c.header = header;
  c.adjustment = adjustment;
  return c;
}

// Two uppercase digits; for example, 0x1B gives "1B".
std::string hex(std::uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

}  // namespace

// Mirrors each row: dot x moves to column width-1-x, so with the 832-dot head, dot 0 lands at
// column 831. The output has the same size as the input and starts all zero, so padding bits stay
// clear.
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

// Needs exactly five bytes: a sign and four digits. "-0832" gives -832, while "+12" or "0012x"
// gives nothing, so values range from -9999 to 9999.
std::optional<int> parseAdjustment(std::span<const std::uint8_t> text) {
  if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int v = 0;
  for (std::size_t i = 1; i < 5; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

// ---- input and problems ----------------------------------------------------

void CommandStreamDecoder::problem(std::string message, std::size_t offset) {
  Problem p{std::move(message), offset};
  // The count keeps growing past the 64 kept problems, and the listener hears every one of them.
  if (problemCount_++ == 0) firstProblem_ = p;
  if (listener_) listener_->problem(p);
  if (problems_.size() < kMaxKeptProblems) problems_.push_back(std::move(p));
}

void CommandStreamDecoder::emit(Command command) {
  // feed adds a command's length to consumed_ only after step returns, so at this point consumed_
  // is the offset of the command's first byte.
  command.offset = consumed_;
  if (listener_) listener_->command(command);
}

bool CommandStreamDecoder::feed(std::span<const std::uint8_t> bytes) {
  // Whole commands are read straight from `bytes`; only a command cut at the
  // end waits in pending_ for the rest.
  std::span<const std::uint8_t> in = bytes;
  // With bytes already held, the new bytes are appended and parsing runs over the joined buffer.
  // Otherwise commands are read straight from the caller's span, with no copy.
  if (!pending_.empty()) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    in = pending_;
  }
  std::size_t pos = 0;
  while (pos < in.size()) {
    const std::size_t n = step(in.subspan(pos));
    // 0 means the command at the front is incomplete; its bytes stay for the next feed.
    if (n == 0) break;
    pos += n;
    consumed_ += n;
  }
  // An unknown run is closed at the end of every feed, so a run split across two feeds is reported
  // as two problems.
  flushUnknown();
  // The held buffer loses its parsed prefix. A tail of the caller's span is copied instead,
  // because the decoder does not own those bytes.
  if (in.data() == pending_.data()) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pos));
  } else {
    pending_.assign(in.begin() + static_cast<std::ptrdiff_t>(pos), in.end());
  }
  return !failed();
}

void CommandStreamDecoder::idle() {
  if (pending_.empty()) return;
  problemHere("the input paused inside a command: " + std::to_string(pending_.size()) + " bytes beginning " +
              hex(pending_[0]) + " were dropped");
  // The dropped bytes still count as consumed, so later offsets stay aligned with the stream.
  consumed_ += pending_.size();
  pending_.clear();
}

bool CommandStreamDecoder::finish() {
  if (!pending_.empty()) {
    problemHere("the stream ends inside a command (" + std::to_string(pending_.size()) + " bytes left, first byte " +
                hex(pending_[0]) + ")");
    consumed_ += pending_.size();
    pending_.clear();
  }
  if (pendingLines_ > 0) {
    // The lines are left in pendingLines_, where decodeStream still reads them after finish.
    problemHere(std::to_string(pendingLines_) + " raster lines at the end of the stream were never printed");
  }
  return !failed();
}

std::vector<DecodedLabel> CommandStreamDecoder::takeLabels() {
  std::vector<DecodedLabel> out;
  // Leaves labels_ empty. With a listener, labels_ is never filled.
  out.swap(labels_);
  return out;
}

std::size_t CommandStreamDecoder::unknown(std::span<const std::uint8_t> b, std::size_t length) {
  // The listener's foreign hook is asked first: 0 waits for more bytes, and a positive count,
  // clamped to the bytes at hand, is consumed after closing any open run. Otherwise `length` bytes
  // join the run; the first three are kept for the message, along with the run's starting offset.
  if (listener_) {
    const std::ptrdiff_t n = listener_->foreign(b);
    if (n == 0) return 0;
    if (n > 0) {
      flushUnknown();
      return std::min(static_cast<std::size_t>(n), b.size());
    }
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (unknownCount_ < unknownFirst_.size()) unknownFirst_[unknownCount_] = b[i];
    if (unknownCount_++ == 0) unknownOffset_ = consumed_;
  }
  return length;
}

void CommandStreamDecoder::flushUnknown() {
  if (unknownCount_ == 0) return;
  // For example, skipped bytes 41 42 43 44 give "unknown command beginning 41 42 43 (4 bytes
  // skipped)", reported at the run's first byte rather than at consumed_.
  std::string what = "unknown command beginning";
  for (std::size_t i = 0; i < std::min(unknownCount_, unknownFirst_.size()); ++i) {
    what += ' ';
    what += hex(unknownFirst_[i]);
  }
  what += " (";
  what += std::to_string(unknownCount_);
  what += unknownCount_ == 1 ? " byte skipped)" : " bytes skipped)";
  unknownCount_ = 0;
  problem(std::move(what), unknownOffset_);
}

// ---- labels ----------------------------------------------------------------

void CommandStreamDecoder::labelProblem(std::string message) {
  // The message goes both into the current label's own list and into the decoder's problems.
  labelProblems_.push_back(message);
  problemHere(std::move(message));
}

std::uint8_t* CommandStreamDecoder::addLine() {
  // Past the limit, lines are refused and the label's overflow is reported only once, until print
  // or a reset clears linesDropped_.
  if (pendingLines_ >= limits_.maxLinesPerLabel) {
    if (!linesDropped_) {
      linesDropped_ = true;
      labelProblem("a label has more than " + std::to_string(limits_.maxLinesPerLabel) +
                   " raster lines: the rest were discarded");
    }
    return nullptr;
  }
  // New lines start zero-filled, so a short or partly decoded line leaves its remaining dots
  // blank.
  lines_.resize(lines_.size() + kLineBytes, 0);
  ++pendingLines_;
  return lines_.data() + lines_.size() - kLineBytes;
}

void CommandStreamDecoder::headerCommand(bool startsHeader) {
  // A page header describes its label whole: the first of its commands after
  // a printed label, or the raster mode switch, starts it afresh.
  if (startsHeader || headerUsed_) {
    // The command mode outlives the reset. For example, after ESC i a 01 and a printed label, a
    // following ESC i z clears the old media and feed values but keeps mode 1.
    const std::uint8_t mode = header_.commandMode;
    header_ = {};
    header_.commandMode = mode;
    headerUsed_ = false;
  }
  // Raster lines sent before a header command never print; they are dropped along with the label's
  // problems.
  if (pendingLines_ == 0) return;
  problemHere("a page header began inside a label: its " + std::to_string(pendingLines_) +
              " raster lines were discarded");
  lines_.clear();
  pendingLines_ = blankLines_ = compressedLines_ = 0;
  linesDropped_ = false;
  labelProblems_.clear();
}

// Even a print with no pending lines yields a label, of height 0. Setting headerUsed_ makes the
// next header command start a fresh header. ownHeader is true only if print information arrived
// since the previous print.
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
  label.problems = std::move(labelProblems_);
  // A moved-from vector has no guaranteed contents, so it is cleared to a known empty state for
  // the next label.
  lines_.clear();
  labelProblems_.clear();
  pendingLines_ = blankLines_ = compressedLines_ = 0;
  linesDropped_ = false;
  headerSinceLastPrint_ = false;
  headerUsed_ = true;
  if (listener_)
    listener_->label(std::move(label));
  else
    labels_.push_back(std::move(label));
}

// Layout: command byte, high length byte (which must be 0), length n, then n data bytes. Nothing
// is consumed until all 3 + n bytes are present; a full 104-byte line takes 107.
std::size_t CommandStreamDecoder::rasterLine(std::span<const std::uint8_t> b) {
  if (b.size() < 3) return 0;
  const std::size_t n = b[2];
  if (b.size() < 3 + n) return 0;
  flushUnknown();
  // The line is framed by its length byte whatever else is wrong with it.
  if (b[1] != 0) labelProblem("raster line with length high byte " + hex(b[1]) + " (must be 00)");
  const auto data = b.subspan(3, n);
  std::uint8_t* out = addLine();
  // Over the line limit, the bytes are consumed and their data discarded.
  if (!out) return 3 + n;
  std::span<std::uint8_t> line(out, kLineBytes);
  if (compression_ == kCompressionPackBits) {
    std::string why;
    // unpackBits writes what fits even when it fails, so the line keeps its partial dots.
    if (!unpackBits(data, line, &why)) labelProblem("compressed raster line: " + why);
    ++compressedLines_;
  } else {
    // A 90-byte line copies 90 bytes and leaves the last 14 zero; a longer line is cut to 104.
    if (n != kLineBytes) {
      labelProblem("uncompressed raster line of " + std::to_string(n) + " bytes (must be 104)" +
                   (n > kLineBytes ? ": the dots beyond the head were dropped" : ""));
    }
    std::memcpy(line.data(), data.data(), std::min<std::size_t>(n, kLineBytes));
  }
  return 3 + n;
}

// ---- commands --------------------------------------------------------------

std::size_t CommandStreamDecoder::step(std::span<const std::uint8_t> b) {
  // `b` is never empty here, because feed only calls step with bytes left.
  const std::uint8_t c = b[0];
  switch (c) {
    // Zero bytes are consumed silently, without counting toward or closing an unknown run.
    case kFiller:  // also the pad byte after an odd-sized stored file
      return 1;
    case kEsc:
      return escape(b);
    case kCompressionMode: {
      if (b.size() < 2) return 0;
      flushUnknown();
      // An unsupported mode is still emitted with its value and consumes two bytes; the current
      // mode stays in force.
      if (b[1] != kCompressionNone && b[1] != kCompressionPackBits) {
        problemHere("unknown compression mode " + hex(b[1]) + ": the mode stays " + hex(compression_));
      } else {
        compression_ = b[1];
      }
      emit(make(CommandKind::CompressionMode, 0, 0, b[1]));
      return 2;
    }
    case kRasterLine:
      return rasterLine(b);
    case kBlankLine:
      flushUnknown();
      // Only meaningful with compression; a blank line all the same.
      if (compression_ != kCompressionPackBits) labelProblem("blank-line byte 5A while compression is off");
      if (addLine()) ++blankLines_;
      return 1;
    case kPrint:
    case kPrintAndFeed:
      flushUnknown();
      print(c);
      return 1;
    case 'J':
    case 'E': {  // region tag in front of paper data
      if (b.size() < 4) return 0;
      // Only four identical letters form a tag. Otherwise unknown consumes just the first letter,
      // and the following bytes are read again.
      if (b[1] != c || b[2] != c || b[3] != c) break;
      flushUnknown();
      emit(make(CommandKind::RegionTag, 0, 0, c));
      return 4;
    }
    case '@': {  // a job-language line after the universal exit
      if (b.size() < kJobLanguage.size()) return 0;
      if (!std::equal(kJobLanguage.begin(), kJobLanguage.end(), b.begin())) break;
      // Looks for the LF within the first 256 bytes. The emitted data excludes the LF, but the
      // consumed length includes it.
      for (std::size_t i = kJobLanguage.size(); i < std::min(b.size(), kMaxJobLanguageLine); ++i) {
        if (b[i] == '\n') {
          flushUnknown();
          emit(make(CommandKind::JobLanguage, 0, 0, 0, b.subspan(0, i)));
          return i + 1;
        }
      }
      // Fewer than 256 bytes with no LF yet: wait for more.
      if (b.size() < kMaxJobLanguageLine) return 0;
      break;
    }
    default:
      break;
  }
  return unknown(b);
}

std::size_t CommandStreamDecoder::escape(std::span<const std::uint8_t> b) {
  if (b.size() < 2) return 0;
  switch (b[1]) {
    case kInitialiseByte: {
      flushUnknown();
      // ESC @ resets the header (command mode included), compression and pending lines. Its value
      // tells how many raster lines were lost.
      const int discarded = pendingLines_;
      header_ = {};
      headerSinceLastPrint_ = false;
      headerUsed_ = false;
      compression_ = 0;
      lines_.clear();
      labelProblems_.clear();
      pendingLines_ = blankLines_ = compressedLines_ = 0;
      linesDropped_ = false;
      ++initialiseCount_;
      emit(make(CommandKind::Initialise, 0, 0, discarded));
      return 2;
    }
    case kCommandPrefix:
      return escapeI(b);
    case '%': {
      if (b.size() < 1 + kUniversalExit.size()) return 0;
      // On a mismatch, only the ESC is skipped as unknown, and the rest is read again.
      if (!std::equal(kUniversalExit.begin(), kUniversalExit.end(), b.begin() + 1)) break;
      flushUnknown();
      emit(make(CommandKind::UniversalExit));
      return 1 + kUniversalExit.size();
    }
    case kAnnouncement:
      return announcement(b);
    default:
      break;
  }
  return unknown(b);
}

std::size_t CommandStreamDecoder::escapeI(std::span<const std::uint8_t> b) {
  if (b.size() < 3) return 0;
  const std::uint8_t c = b[2];
  switch (c) {
    case kStatus:
      flushUnknown();
      emit(make(CommandKind::StatusRequest));
      return 3;
    case kModeSwitch:
      if (b.size() < 4) return 0;
      flushUnknown();
      // Only the raster mode forces a fresh header, even before any label; other values are just
      // recorded.
      if (b[3] == kModeRaster) headerCommand(true);
      header_.commandMode = b[3];
      emit(make(CommandKind::ModeSwitch, 0, 0, b[3]));
      return 4;
    case kUser:
      return userCommand(b);
    case kExtended:
      return extendedCommand(b);
    case kPrintInformation: {
      if (b.size() < kPrintInformationSize) return 0;
      flushUnknown();
      headerCommand();
      PrintInformation info;
      info.validity = b[3];
      info.mediaType = b[4];
      info.widthMm = b[5];
      info.lengthMm = b[6];
      // P5..P8 form a 32-bit value, least significant byte first; for example, 00 01 00 00 gives
      // 256.
      info.rasterLines = static_cast<std::uint32_t>(b[7]) | (static_cast<std::uint32_t>(b[8]) << 8) |
                         (static_cast<std::uint32_t>(b[9]) << 16) | (static_cast<std::uint32_t>(b[10]) << 24);
      info.continuation = b[11];
      info.p10 = b[12];
      header_.printInformation = info;
      headerSinceLastPrint_ = true;
      emit(make(CommandKind::PrintInformation, 0, 0, 0, b.subspan(3, 10)));
      return kPrintInformationSize;
    }
    case kModeSettings:
      if (b.size() < 4) return 0;
      flushUnknown();
      headerCommand();
      header_.modeSettings = b[3];
      emit(make(CommandKind::ModeSettings, 0, 0, b[3]));
      return 4;
    case kFeedAmount:
      if (b.size() < 5) return 0;
      flushUnknown();
      headerCommand();
      // Low byte then high byte; for example, 23 00 gives 35 dots.
      header_.feedDots = static_cast<std::uint16_t>(b[3] | (b[4] << 8));
      emit(make(CommandKind::FeedAmount, 0, 0, *header_.feedDots));
      return 5;
    case kStore:
      if (b.size() < 4) return 0;
      if (b[3] == kStoreBegin) {
        flushUnknown();
        emit(make(CommandKind::StoreBegin));
        return 4;
      }
      if (b[3] == kStoreData) return storeFile(b);
      break;
    default:
      break;
  }
  // Unrecognised letters, and ESC i F with another fourth byte, consume exactly ESC i c and are
  // reported directly rather than joining an unknown run.
  flushUnknown();
  problemHere("unknown command ESC i " + hex(c) + " skipped");
  return 3;
}

std::size_t CommandStreamDecoder::userCommand(std::span<const std::uint8_t> b) {
  if (b.size() < 4) return 0;
  const std::uint8_t id = b[3];
  switch (id) {
    case kMediaDefinitionSub: {
      if (b.size() < 5) return 0;
      // N records of 127 bytes follow the count byte; N = 2 takes 259 bytes. Only the first record
      // becomes the header's media definition, while all of them go out as data. N = 0 sets no
      // definition.
      const std::size_t n = 5 + std::size_t{b[4]} * kMediaDefinitionSize;
      if (b.size() < n) return 0;
      flushUnknown();
      headerCommand();
      if (b[4] > 0) {
        std::array<std::uint8_t, kMediaDefinitionSize> def{};
        std::memcpy(def.data(), b.data() + 5, kMediaDefinitionSize);
        header_.mediaDefinition = def;
      }
      emit(make(CommandKind::MediaRecords, 0, 0, b[4], b.subspan(5, n - 5)));
      return n;
    }
    case kFileHeader: {
      if (b.size() < CommandFileHeader::kSize) return 0;
      flushUnknown();
      if (!CommandFileHeader::parse(b.subspan(0, CommandFileHeader::kSize))) {
        problemHere("a malformed command file header skipped");
        // Only ESC i U O is skipped, so the following twelve bytes are read again as commands.
        return 4;
      }
      emit(make(CommandKind::CommandFileHeader, 0, 0, 0, b.subspan(0, CommandFileHeader::kSize)));
      return CommandFileHeader::kSize;
    }
    case kTearOff: {
      if (b.size() < 7) return 0;
      // Only the low bit selects the slot. A zero fifth byte marks a seven-byte query; anything
      // else is an eight-byte setting whose value is signed, e.g. FE gives -2.
      const std::uint8_t slot = b[6] & 1;
      if (b[4] == 0) {
        flushUnknown();
        emit(make(CommandKind::TearOffQuery, 0, slot));
        return 7;
      }
      if (b.size() < 8) return 0;
      flushUnknown();
      emit(make(CommandKind::TearOffSetting, 0, slot, static_cast<std::int8_t>(b[7])));
      return 8;
    }
    case kReset:
      flushUnknown();
      emit(make(CommandKind::Reset));
      return 4;
    case kMaintenance:
      flushUnknown();
      emit(make(CommandKind::Maintenance));
      return 4;
    default:
      break;
  }
  // Any other id has the generic form: 01 queries in five bytes, and 00 sets the value b[5] in six
  // bytes. Other form bytes consume five bytes.
  if (b.size() < 5) return 0;
  if (b[4] == kUserQuery) {
    flushUnknown();
    emit(make(CommandKind::UserQuery, id));
    return 5;
  }
  if (b[4] == kUserApply) {
    if (b.size() < 6) return 0;
    flushUnknown();
    emit(make(CommandKind::UserSetting, id, 0, b[5]));
    return 6;
  }
  flushUnknown();
  problemHere("unknown form " + hex(b[4]) + " of ESC i U " + hex(id) + " skipped");
  return 5;
}

std::size_t CommandStreamDecoder::extendedCommand(std::span<const std::uint8_t> b) {
  if (b.size() < 5) return 0;
  const std::uint8_t id = b[3];
  if (id == kBluetoothId) return bluetoothCommand(b);
  // 'l' and 'w' are reported as adjustments, and their text is parsed. For example, length 05 00
  // followed by "+0012" gives an adjustment of 12.
  const bool adjustment = id == kAdjustWidthId || id == kAdjustLengthId;
  if (b[4] == kQuery) {
    if (b.size() < 7) return 0;
    flushUnknown();
    emit(make(adjustment ? CommandKind::AdjustmentQuery : CommandKind::ExtendedQuery, id));
    return 7;
  }
  if (b[4] == kApply) {
    if (b.size() < 7) return 0;
    const std::size_t len = b[5] | (b[6] << 8);
    // An oversized length is refused after seven bytes without waiting for its data, so the
    // decoder never holds that much input for one setting.
    if (len > kMaxSettingData) {
      flushUnknown();
      problemHere("ESC i X " + hex(id) + " with an implausible length " + std::to_string(len) + " skipped");
      return 7;
    }
    if (b.size() < 7 + len) return 0;
    flushUnknown();
    const auto data = b.subspan(7, len);
    if (adjustment)
      emit(make(CommandKind::AdjustmentSetting, id, 0, 0, data, {}, parseAdjustment(data)));
    else
      emit(make(CommandKind::ExtendedSetting, id, 0, 0, data));
    return 7 + len;
  }
  flushUnknown();
  problemHere("unknown form " + hex(b[4]) + " of ESC i X " + hex(id) + " skipped");
  return 5;
}

std::size_t CommandStreamDecoder::bluetoothCommand(std::span<const std::uint8_t> b) {
  if (b.size() < 8) return 0;
  // Byte 7 is the sub code, and a query ends there.
  const std::uint8_t sub = b[7];
  if (b[4] == kQuery) {
    flushUnknown();
    emit(make(CommandKind::BluetoothQuery, kBluetoothId, sub));
    return 8;
  }
  if (b[4] != kApply || sub > 3) {
    flushUnknown();
    problemHere(b[4] != kApply ? "unknown Bluetooth command form " + hex(b[4]) + " skipped"
                               : "unknown Bluetooth setting " + hex(sub) + " skipped");
    return 8;
  }
  if (b.size() < 9) return 0;
  // PIN and device name: a count and the text; discovery and PIN mode: a byte.
  const std::size_t n = sub <= 1 ? 9 + b[8] : 9;
  if (b.size() < n) return 0;
  flushUnknown();
  emit(make(CommandKind::BluetoothSetting, kBluetoothId, sub, 0, sub <= 1 ? b.subspan(9, n - 9) : b.subspan(8, 1)));
  return n;
}

std::size_t CommandStreamDecoder::storeFile(std::span<const std::uint8_t> b) {
  // ESC i F D, the file's 128-byte header, its data length (which the header
  // holds at bytes 16..19 too), the data.
  constexpr std::size_t kFixed = 4 + kStoredFileHeaderSize + 4;
  // kFixed is 136 bytes. The length is checked before waiting for data, so a mismatched or
  // too-large file is refused at once.
  if (b.size() < kFixed) return 0;
  flushUnknown();
  const auto header = b.subspan(4, kStoredFileHeaderSize);
  const std::uint32_t inHeader = header[16] | (header[17] << 8) | (header[18] << 16) | (std::uint32_t{header[19]} << 24);
  const std::uint32_t repeated = b[132] | (b[133] << 8) | (b[134] << 16) | (std::uint32_t{b[135]} << 24);
  if (inHeader != repeated || repeated > kMaxStoredFileSize) {
    problemHere("refused a stored file: data length " + std::to_string(repeated) +
                (inHeader != repeated ? " differs from the file header's " + std::to_string(inHeader)
                                      : " is too large"));
    // Only ESC i F D is skipped, and the 128 header bytes are read again as commands.
    return 4;
  }
  if (b.size() < kFixed + repeated) return 0;
  emit(make(CommandKind::StoreFile, 0, 0, 0, b.subspan(kFixed, repeated), header));
  return kFixed + repeated;
}

std::size_t CommandStreamDecoder::announcement(std::span<const std::uint8_t> b) {
  // ESC CR "!" digits letter, then the model name and a zero byte.
  if (b.size() < 3) return 0;
  // Anything but '!' after ESC CR is skipped as unknown bytes.
  if (b[2] != '!') return unknown(b);
  std::size_t i = 3;
  while (i < b.size() && i < 16 && b[i] >= '0' && b[i] <= '9') ++i;
  // Runs up to thirteen digits (indices 3–15). If the digits reach the end of the input, wait for
  // more.
  if (i == b.size()) return 0;
  if (i == 3 || b[i] < 'A' || b[i] > 'Z') {
    flushUnknown();
    problemHere("a malformed model announcement skipped");
    // Only the ESC is consumed; the bytes after it are read again.
    return 1;
  }
  // For example, ESC CR "!12A" "NAME" 00 ends its digits at index 5. The name spans 6–9, and the
  // command consumes 11 bytes.
  const std::size_t nameStart = ++i;
  while (i < b.size() && i - nameStart < kMaxAnnouncedName && b[i] != 0) ++i;
  if (i == b.size()) return 0;  // at most the name and its end byte are waited for
  flushUnknown();
  if (b[i] != 0) {
    // This is reached when 64 name bytes pass without a zero byte.
    problemHere("a model announcement without an end skipped");
    return 1;
  }
  emit(make(CommandKind::ModelAnnouncement, 0, 0, 0, b.subspan(nameStart, i - nameStart)));
  return i + 1;
}

DecodedStream decodeStream(std::span<const std::uint8_t> bytes) {
  // With no listener, the labels collect inside the decoder and are taken out after finish. ok is
  // false for any problem, including raster lines never printed.
  CommandStreamDecoder decoder;
  DecodedStream out;
  decoder.feed(bytes);
  out.ok = decoder.finish();
  out.pendingLines = decoder.pendingLines();
  out.labels = decoder.takeLabels();
  out.initialiseCount = decoder.initialiseCount();
  out.error = decoder.error();
  out.errorOffset = decoder.errorOffset();
  out.problems = decoder.problems();
  return out;
}

}  // namespace tessel::printer
