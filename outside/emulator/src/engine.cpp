#include "emulator/engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/byte_writer.h"
#include "common/command_file_header.h"
#include "common/printer_commands.h"

namespace tessel::emulator {
namespace {

constexpr std::uint8_t kEsc = cmd::kEsc;
constexpr std::size_t kLx3HeaderSize = 128;
constexpr std::size_t kMaxAnnouncedName = 64;
constexpr std::size_t kMaxPjlLine = 256;
constexpr std::size_t kMaxSettingData = 4096;
// The raster section of one label: more than the longest label (131072 lines
// of the widest line) takes, so that a label that never gets its print
// command cannot fill the memory.
constexpr std::size_t kMaxRasterBytes = std::size_t{131072} * 260;

// Command letters of the settings families.
constexpr std::uint8_t kUser = 0x55;        // ESC i U
constexpr std::uint8_t kExtended = 0x58;    // ESC i X
constexpr std::uint8_t kStatus = 0x53;      // ESC i S
constexpr std::uint8_t kStore = 0x46;       // ESC i F
constexpr std::uint8_t kTearOff = 0x6A;     // ESC i U j
constexpr std::uint8_t kReset = 0x69;       // ESC i U i
constexpr std::uint8_t kMaintenance = 0x4E; // ESC i U N
constexpr std::uint8_t kFileHeader = 0x4F;  // ESC i U O
constexpr std::uint8_t kBluetooth = 0x42;   // ESC i X B
constexpr std::uint8_t kAdjustWidth = 0x6C; // ESC i X l
constexpr std::uint8_t kAdjustLength = 0x77;// ESC i X w
constexpr std::uint8_t kApply = 0x32;       // '2'
constexpr std::uint8_t kQuery = 0x31;       // '1'

std::string hexByte(std::uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

std::string settingName(std::uint8_t id, bool user) {
  if (auto i = settingIndex(user, id)) return std::string(kSettings[*i].key);
  return std::string(user ? "user setting " : "extended setting ") + hexByte(id);
}

bool validPin(std::span<const std::uint8_t> pin) {
  if (pin.empty() || pin.size() > 16) return false;
  return std::all_of(pin.begin(), pin.end(), [](std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

bool validDeviceName(std::span<const std::uint8_t> name) {
  if (name.empty() || name.size() > 30) return false;
  return std::all_of(name.begin(), name.end(), [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

std::string formatAdjustment(int dots) {
  char s[8];
  std::snprintf(s, sizeof s, "%c%04d", dots < 0 ? '-' : '+', std::min(dots < 0 ? -dots : dots, 9999));
  return s;
}

std::optional<int> parseAdjustment(std::span<const std::uint8_t> text) {
  if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  int v = 0;
  for (std::size_t i = 1; i < 5; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    v = v * 10 + (text[i] - '0');
  }
  return text[0] == '-' ? -v : v;
}

Engine::Engine(PrinterState& state, Faults& faults, LabelHandler onLabel, Logger log)
    : state_(state), faults_(faults), onLabel_(std::move(onLabel)), log_(std::move(log)) {}

void Engine::log(const std::string& line) {
  flushUnknown();
  if (log_) log_(line);
}

void Engine::skipUnknown() {
  if (unknownCount_++ == 0) unknownFirst_ = at(0);
  consume(1);
}

void Engine::flushUnknown() {
  if (unknownCount_ == 0) return;
  if (log_)
    log_(unknownCount_ == 1 ? "skipped an unknown byte " + hexByte(unknownFirst_)
                            : "skipped " + std::to_string(unknownCount_) + " unknown bytes beginning " +
                                  hexByte(unknownFirst_));
  unknownCount_ = 0;
}

void Engine::receive(std::span<const std::uint8_t> bytes) {
  in_.insert(in_.end(), bytes.begin(), bytes.end());
  while (avail() > 0 && step() == Step::Done) {
  }
  flushUnknown();
  if (pos_ == in_.size()) {
    in_.clear();
    pos_ = 0;
  } else if (pos_ > (64u << 10) && pos_ * 2 > in_.size()) {
    in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(pos_));
    pos_ = 0;
  }
}

void Engine::idle() {
  if (avail() > 0) {
    log("dropped an incomplete command of " + std::to_string(avail()) + " bytes beginning " + hexByte(at(0)));
    in_.clear();
    pos_ = 0;
  }
  registerPendingMedia();
}

std::vector<std::vector<std::uint8_t>> Engine::takeReplies() { return std::exchange(replies_, {}); }
Engine::Changes Engine::takeChanges() { return std::exchange(changes_, {}); }
bool Engine::takeRestart() { return std::exchange(restart_, false); }

Engine::Step Engine::consume(std::size_t n) {
  pos_ += n;
  return Step::Done;
}

void Engine::reply(std::vector<std::uint8_t> bytes, const std::string& what) {
  if (faults_.noAnswer != 0) {
    if (faults_.noAnswer > 0) --faults_.noAnswer;
    log("no answer to " + what + " (fault)");
    return;
  }
  if (faults_.shortAnswerBy > 0) {
    bytes.resize(bytes.size() > faults_.shortAnswerBy ? bytes.size() - faults_.shortAnswerBy : 0);
    log("answer to " + what + " cut to " + std::to_string(bytes.size()) + " bytes (fault)");
  }
  if (!bytes.empty()) replies_.push_back(std::move(bytes));
}

bool Engine::sticks(std::string_view key, const std::string& what) {
  if (faults_.settingSticks(key)) return true;
  log(what + " acknowledged but not kept (fault)");
  return false;
}

// ---- command dispatch -------------------------------------------------------

Engine::Step Engine::step() {
  const std::uint8_t b = at(0);
  switch (b) {
    case 0x00:  // filler, also the pad byte after an odd-sized stored file
      return consume(1);
    case kEsc:
      return escape();
    case cmd::kPrint:
      printCommand(false);
      return consume(1);
    case cmd::kPrintAndFeed:
      printCommand(true);
      return consume(1);
    case cmd::kCompressionMode:
      if (avail() < 2) return Step::NeedMore;
      rasterCommand(2, false);
      return consume(2);
    case cmd::kRasterLine: {
      if (avail() < 3) return Step::NeedMore;
      const std::size_t n = 3 + at(2);
      if (avail() < n) return Step::NeedMore;
      rasterCommand(n, true);
      return consume(n);
    }
    case cmd::kBlankLine:
      rasterCommand(1, true);
      return consume(1);
    case 'J':
    case 'E': {  // region tag in front of media records
      if (avail() < 4) return Step::NeedMore;
      if (at(1) == b && at(2) == b && at(3) == b) {
        log(std::string("region tag ") + std::string(4, static_cast<char>(b)));
        return consume(4);
      }
      break;
    }
    case '@': {  // a job-language line after the universal exit
      const std::string_view pjl = "@PJL";
      if (avail() < pjl.size()) return Step::NeedMore;
      if (!std::equal(pjl.begin(), pjl.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_))) break;
      for (std::size_t i = pjl.size(); i < std::min(avail(), kMaxPjlLine); ++i)
        if (at(i) == '\n') {
          log("job language: " + std::string(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                             in_.begin() + static_cast<std::ptrdiff_t>(pos_ + i)));
          return consume(i + 1);
        }
      if (avail() < kMaxPjlLine) return Step::NeedMore;
      break;
    }
    default:
      break;
  }
  skipUnknown();
  return Step::Done;
}

Engine::Step Engine::escape() {
  if (avail() < 2) return Step::NeedMore;
  switch (at(1)) {
    case 0x40:  // ESC @: initialise
      otherCommand();
      if (!raster_.empty()) log("initialise: an unfinished label was discarded");
      raster_.clear();
      lines_ = 0;
      header_.clear();
      headerUsed_ = false;
      endJob();
      return consume(2);
    case cmd::kCommandPrefix:
      return escapeI();
    case '%': {  // ESC %-12345X: universal exit
      const std::string_view uel = "%-12345X";
      if (avail() < 2 + uel.size() - 1) return Step::NeedMore;
      if (std::equal(uel.begin(), uel.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_ + 1))) {
        announcedModel_.reset();
        return consume(1 + uel.size());
      }
      break;
    }
    case 0x0D:
      return announcement();
    default:
      break;
  }
  skipUnknown();
  return Step::Done;
}

Engine::Step Engine::escapeI() {
  if (avail() < 3) return Step::NeedMore;
  const std::uint8_t c = at(2);
  switch (c) {
    case kStatus: {
      otherCommand();
      std::vector<std::uint8_t> s(kStatusBlockSize, 0);
      s[0] = 0x80;
      s[1] = kStatusBlockSize;
      s[3] = state_.seriesCode;
      s[4] = faults_.otherModel ? faults_.otherModelCode.value_or(static_cast<std::uint8_t>(state_.modelCode + 1))
                                : state_.modelCode;
      if (printInfo_) {
        s[10] = (*printInfo_)[2];
        s[11] = (*printInfo_)[1];
        s[17] = (*printInfo_)[3];
      }
      if (faults_.otherModel) log("status block reports model code " + hexByte(s[4]) + " (fault)");
      reply(std::move(s), "status request");
      return consume(3);
    }
    case cmd::kModeSwitch: {
      if (avail() < 4) return Step::NeedMore;
      otherCommand();
      if (at(3) == cmd::kModeRaster) {
        headerCommand(4, true);
      } else {
        header_.clear();
        headerUsed_ = false;
      }
      return consume(4);
    }
    case kUser:
      return userCommand();
    case kExtended:
      return extendedCommand();
    case cmd::kPrintInformation: {
      if (avail() < 13) return Step::NeedMore;
      pendingMedia_.clear();  // media records right before this belong to the page header
      headerCommand(13, false);
      std::array<std::uint8_t, 10> p;
      for (std::size_t i = 0; i < 10; ++i) p[i] = at(3 + i);
      printInfo_ = p;
      return consume(13);
    }
    case cmd::kModeSettings:
      if (avail() < 4) return Step::NeedMore;
      headerCommand(4, false);
      modeSettings_ = at(3);
      return consume(4);
    case cmd::kFeedAmount:
      if (avail() < 5) return Step::NeedMore;
      headerCommand(5, false);
      feed_ = static_cast<std::uint16_t>(at(3) | (at(4) << 8));
      return consume(5);
    case kStore:
      if (avail() < 4) return Step::NeedMore;
      if (at(3) == 'I') {
        otherCommand();
        return consume(4);
      }
      if (at(3) == 'D') return storeFile();
      break;
    default:
      break;
  }
  otherCommand();
  log("skipped unknown command ESC i " + hexByte(c));
  return consume(3);
}

// ---- ESC i U ---------------------------------------------------------------

Engine::Step Engine::userCommand() {
  if (avail() < 4) return Step::NeedMore;
  const std::uint8_t id = at(3);
  if (id == cmd::kMediaDefinitionSub) {
    if (avail() < 5) return Step::NeedMore;
    const std::size_t n = 5 + std::size_t{at(4)} * kMediaRecordSize;
    if (avail() < n) return Step::NeedMore;
    headerCommand(n, false);
    for (std::size_t r = 0; r < at(4); ++r) {
      std::array<std::uint8_t, kMediaRecordSize> rec;
      auto bytes = view(5 + r * kMediaRecordSize, kMediaRecordSize);
      std::copy(bytes.begin(), bytes.end(), rec.begin());
      pendingMedia_.push_back(rec);
      if (r == 0) media_ = rec;
    }
    return consume(n);
  }
  otherCommand();
  switch (id) {
    case kFileHeader: {
      if (avail() < CommandFileHeader::kSize) return Step::NeedMore;
      auto h = CommandFileHeader::parse(view(0, CommandFileHeader::kSize));
      if (!h) {
        log("skipped a malformed command file header");
        return consume(4);
      }
      log("command file: series " + hexByte(h->seriesCode) + ", model " + hexByte(h->modelCode) + ", " +
          std::to_string(h->payloadLength) + " bytes follow");
      if (h->modelCode != state_.modelCode || h->seriesCode != state_.seriesCode)
        log("command file is for another model");
      return consume(CommandFileHeader::kSize);
    }
    case kTearOff: {
      if (avail() < 7) return Step::NeedMore;
      const std::size_t slot = at(6) & 1;
      if (at(4) == 0) {
        reply({kTearOff, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(state_.tearOff[slot])},
              "AdjustTear query");
        return consume(7);
      }
      if (avail() < 8) return Step::NeedMore;
      const auto t = static_cast<std::int8_t>(at(7));
      const std::string what = "AdjustTear[" + std::to_string(slot) + "] := " + std::to_string(t);
      if (sticks("AdjustTear", what)) {
        state_.tearOff[slot] = t;
        changes_.settings = true;
        log(what);
      }
      return consume(8);
    }
    case kReset:
      state_.resetSettings();
      ++state_.resets;
      changes_.settings = true;
      restart_ = true;
      log("reset: factory settings; the printer restarts");
      return consume(4);
    case kMaintenance:
      ++state_.maintenanceCommands;
      changes_.settings = true;
      log("maintenance command");
      return consume(4);
    default:
      break;
  }
  if (avail() < 5) return Step::NeedMore;
  const auto index = settingIndex(true, id);
  const std::string name = settingName(id, true);
  if (at(4) == 0x01) {
    if (!index) {
      log("no answer to the query of unknown " + name);
      return consume(5);
    }
    std::vector<std::uint8_t> r(32, 0);
    r[0] = 0x80;
    r[1] = 32;
    r[2] = kUser;
    r[3] = id;
    r[30] = state_.settings[*index];
    reply(std::move(r), name + " query");
    return consume(5);
  }
  if (at(4) == 0x00) {
    if (avail() < 6) return Step::NeedMore;
    const std::string what = name + " := " + hexByte(at(5));
    if (!index)
      log("ignored unknown " + name);
    else if (sticks(kSettings[*index].key, what)) {
      state_.settings[*index] = at(5);
      changes_.settings = true;
      log(what);
    }
    return consume(6);
  }
  log("skipped unknown form of " + name);
  return consume(5);
}

// ---- ESC i X ---------------------------------------------------------------

Engine::Step Engine::extendedCommand() {
  if (avail() < 5) return Step::NeedMore;
  otherCommand();
  const std::uint8_t id = at(3);
  if (id == kBluetooth) return bluetoothCommand();
  const bool adjustment = id == kAdjustWidth || id == kAdjustLength;
  const std::string name = adjustment ? (id == kAdjustWidth ? "AdjustWidth" : "AdjustLength") : settingName(id, false);
  const auto index = settingIndex(false, id);

  if (at(4) == kQuery) {
    if (avail() < 7) return Step::NeedMore;
    if (adjustment) {
      const std::string text = formatAdjustment(id == kAdjustWidth ? state_.adjustWidth : state_.adjustLength);
      std::vector<std::uint8_t> r(2 + text.size(), 0);
      r[0] = id;
      std::copy(text.begin(), text.end(), r.begin() + 2);
      reply(std::move(r), name + " query");
    } else if (index) {
      reply({id, 0, state_.settings[*index]}, name + " query");
    } else {
      log("no answer to the query of unknown " + name);
    }
    return consume(7);
  }
  if (at(4) == kApply) {
    if (avail() < 7) return Step::NeedMore;
    const std::size_t len = at(5) | (at(6) << 8);
    if (len > kMaxSettingData) {
      log("skipped " + name + " with an implausible length " + std::to_string(len));
      return consume(7);
    }
    if (avail() < 7 + len) return Step::NeedMore;
    const auto data = view(7, len);
    if (adjustment) {
      const auto dots = parseAdjustment(data);
      const int limit = id == kAdjustWidth ? 832 : 128;
      if (!dots || *dots < -limit || *dots > limit) {
        log("refused " + name + ": not a value within " + std::to_string(-limit) + "..." + std::to_string(limit));
      } else if (const std::string what = name + " := " + std::to_string(*dots) + " dots"; sticks(name, what)) {
        (id == kAdjustWidth ? state_.adjustWidth : state_.adjustLength) = static_cast<std::int16_t>(*dots);
        changes_.settings = true;
        log(what);
      }
    } else if (!index || len < 1) {
      log("ignored " + name + (index ? " without a value" : ""));
    } else if (const std::string what = name + " := " + hexByte(data[0]); sticks(kSettings[*index].key, what)) {
      state_.settings[*index] = data[0];
      changes_.settings = true;
      log(what);
    }
    return consume(7 + len);
  }
  log("skipped unknown form of " + name);
  return consume(5);
}

Engine::Step Engine::bluetoothCommand() {
  if (avail() < 8) return Step::NeedMore;
  const std::uint8_t sub = at(7);
  Bluetooth& bt = state_.bluetooth;
  if (at(4) == kQuery) {
    std::vector<std::uint8_t> r;
    std::string what;
    switch (sub) {
      case 0:
        r.push_back(static_cast<std::uint8_t>(bt.pin.size()));
        r.insert(r.end(), bt.pin.begin(), bt.pin.end());
        what = "PIN query";
        break;
      case 1:
        r.push_back(static_cast<std::uint8_t>(bt.deviceName.size()));
        r.insert(r.end(), bt.deviceName.begin(), bt.deviceName.end());
        what = "device name query";
        break;
      case 2:
        r.push_back(bt.discoverable ? 1 : 0);
        what = "discovery query";
        break;
      case 3:
        r.push_back(bt.pinMode);
        what = "PIN mode query";
        break;
      case 4:
        r.assign(bt.address.begin(), bt.address.end());
        what = "device address query";
        break;
      default:
        log("no answer to unknown Bluetooth query " + hexByte(sub));
        return consume(8);
    }
    reply(std::move(r), what);
    return consume(8);
  }
  if (at(4) != kApply) {
    log("skipped unknown Bluetooth command form " + hexByte(at(4)));
    return consume(8);
  }
  if (sub > 3) {
    log("skipped unknown Bluetooth setting " + hexByte(sub));
    return consume(8);
  }
  if (avail() < 9) return Step::NeedMore;
  if (sub <= 1) {
    const std::size_t n = at(8);
    if (avail() < 9 + n) return Step::NeedMore;
    const auto text = view(9, n);
    const std::string value(text.begin(), text.end());
    if (sub == 0) {
      if (!validPin(text))
        log("refused a PIN that is not 1 to 16 digits or letters");
      else if (sticks("Pin", "PIN := (" + std::to_string(n) + " characters)")) {
        bt.pin = value;
        changes_.settings = true;
        log("PIN := (" + std::to_string(n) + " characters)");
      }
    } else {
      if (!validDeviceName(text))
        log("refused a device name that is not 1 to 30 printable characters");
      else if (sticks("DeviceName", "device name := \"" + value + "\"")) {
        bt.deviceName = value;
        changes_.settings = true;
        log("device name := \"" + value + "\"");
      }
    }
    return consume(9 + n);
  }
  const std::uint8_t v = at(8);
  if (sub == 2) {
    if (sticks("Discovery", "discovery := " + std::to_string(v != 0))) {
      bt.discoverable = v != 0;
      changes_.settings = true;
      log("discovery := " + std::to_string(v != 0));
    }
  } else if (v > 2) {
    log("refused PIN mode " + std::to_string(v));
  } else if (sticks("PinMode", "PIN mode := " + std::to_string(v))) {
    bt.pinMode = v;
    changes_.settings = true;
    log("PIN mode := " + std::to_string(v));
  }
  return consume(9);
}

// ---- transfer packages -----------------------------------------------------

Engine::Step Engine::announcement() {
  // ESC CR "!" digits letter, then the model name and a zero byte.
  if (avail() < 3) return Step::NeedMore;
  if (at(2) != '!') {
    log("skipped unknown escape 0x0D");
    return consume(1);
  }
  std::size_t i = 3;
  while (i < avail() && i < 16 && at(i) >= '0' && at(i) <= '9') ++i;
  if (i == avail()) return Step::NeedMore;
  if (i == 3 || at(i) < 'A' || at(i) > 'Z') {
    log("skipped a malformed model announcement");
    return consume(1);
  }
  const std::size_t nameStart = ++i;
  while (i < avail() && i - nameStart < kMaxAnnouncedName && at(i) != 0) ++i;
  if (i == avail()) return Step::NeedMore;  // at most the name and its end byte are waited for
  if (at(i) != 0) {
    log("skipped a model announcement without an end");
    return consume(1);
  }
  announcedModel_ = std::string(in_.begin() + static_cast<std::ptrdiff_t>(pos_ + nameStart),
                                in_.begin() + static_cast<std::ptrdiff_t>(pos_ + i));
  log("package for model \"" + *announcedModel_ + "\"");
  return consume(i + 1);
}

Engine::Step Engine::storeFile() {
  otherCommand();
  constexpr std::size_t kFixed = 4 + kLx3HeaderSize + 4;
  if (avail() < kFixed) return Step::NeedMore;
  const auto header = view(4, kLx3HeaderSize);
  const std::uint32_t inHeader = header[16] | (header[17] << 8) | (header[18] << 16) | (std::uint32_t{header[19]} << 24);
  const std::uint32_t repeated = at(132) | (at(133) << 8) | (at(134) << 16) | (std::uint32_t{at(135)} << 24);
  if (inHeader != repeated || repeated > kMaxStoredFileSize) {
    log("refused a stored file: data length " + std::to_string(repeated) +
        (inHeader != repeated ? " differs from the file header's " + std::to_string(inHeader) : " is too large"));
    return consume(4);
  }
  if (avail() < kFixed + repeated) return Step::NeedMore;
  const auto data = view(kFixed, repeated);
  StoredFile file;
  file.bytes.assign(header.begin(), header.end());
  file.bytes.insert(file.bytes.end(), data.begin(), data.end());
  file.dataKind = static_cast<std::uint16_t>(header[6] | (header[7] << 8));
  for (std::size_t i = 32; i < 48 && header[i] != 0; ++i) file.sourceName.push_back(static_cast<char>(header[i]));
  std::uint32_t sum = 0;
  for (auto b : data) sum += b;
  const std::uint16_t checksum = static_cast<std::uint16_t>(header[14] | (header[15] << 8));

  std::string refusal;
  if (header[0] != 0x90 || header[1] != 0x80)
    refusal = "not a stored-file header";
  else if ((sum & 0xFFFF) != checksum)
    refusal = "checksum mismatch";
  else if (announcedModel_ && *announcedModel_ != state_.modelName)
    refusal = "package for model \"" + *announcedModel_ + "\"";
  if (!refusal.empty()) {
    log("refused stored file \"" + file.sourceName + "\": " + refusal);
  } else {
    auto same = std::find_if(state_.storedFiles.begin(), state_.storedFiles.end(), [&](const StoredFile& f) {
      return f.sourceName == file.sourceName && f.dataKind == file.dataKind;
    });
    log("stored file \"" + file.sourceName + "\" (kind " + hexByte(static_cast<std::uint8_t>(file.dataKind >> 8)) +
        "00, " + std::to_string(file.bytes.size()) + " bytes)" + (same != state_.storedFiles.end() ? ", replaced" : ""));
    if (same != state_.storedFiles.end())
      *same = std::move(file);
    else
      state_.storedFiles.push_back(std::move(file));
    changes_.files = true;
  }
  return consume(kFixed + repeated);
}

// ---- labels and media ------------------------------------------------------

void Engine::headerCommand(std::size_t length, bool startsHeader) {
  if (!raster_.empty()) {
    log("a page header began inside a label: the unfinished label was discarded");
    raster_.clear();
    lines_ = 0;
  }
  if (startsHeader || headerUsed_) {
    header_.clear();
    headerUsed_ = false;
    media_.reset();
    printInfo_.reset();
    modeSettings_.reset();
    feed_.reset();
  }
  auto bytes = view(0, length);
  header_.insert(header_.end(), bytes.begin(), bytes.end());
}

void Engine::rasterCommand(std::size_t length, bool isLine) {
  registerPendingMedia();
  const bool modeCommand = at(0) == cmd::kCompressionMode;
  if (modeCommand) compression_ = at(1);
  // A label whose raster section does not set the compression mode prints
  // with the mode in effect; its stream says so, to be readable on its own.
  if (raster_.empty() && !modeCommand) {
    raster_.push_back(cmd::kCompressionMode);
    raster_.push_back(compression_);
  }
  auto bytes = view(0, length);
  if (raster_.size() + bytes.size() > kMaxRasterBytes) {
    log("a label longer than the printer can hold was discarded");
    raster_.clear();
    lines_ = 0;
    return;
  }
  raster_.insert(raster_.end(), bytes.begin(), bytes.end());
  if (isLine) ++lines_;
}

void Engine::printCommand(bool feed) {
  registerPendingMedia();
  const bool printable = !raster_.empty() || (!headerUsed_ && printInfo_);
  if (!printable) {
    if (feed) endJob();
    log(feed ? "print and feed: nothing to print" : "print command without a label");
    return;
  }
  if (!inJob_) {
    inJob_ = true;
    indexInJob_ = 0;
    ++state_.jobsPrinted;
  }
  PrintedLabel label;
  label.number = ++state_.labelsPrinted;
  label.job = state_.jobsPrinted;
  label.indexInJob = ++indexInJob_;
  label.stream = header_;
  label.stream.insert(label.stream.end(), raster_.begin(), raster_.end());
  label.stream.push_back(feed ? cmd::kPrintAndFeed : cmd::kPrint);
  label.mediaDefinition = media_;
  label.printInformation = printInfo_;
  label.modeSettings = modeSettings_;
  label.feedDots = feed_;
  label.rasterLines = lines_;
  label.printAndFeed = feed;
  headerUsed_ = true;
  raster_.clear();
  lines_ = 0;
  changes_.settings = true;
  log("printed label " + std::to_string(label.number) + " (job " + std::to_string(label.job) + ", label " +
      std::to_string(label.indexInJob) + ", " + std::to_string(label.rasterLines) + " lines)");
  if (onLabel_) onLabel_(label);
  if (feed) endJob();
}

void Engine::endJob() { inJob_ = false; }

void Engine::otherCommand() { registerPendingMedia(); }

void Engine::registerPendingMedia() {
  for (const auto& rec : pendingMedia_) {
    const std::uint16_t code = mediaPaperCode(rec);
    if (!state_.media.contains(code) && state_.media.size() >= kMaxMediaRecords) {
      log("refused media record for paper " + std::to_string(code) + ": the printer holds " +
          std::to_string(kMaxMediaRecords) + " already");
      continue;
    }
    const bool replaced = state_.media.contains(code);
    state_.media[code] = rec;
    changes_.files = true;
    log("registered media record for paper " + std::to_string(code) + (replaced ? " (replaced)" : ""));
  }
  pendingMedia_.clear();
}

}  // namespace tessel::emulator
