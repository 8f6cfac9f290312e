// What the language monitor sends for a job. A job from the driver is a
// sequence of pages, each behind a 58-byte MonitorJobHeader that asks for
// copies, collation and order. The monitor strips the headers and writes
// the pages as the printer wants them: ESC @ first, each printed instance
// of a page without its closing print byte, 0C between instances and 1A at
// the end, and the repeat flag (P9) of the first print information set on
// every instance but the first. Data without a header in front passes
// unchanged, and so does everything from a byte that is not a command of
// the printer's language on. Copies are made as the printer takes them
// (`limit`), so that many copies of a long page never sit in memory at once.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace tessel::langmon {

inline constexpr std::size_t kMonitorJobHeaderSize = 58;
inline constexpr std::uint32_t kMaxCopies = 9999;

class JobStream {
 public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

  // Takes bytes of the job; appends to `out` what can go to the printer now,
  // stopping between copies once `out` holds `limit` bytes.
  void feed(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out, std::size_t limit = kNoLimit);
  // The job has ended: appends the rest (up to `limit`, as above).
  void finish(std::vector<std::uint8_t>& out, std::size_t limit = kNoLimit);
  // Continues what `limit` held back.
  void pump(std::vector<std::uint8_t>& out, std::size_t limit = kNoLimit);
  // Copies or bytes are still owed to the printer.
  bool owing() const { return repeatLeft_ > 0 || planActive_ || !rawTail_.empty(); }
  // The job has ended and everything has been appended.
  bool done() const { return stage_ == Stage::Done && !owing(); }

 private:
  enum class Mode { Undecided, Pages, Raw };
  struct Page {
    std::vector<std::uint8_t> body;  // commands after the header
    std::uint32_t copies = 1;
    bool collate = false, reverse = false;
  };
  void parse(std::vector<std::uint8_t>& out);
  void beginPage(std::span<const std::uint8_t> header);
  void endPage(std::vector<std::uint8_t>& out);
  void emitCommand(std::span<const std::uint8_t> command, std::vector<std::uint8_t>& out);
  void emitInstance(const std::vector<std::uint8_t>& body, std::vector<std::uint8_t>& out);
  void startStored();
  bool emitOwed(std::vector<std::uint8_t>& out, std::size_t limit);
  void toRaw(std::vector<std::uint8_t>& out);
  void closeJob(std::vector<std::uint8_t>& out);

  Mode mode_ = Mode::Undecided;
  std::vector<std::uint8_t> in_;     // received, not yet parsed
  bool inPage_ = false;
  bool buffered_ = false;            // collation or reverse order: pages kept to the end
  Page page_;
  std::vector<Page> stored_;
  bool anyInstance_ = false;         // an instance was started (0C goes before the next)
  bool firstCommandPending_ = false; // the streamed page has not emitted a byte yet
  bool patchThis_ = false;           // the streamed instance repeats: set its P9
  bool patchedFirstInfo_ = false;
  bool held_ = false;                // one byte of the streamed instance held back
  std::uint8_t heldByte_ = 0;

  // Owed output: further copies of the streamed page, the stored pages in
  // their order (a cursor over copies and pages), raw bytes behind them.
  std::vector<std::uint8_t> repeatBody_;
  std::uint32_t repeatLeft_ = 0;
  bool planActive_ = false;
  std::size_t planOuter_ = 0, planInner_ = 0;
  std::vector<std::uint8_t> rawTail_;
  enum class Stage { Open, Closing, LastByte, Done };
  Stage stage_ = Stage::Open;
};

// Counts the labels in the command stream that goes to the printer (each
// print command ends one), in pieces as they are sent. Counting stops at a
// byte that is not a command.
class LabelCounter {
 public:
  void take(std::span<const std::uint8_t> bytes);
  std::uint32_t labels() const { return labels_; }

 private:
  void count(std::uint8_t command);
  std::vector<std::uint8_t> carry_;
  bool lost_ = false;
  std::uint32_t labels_ = 0;
};

// The length of the command at the start of `bytes`: 0 when more bytes are
// needed, -1 when it is not a command (a MonitorJobHeader counts as one).
long commandLength(std::span<const std::uint8_t> bytes);
bool isMonitorJobHeader(std::span<const std::uint8_t> bytes);

}  // namespace tessel::langmon
