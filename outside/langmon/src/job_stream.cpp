/*
 * Turns a job made of header-prefixed pages into the byte stream the printer receives, and counts
 * labels in that stream. Bytes enter through feed, go into a buffer, and are cut into commands by
 * commandLength in parse; pages either stream out at once with their last byte held back or are
 * stored for collation or reverse order. Output that is still owed (repeat copies, the stored plan
 * and raw bytes) is written by emitOwed until `out` reaches the limit, and pump must be called
 * again to continue. finish moves the stage to Closing, and pump then drives closeJob and the
 * final print byte. Anything that is not a command switches the stream to raw pass-through.
 */
#include "job_stream.h"

#include "common/byte_writer.h"
#include "common/printer_commands.h"

namespace tessel::langmon {
namespace {
// P1 follows the three bytes ESC i z at index 3, so P9 is at index 11 of the print information
// command.
constexpr std::size_t kInfoP9 = 3 + 8;  // ESC i z P1..P10: P9 is the ninth parameter
}

bool isMonitorJobHeader(std::span<const std::uint8_t> b) {
  // A header is recognised by its first word being the header size and its second being zero;
  // eight bytes are needed before that can be decided.
  return b.size() >= 8 && loadU32(b, 0) == kMonitorJobHeaderSize && loadU32(b, 4) == 0;
}

// The lengths are fixed per command except for raster lines (3 plus their count byte) and the
// media definition (a 5-byte head plus 127 bytes, 132 in all). Callers rely on 0 to mean "wait for
// more bytes", so each branch returns 0 until it has the bytes it inspects.
long commandLength(std::span<const std::uint8_t> b) {
  if (b.empty()) return 0;
  switch (b[0]) {
    case cmd::kBlankLine:
    case cmd::kPrint:
    case cmd::kPrintAndFeed:
      return 1;
    case cmd::kCompressionMode:
      return 2;
    case cmd::kRasterLine:
      if (b.size() < 3) return 0;
      // Only raster lines whose second byte is zero are accepted; other values are treated as
      // unknown data.
      if (b[1] != 0) return -1;
      return 3 + static_cast<long>(b[2]);
    // A leading byte equal to the header size may start a MonitorJobHeader, which is treated here
    // as a 58-byte command so that parse and LabelCounter can step over it.
    case static_cast<std::uint8_t>(kMonitorJobHeaderSize):
      if (b.size() < 8) return 0;
      return isMonitorJobHeader(b) ? static_cast<long>(kMonitorJobHeaderSize) : -1;
    case cmd::kEsc:
      if (b.size() < 2) return 0;
      if (b[1] == cmd::kInitialise[1]) return 2;
      if (b[1] != cmd::kCommandPrefix) return -1;
      if (b.size() < 3) return 0;
      switch (b[2]) {
        case cmd::kModeSwitch: return 4;
        case cmd::kMediaDefinition:
          if (b.size() < 4) return 0;
          return b[3] == cmd::kMediaDefinitionSub ? 5 + 127 : -1;
        case cmd::kPrintInformation: return 13;
        case cmd::kModeSettings: return 4;
        case cmd::kFeedAmount: return 5;
        default: return -1;
      }
    default:
      return -1;
  }
}

// Once raw, bytes skip parsing; while copies are still owed they queue behind them in rawTail_, so
// the order stays the same.
void JobStream::feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out, std::size_t limit) {
  if (mode_ == Mode::Raw) {
    auto& to = owing() ? rawTail_ : out;
    to.insert(to.end(), bytes.begin(), bytes.end());
    return;
  }
  in_.insert(in_.end(), bytes.begin(), bytes.end());
  pump(out, limit);
}

void JobStream::finish(std::vector<std::uint8_t>& out, std::size_t limit) {
  // Only an open job moves to Closing; a second finish leaves a later stage alone.
  if (stage_ == Stage::Open) stage_ = Stage::Closing;
  pump(out, limit);
}

// Each turn first pays what is owed and returns if the limit stops it. The mode is settled once
// eight bytes are in, then the buffer is parsed, and when nothing is owed any more the end of the
// job is handled: Closing runs closeJob, LastByte writes the final print byte.
void JobStream::pump(std::vector<std::uint8_t>& out, std::size_t limit) {
  for (;;) {
    if (!emitOwed(out, limit)) return;
    // With fewer than eight bytes the mode stays Undecided; if the job ends there, closeJob sends
    // those bytes unchanged, so a 3-byte job passes as it came.
    if (mode_ == Mode::Undecided && in_.size() >= 8) {
      if (!isMonitorJobHeader(in_)) {
        toRaw(out);
        continue;
      }
      mode_ = Mode::Pages;
      // The initialise command goes out once, before the first page, and only for jobs that start
      // with a header.
      out.insert(out.end(), cmd::kInitialise.begin(), cmd::kInitialise.end());
    }
    if (mode_ == Mode::Pages) parse(out);
    // Parsing stops as soon as copies are owed, so the loop goes back to emitOwed, which respects
    // the limit before anything more is parsed.
    if (owing()) continue;
    if (stage_ == Stage::Open || stage_ == Stage::Done) return;
    if (stage_ == Stage::Closing) {
      closeJob(out);
      continue;
    }
    // The held-back byte of the last instance is replaced by the print-and-feed command; a job
    // with no instances gets none.
    if (anyInstance_) out.push_back(cmd::kPrintAndFeed);
    stage_ = Stage::Done;
    return;
  }
}

void JobStream::closeJob(std::vector<std::uint8_t>& out) {
  stage_ = Stage::Done;
  if (mode_ == Mode::Raw) return;
  if (mode_ == Mode::Undecided) {
    out.insert(out.end(), in_.begin(), in_.end());
    in_.clear();
    return;
  }
  // Bytes left unparsed at the end form an incomplete command, so they pass unchanged instead of
  // being dropped.
  if (!in_.empty()) return toRaw(out);
  if (inPage_) endPage(out);
  // The stored pages are released only now, because a collated or reversed plan needs every page.
  startStored();
  stage_ = Stage::LastByte;
}

// Emits owed copies until `out` reaches `limit`; true when nothing is owed.
bool JobStream::emitOwed(std::vector<std::uint8_t>& out, std::size_t limit) {
  // The limit is checked before each copy, so `out` can exceed `limit` by at most one instance and
  // its separator.
  for (; repeatLeft_ > 0; --repeatLeft_) {
    if (out.size() >= limit) return false;
    emitInstance(repeatBody_, out);
  }
  // Swapping with an empty vector releases the copy body's memory, not just its contents.
  if (!repeatBody_.empty()) std::vector<std::uint8_t>().swap(repeatBody_);
  if (planActive_) {
    const Page& first = stored_.front();
    const std::size_t n = stored_.size();
    // Collation and order come from the first stored page only; reverse maps k to n-1-k, so with
    // two pages page(0) is the second page.
    auto page = [&](std::size_t k) -> const Page& { return stored_[first.reverse ? n - 1 - k : k]; };
    for (;;) {
      // Collated: the outer cursor counts passes over all pages, up to the first page's copies,
      // and the inner cursor walks the pages, so copies 2 over pages A and B gives A B A B.
      // Uncollated: the outer cursor walks the pages and the inner one counts each page's own
      // copies, giving A A B B.
      if (first.collate ? planOuter_ >= first.copies : planOuter_ >= n) break;
      if (out.size() >= limit) return false;
      if (first.collate) {
        emitInstance(page(planInner_).body, out);
        if (++planInner_ == n) planInner_ = 0, ++planOuter_;
      } else {
        emitInstance(page(planOuter_).body, out);
        if (++planInner_ >= page(planOuter_).copies) planInner_ = 0, ++planOuter_;
      }
    }
    planActive_ = false;
    stored_.clear();
  }
  if (!rawTail_.empty()) {
    // Raw bytes that came after the pages go out only once every copy is written.
    out.insert(out.end(), rawTail_.begin(), rawTail_.end());
    std::vector<std::uint8_t>().swap(rawTail_);
  }
  return true;
}

void JobStream::parse(std::vector<std::uint8_t>& out) {
  std::size_t at = 0;
  while (at < in_.size() && !owing()) {
    const std::span<const std::uint8_t> rest(in_.data() + at, in_.size() - at);
    const long n = commandLength(rest);
    // An incomplete command stays in in_ for the next feed; `at` keeps the bytes before it from
    // being parsed again.
    if (n == 0 || static_cast<std::size_t>(n) > rest.size()) break;
    // Outside a page only a header is accepted; anything else, and any unknown byte, switches to
    // raw from that point, with the commands already parsed kept as emitted.
    if (n < 0 || (!inPage_ && !isMonitorJobHeader(rest))) {
      in_.erase(in_.begin(), in_.begin() + static_cast<long>(at));
      return toRaw(out);
    }
    const auto command = rest.first(static_cast<std::size_t>(n));
    // The size check separates a real header from a command that only happens to begin with the
    // same bytes.
    if (isMonitorJobHeader(command) && command.size() == kMonitorJobHeaderSize) {
      if (inPage_) endPage(out);
      beginPage(command);
    } else {
      emitCommand(command, out);
    }
    at += static_cast<std::size_t>(n);
  }
  in_.erase(in_.begin(), in_.begin() + static_cast<long>(at));
}

void JobStream::beginPage(std::span<const std::uint8_t> header) {
  page_ = Page{};
  // The copies field is a 16-bit value at offset 12; 0 is read as 1 and values above kMaxCopies
  // are cut to it. Offsets 14 and 15 hold collation and reverse order.
  const std::uint32_t copies = loadU16(header, 12);
  page_.copies = copies == 0 ? 1 : std::min(copies, kMaxCopies);
  page_.collate = header[14] != 0;
  page_.reverse = header[15] != 0;
  // The first page decides whether pages can go out as they come.
  if (stored_.empty() && !anyInstance_ && (page_.collate || page_.reverse)) buffered_ = true;
  inPage_ = true;
  firstCommandPending_ = true;
  patchThis_ = false;
}

void JobStream::emitCommand(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& out) {
  // The body is always kept, because a streamed page still needs it to make its repeat copies in
  // endPage.
  page_.body.insert(page_.body.end(), command.begin(), command.end());
  if (buffered_) return;
  // The page's first instance goes out as it comes, its last byte held back.
  if (firstCommandPending_) {
    firstCommandPending_ = false;
    // Every instance after the first is preceded by the print command, which stands in for the
    // held-back closing byte of the previous one.
    if (anyInstance_) {
      out.push_back(cmd::kPrint);
      patchThis_ = true;
    }
    anyInstance_ = true;
  }
  // The command is copied so that P9 can be patched in the output while the stored body keeps its
  // original value.
  std::vector<std::uint8_t> piece(command.begin(), command.end());
  if (piece.size() == 13 && piece[0] == cmd::kEsc && piece[2] == cmd::kPrintInformation && !patchedFirstInfo_) {
    patchedFirstInfo_ = true;
    if (patchThis_) piece[kInfoP9] = 1;
  }
  // The previous command's last byte is released only when another command follows, so the byte
  // held back at the end of a page is always the page's closing print byte.
  if (held_) out.push_back(heldByte_);
  out.insert(out.end(), piece.begin(), piece.end() - 1);
  heldByte_ = piece.back();
  held_ = true;
}

// Writes one instance for repeats and stored pages: the separator first unless it is the first
// instance, then the body without its last byte.
void JobStream::emitInstance(const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out) {
  if (body.empty()) return;
  if (anyInstance_) out.push_back(cmd::kPrint);
  const bool first = !anyInstance_;
  anyInstance_ = true;
  const std::size_t start = out.size();
  out.insert(out.end(), body.begin(), body.end() - 1);
  // The first instance of the job keeps P9 as it was; every later one gets P9 set on its first
  // print information only.
  if (first) return;
  // The repeat flag of the first print information of the instance.
  for (std::size_t at = 0; at < body.size();) {
    const long n = commandLength(std::span(body).subspan(at));
    if (n <= 0) break;
    if (body[at] == cmd::kEsc && n == 13 && body[at + 2] == cmd::kPrintInformation) {
      // The bounds check matters when the print information is the body's last command, whose last
      // byte was not written.
      if (start + at + kInfoP9 < out.size()) out[start + at + kInfoP9] = 1;
      break;
    }
    at += static_cast<std::size_t>(n);
  }
}

void JobStream::endPage(std::vector<std::uint8_t>&) {
  inPage_ = false;
  patchedFirstInfo_ = false;
  if (buffered_) {
    stored_.push_back(std::move(page_));
    page_ = Page{};
    return;
  }
  // Dropping the held byte discards the page's closing print byte; the next instance's separator
  // or the final byte takes its place.
  held_ = false;  // the page's own print byte: replaced by 0C or 1A
  // copies is at least 1 (see beginPage), so this never wraps; with one copy the body is freed at
  // once.
  repeatLeft_ = page_.copies - 1;
  repeatBody_ = repeatLeft_ ? std::move(page_.body) : std::vector<std::uint8_t>{};
  page_ = Page{};
}

void JobStream::startStored() {
  planActive_ = !stored_.empty();
  planOuter_ = planInner_ = 0;
}

// The held byte is released so that the last command is complete, a half-read buffered page is
// stored so that its commands still go out once, and the unparsed bytes follow all owed output.
void JobStream::toRaw(std::vector<std::uint8_t>& out) {
  // Not understood: what came so far goes out once, the rest unchanged.
  if (held_) out.push_back(heldByte_);
  held_ = false;
  if (inPage_ && buffered_) stored_.push_back(std::move(page_));
  inPage_ = false;
  startStored();
  mode_ = Mode::Raw;
  rawTail_.insert(rawTail_.end(), in_.begin(), in_.end());
  in_.clear();
}

void LabelCounter::count(std::uint8_t command) {
  if (command == cmd::kPrint || command == cmd::kPrintAndFeed) ++labels_;
}

// carry_ holds a command split across pieces; it is grown one byte at a time until commandLength
// reports it complete, so a command is counted once however the bytes arrive.
void LabelCounter::take(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  while (!lost_ && !carry_.empty() && at < bytes.size()) {
    carry_.push_back(bytes[at++]);
    const long n = commandLength(carry_);
    // After one unknown byte the counter stops for good; any label counted before stays in the
    // total.
    if (n < 0) lost_ = true;
    if (n > 0 && static_cast<std::size_t>(n) <= carry_.size()) {
      count(carry_[0]);
      carry_.clear();
    }
  }
  while (!lost_ && at < bytes.size()) {
    const auto rest = bytes.subspan(at);
    const long n = commandLength(rest);
    if (n < 0) lost_ = true;
    if (n <= 0 || static_cast<std::size_t>(n) > rest.size()) {
      // The incomplete command at the end of the piece is kept for the next call.
      if (!lost_) carry_.assign(rest.begin(), rest.end());
      return;
    }
    count(rest[0]);
    at += static_cast<std::size_t>(n);
  }
}

}  // namespace tessel::langmon
