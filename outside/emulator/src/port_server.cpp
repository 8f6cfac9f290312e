/*
 * Runs a simulated printer behind a pseudo-terminal that is mapped onto a named port of the system
 * root. start loads and saves the printer state, opens the terminal and maps the port, remembering
 * the device it replaced so the destructor can restore it. Each serveOnce reads up to one tick of
 * input and hands it to the Engine under mutex_. It then saves changed state, writes the replies
 * and may open a reset window during which input is thrown away. Faults shape the line through a
 * read allowance, a baud rate that throttles reads and writes, and replies split into pieces with
 * gaps. mutex_ guards state_, faults_, readAllowance_ and the engine, so state() and setFaults can
 * be called from another thread while run loops.
 */
#include "emulator/port_server.h"

#include <algorithm>
#include <chrono>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace tessel::emulator {
namespace {

// The longest wait of one read. It is also the pacing unit for slow-line and the sleep after a
// blocked or failed read.
constexpr int kTickMs = 20;
constexpr int kReplyTimeoutMs = 1000;
constexpr std::size_t kReadChunk = 4096;

// Bytes that a line of `baud` moves in one tick (10 bits a byte), at least one.
std::size_t bytesPerTick(unsigned baud) { return std::max<std::size_t>(1, baud / 10 * kTickMs / 1000); }

}  // namespace

fs::path defaultStateFolder(const platform::SystemRoot& root, std::string_view portName) {
  return root.dir() / "emulator" / platform::safeFolderName(portName);
}

std::unique_ptr<PortServer> PortServer::start(const platform::SystemRoot& root, ServerOptions options,
                                              std::string* error) {
  if (options.portName.empty()) {
    if (error) *error = "the printer needs a port name";
    return nullptr;
  }
  // Filled in before the options are moved into the server, so archive_ and save use the same
  // folder.
  if (options.stateFolder.empty()) options.stateFolder = defaultStateFolder(root, options.portName);
  std::vector<std::string> warnings;
  // Load warnings only go to the log; a missing or damaged state still yields a usable printer.
  PrinterState state = PrinterState::load(options.stateFolder, &warnings);
  for (const auto& w : warnings)
    if (options.log) options.log(w);
  if (options.seriesCode) state.seriesCode = *options.seriesCode;
  if (options.modelCode) state.modelCode = *options.modelCode;
  if (options.modelName) state.modelName = *options.modelName;
  // Saved before the terminal is opened, so the folder already holds the code and name overrides.
  // A failed save aborts start.
  if (!state.save(options.stateFolder, error)) return nullptr;

  auto line = platform::PseudoTerminal::open(error);
  if (!line) return nullptr;
  // The constructor reads the port's current device into previousDevice_ before the port is
  // remapped below.
  std::unique_ptr<PortServer> server(new PortServer(root, std::move(options), std::move(state), std::move(line)));
  if (!root.setPortDevice(server->options_.portName, server->devicePath(), error)) {
    server->previousDevice_.reset();
    return nullptr;
  }
  server->log("printer " + server->state_.modelName + " on " + server->options_.portName + " at " +
              server->devicePath().string());
  return server;
}

// Members initialise in declaration order. previousDevice_, faults_, archive_ and engine_ read
// options_ after it has been moved in, and engine_ also takes state_ and faults_, so these depend
// on being declared after what they read.
PortServer::PortServer(const platform::SystemRoot& root, ServerOptions options, PrinterState state,
                       std::unique_ptr<platform::PseudoTerminal> line)
    : root_(root),
      options_(std::move(options)),
      previousDevice_(root.portDevice(options_.portName)),
      state_(std::move(state)),
      faults_(options_.faults),
      archive_(options_.stateFolder / "labels", options_.mirroredLabels),
      engine_(
          state_, faults_,
          [this](const PrintedLabel& label) {
            std::string error;
            // A label that cannot be archived is logged and does not stop the printer.
            if (!archive_.add(label, &error)) log(error);
          },
          options_.log),
      line_(std::move(line)),
      readAllowance_(faults_.stopReadingAfter),
      lastInput_(Clock::now()) {}

PortServer::~PortServer() {
  // Stopping first joins any background thread before the port is handed back.
  stop();
  // Give the port back unless someone else has taken it meanwhile.
  if (root_.portDevice(options_.portName) == devicePath())
    root_.setPortDevice(options_.portName, previousDevice_.value_or(fs::path()));
}

void PortServer::log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

void PortServer::run(const std::function<bool()>& keepGoing) {
  while (!stopFlag_ && keepGoing()) serveOnce();
}

void PortServer::runInBackground() {
  if (thread_.joinable()) return;
  // Does nothing while a thread is already running. The background loop runs until stop sets
  // stopFlag_.
  thread_ = std::thread([this] { run([] { return true; }); });
}

void PortServer::stop() {
  // stopFlag_ is only checked between serveOnce calls, so the loop ends after the current read and
  // any reply being sent.
  stopFlag_ = true;
  if (thread_.joinable()) thread_.join();
}

PrinterState PortServer::state() const {
  std::lock_guard lock(mutex_);
  // A copy taken under the lock, so the caller can use it while the loop keeps changing state_.
  return state_;
}

void PortServer::setFaults(const Faults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // Installing faults restarts the stop-reading count from the new value.
  readAllowance_ = faults.stopReadingAfter;
}

void PortServer::paceLine(std::size_t bytes) {
  unsigned baud;
  {
    std::lock_guard lock(mutex_);
    baud = faults_.slowLineBaud;
  }
  // Sleeps for the time the bytes take on the line at 10 bits a byte. For example, 19 bytes at
  // 9600 baud is 190000000 / 9600, about 19791 µs, close to one tick.
  if (baud > 0) std::this_thread::sleep_for(std::chrono::microseconds(bytes * 10'000'000ull / baud));
}

void PortServer::serveOnce() {
  std::uint8_t buffer[kReadChunk];
  const auto now = Clock::now();
  if (now < restartUntil_) {  // restarting: what arrives is lost
    // Reading still drains the terminal, so the discarded bytes do not pile up, and the read's
    // wait keeps the loop from spinning.
    line_->read(buffer, kTickMs);
    return;
  }
  std::size_t want = kReadChunk;
  {
    std::lock_guard lock(mutex_);
    // Reads are capped by what stop-reading still allows and by one tick of line time. At 9600
    // baud that is 9600 / 10 * 20 / 1000 = 19 bytes.
    if (readAllowance_) want = std::min(want, *readAllowance_);
    if (faults_.slowLineBaud > 0) want = std::min(want, bytesPerTick(faults_.slowLineBaud));
  }
  if (want == 0) {  // the port has stopped reading
    std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    return;
  }
  const auto got = line_->read(std::span(buffer, want), kTickMs);
  if (!got.ok) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kTickMs));
    return;
  }
  std::vector<std::vector<std::uint8_t>> replies;
  Engine::Changes changes;
  bool restart = false;
  if (got.count == 0) {
    // Idle is reported once per quiet spell: after idleMs without input, and again only after new
    // input clears idleHandled_.
    if (idleHandled_ || now - lastInput_ < std::chrono::milliseconds(options_.idleMs)) return;
    idleHandled_ = true;
    std::lock_guard lock(mutex_);
    engine_.idle();
    changes = engine_.takeChanges();
  } else {
    // Paced before the engine sees the bytes, so at a slow rate input is handled no faster than
    // the line would carry it.
    paceLine(got.count);
    lastInput_ = Clock::now();
    idleHandled_ = false;
    std::lock_guard lock(mutex_);
    // Counts down to 0, after which reads stop. want never exceeds the allowance, so the count
    // cannot go below zero.
    if (readAllowance_) *readAllowance_ -= got.count;
    engine_.receive(std::span(buffer, got.count));
    replies = engine_.takeReplies();
    changes = engine_.takeChanges();
    restart = engine_.takeRestart();
  }
  // Saving, sending and the restart window happen outside the lock above; each takes the lock
  // itself where it touches shared fields.
  save(changes);
  for (const auto& r : replies) send(r);
  // The reset window starts after the replies are written, so replies produced in the same step
  // still go out.
  if (restart) restartUntil_ = Clock::now() + std::chrono::milliseconds(options_.resetMs);
}

void PortServer::save(const Engine::Changes& changes) {
  // Nothing is written unless the engine reported a change. A change to settings alone skips
  // rewriting media and stored files.
  if (!changes.settings && !changes.files) return;
  std::string error;
  bool ok;
  {
    std::lock_guard lock(mutex_);
    ok = state_.save(options_.stateFolder, &error, !changes.files);
  }
  if (!ok) log("cannot keep the printer's memory: " + error);
}

void PortServer::send(const std::vector<std::uint8_t>& reply) {
  std::size_t pieces;
  int gapMs;
  unsigned baud;
  {
    std::lock_guard lock(mutex_);
    pieces = faults_.splitPieces;
    gapMs = faults_.splitGapMs;
    baud = faults_.slowLineBaud;
  }
  // At most one piece per byte, so 3 pieces for a 2-byte reply become 2.
  pieces = std::clamp<std::size_t>(pieces, 1, reply.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    // Piece ends split the reply evenly: 10 bytes in 3 pieces end at 3, 6 and 10.
    const std::size_t end = reply.size() * (i + 1) / pieces;
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    while (offset < end) {
      // With slow-line set, each write carries at most one tick of bytes and is then paced.
      const std::size_t n = baud > 0 ? std::min(end - offset, bytesPerTick(baud)) : end - offset;
      const auto put = line_->write(std::span(reply.data() + offset, n), kReplyTimeoutMs);
      // A short write abandons the rest of the reply.
      if (put.count < n) {
        log("the host did not take an answer of " + std::to_string(reply.size()) + " bytes");
        return;
      }
      paceLine(n);
      offset += n;
    }
  }
  if (pieces > 1) log("answer sent in " + std::to_string(pieces) + " pieces (fault)");
}

}  // namespace tessel::emulator
