/*
 * Turns the decoder's callbacks into the printer's behaviour. The decoder, fed through receive and
 * idle, calls command, label and problem on this engine. Commands read or change the shared
 * PrinterState, queue replies that pass through the fault filter in reply, and raise the flags
 * that takeChanges hands out. Media records wait in pendingMedia_ until the next command shows
 * whether they belong to a page header or are paper data to register. Labels are numbered per
 * printer, per job and within their job.
 */
#include "emulator/engine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/command_file_header.h"

namespace tessel::emulator {
namespace {

using printer::Command;
using printer::CommandKind;

// The first byte of a tear-off reply and of a user setting reply.
constexpr std::uint8_t kTearOffReply = 0x6A;
// Sent at byte 2 of the 32-byte user setting reply.
constexpr std::uint8_t kUserReply = 0x55;
// Largest size, in dots, that adjustmentSetting accepts either side of zero; the value 832 itself
// is accepted.
constexpr int kMaxAdjustWidth = 832;
// Length counterpart of kMaxAdjustWidth, for example -128 is accepted and -129 refused.
constexpr int kMaxAdjustLength = 128;

// Formats a byte as "0x" and two upper-case hex digits, for example 0x0A gives "0x0A"; "0xFF" and
// its terminator fit in the 8-byte buffer.
std::string hexByte(std::uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

// Uses the configuration key when kSettings knows the id, else the family and id, for example user
// id 0x99 gives "user setting 0x99".
std::string settingName(std::uint8_t id, bool user) {
  if (auto i = settingIndex(user, id)) return std::string(kSettings[*i].key);
  return std::string(user ? "user setting " : "extended setting ") + hexByte(id);
}

// Accepts 1 to 16 ASCII digits or letters; an empty PIN, a space or a 17th character makes it
// invalid.
bool validPin(std::span<const std::uint8_t> pin) {
  if (pin.empty() || pin.size() > 16) return false;
  return std::all_of(pin.begin(), pin.end(), [](std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// Accepts 1 to 30 printable ASCII characters (0x20..0x7E), so spaces are allowed but control bytes
// and bytes above 0x7E are not.
bool validDeviceName(std::span<const std::uint8_t> name) {
  if (name.empty() || name.size() > 30) return false;
  return std::all_of(name.begin(), name.end(), [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

}  // namespace

// Always writes a sign, '+' for zero, and caps the magnitude at 9999 so the text is five
// characters; for example -12 gives "-0012" and 12000 gives "+9999".
std::string formatAdjustment(int dots) {
  char s[8];
  std::snprintf(s, sizeof s, "%c%04d", dots < 0 ? '-' : '+', std::min(dots < 0 ? -dots : dots, 9999));
  return s;
}

// The decoder gets this engine as its listener, so its callbacks arrive in command, label and
// problem below.
Engine::Engine(PrinterState& state, Faults& faults, LabelHandler onLabel, Logger log)
    : state_(state), faults_(faults), onLabel_(std::move(onLabel)), log_(std::move(log)), decoder_(this) {}

void Engine::log(const std::string& line) {
  if (log_) log_(line);
}

// Whatever the decoder reports while taking these bytes shows up in the queues that the take
// methods return.
void Engine::receive(std::span<const std::uint8_t> bytes) { decoder_.feed(bytes); }

// The decoder drops its incomplete command first; records still pending afterwards had no page
// header after them, so they are registered as paper data.
void Engine::idle() {
  decoder_.idle();
  registerPendingMedia();
}

// Each take method hands out what has built up and resets it, so each reply, change and restart is
// reported once.
std::vector<std::vector<std::uint8_t>> Engine::takeReplies() { return std::exchange(replies_, {}); }
Engine::Changes Engine::takeChanges() { return std::exchange(changes_, {}); }
bool Engine::takeRestart() { return std::exchange(restart_, false); }

// A positive noAnswer counts down and -1 never does; with noAnswer 2, the next two replies are
// dropped and the third is sent. Truncation can empty a reply, for example a 32-byte status with
// shortAnswerBy 40, and an empty reply is not queued at all.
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

// Callers change the state only on true, so a non-sticky setting leaves the stored value as it
// was.
bool Engine::sticks(std::string_view key, const std::string& what) {
  if (faults_.settingSticks(key)) return true;
  log(what + " acknowledged but not kept (fault)");
  return false;
}

void Engine::problem(const printer::Problem& p) { log(p.message); }

// ---- commands --------------------------------------------------------------

void Engine::command(const Command& c) {
  // These four kinds return before registerPendingMedia, so records stay pending through mode
  // settings and feed amounts until print information claims them.
  switch (c.kind) {
    case CommandKind::MediaRecords:
      // A page header's media definition when print information follows,
      // else paper data to register.
      for (std::size_t r = 0; r + kMediaRecordSize <= c.data.size(); r += kMediaRecordSize) {
        std::array<std::uint8_t, kMediaRecordSize> rec;
        std::copy_n(c.data.begin() + static_cast<std::ptrdiff_t>(r), kMediaRecordSize, rec.begin());
        pendingMedia_.push_back(rec);
      }
      return;
    case CommandKind::PrintInformation:
      pendingMedia_.clear();  // the records right before belong to the page header
      return;
    case CommandKind::ModeSettings:
    case CommandKind::FeedAmount:
      return;
    default:
      break;
  }
  // Any other command shows that the pending records were not part of a page header, so they
  // become registered paper data.
  registerPendingMedia();
  switch (c.kind) {
    case CommandKind::Initialise:
      // Ending the job here makes the next printed label start a new job number.
      if (c.value > 0) log("initialise: an unfinished label was discarded");
      inJob_ = false;
      return;
    case CommandKind::StatusRequest:
      return statusRequest();
    case CommandKind::UserSetting:
      return userSetting(c);
    case CommandKind::UserQuery:
      return userQuery(c);
    case CommandKind::ExtendedSetting:
      return extendedSetting(c);
    case CommandKind::ExtendedQuery:
      return extendedQuery(c);
    case CommandKind::AdjustmentSetting:
      return adjustmentSetting(c);
    case CommandKind::AdjustmentQuery:
      return adjustmentQuery(c);
    case CommandKind::TearOffSetting:
    case CommandKind::TearOffQuery:
      return tearOff(c);
    case CommandKind::BluetoothSetting:
      return bluetoothSetting(c);
    case CommandKind::BluetoothQuery:
      return bluetoothQuery(c);
    case CommandKind::Reset:
      state_.resetSettings();
      ++state_.resets;
      changes_.settings = true;
      // Picked up once by takeRestart.
      restart_ = true;
      log("reset: factory settings; the printer restarts");
      return;
    case CommandKind::Maintenance:
      ++state_.maintenanceCommands;
      changes_.settings = true;
      log("maintenance command");
      return;
    case CommandKind::CommandFileHeader:
      return commandFile(c);
    case CommandKind::StoreFile:
      return storeFile(c);
    case CommandKind::UniversalExit:
      // The package ends, so stored files that come later are no longer checked against the
      // announced model.
      announcedModel_.reset();
      return;
    case CommandKind::JobLanguage:
      log("job language: " + std::string(c.data.begin(), c.data.end()));
      return;
    case CommandKind::ModelAnnouncement:
      announcedModel_ = std::string(c.data.begin(), c.data.end());
      log("package for model \"" + *announcedModel_ + "\"");
      return;
    case CommandKind::RegionTag:
      // The tag byte is repeated four times, for example 'J' is logged as "JJJJ".
      log("region tag " + std::string(4, static_cast<char>(c.value)));
      return;
    default:  // mode switches, compression modes, the start of stored files
      return;
  }
}

// Builds the 32-byte block with 0x80 and the size at bytes 0 and 1, the series at 3 and the model
// at 4. Under the otherModel fault with no code given, the model code is the printer's own plus
// one, wrapping in a byte, so 0x92 becomes 0x93. Width, media type and length come from the
// decoder's current print information and stay zero when there is none.
void Engine::statusRequest() {
  std::vector<std::uint8_t> s(kStatusBlockSize, 0);
  s[0] = 0x80;
  s[1] = kStatusBlockSize;
  s[3] = state_.seriesCode;
  s[4] = faults_.otherModel ? faults_.otherModelCode.value_or(static_cast<std::uint8_t>(state_.modelCode + 1))
                            : state_.modelCode;
  if (const auto& info = decoder_.header().printInformation) {
    s[10] = info->widthMm;
    s[11] = info->mediaType;
    s[17] = info->lengthMm;
  }
  if (faults_.otherModel) log("status block reports model code " + hexByte(s[4]) + " (fault)");
  reply(std::move(s), "status request");
}

void Engine::userSetting(const Command& c) {
  const auto index = settingIndex(true, c.id);
  const std::string name = settingName(c.id, true);
  // Only the low byte of the command's value is stored.
  const auto value = static_cast<std::uint8_t>(c.value);
  const std::string what = name + " := " + hexByte(value);
  if (!index) {
    log("ignored unknown " + name);
  } else if (sticks(kSettings[*index].key, what)) {
    state_.settings[*index] = value;
    changes_.settings = true;
    log(what);
  }
}

void Engine::userQuery(const Command& c) {
  const auto index = settingIndex(true, c.id);
  if (!index) {
    log("no answer to the query of unknown " + settingName(c.id, true));
    return;
  }
  // The reply keeps the family byte and id at bytes 2 and 3 and the setting's value at byte 30;
  // every other byte stays zero.
  std::vector<std::uint8_t> r(32, 0);
  r[0] = 0x80;
  r[1] = 32;
  r[2] = kUserReply;
  r[3] = c.id;
  r[30] = state_.settings[*index];
  reply(std::move(r), settingName(c.id, true) + " query");
}

// The value is the first data byte; a known id sent without data is ignored rather than set.
void Engine::extendedSetting(const Command& c) {
  const auto index = settingIndex(false, c.id);
  const std::string name = settingName(c.id, false);
  if (!index || c.data.empty()) {
    log("ignored " + name + (index ? " without a value" : ""));
  } else if (const std::string what = name + " := " + hexByte(c.data[0]); sticks(kSettings[*index].key, what)) {
    state_.settings[*index] = c.data[0];
    changes_.settings = true;
    log(what);
  }
}

void Engine::extendedQuery(const Command& c) {
  const auto index = settingIndex(false, c.id);
  if (!index) {
    log("no answer to the query of unknown " + settingName(c.id, false));
    return;
  }
  // Three bytes: the id, a zero and the current value.
  reply({c.id, 0, state_.settings[*index]}, settingName(c.id, false) + " query");
}

// Any id other than the width id is treated as the length adjustment. The value is checked against
// the limit of that adjustment, for example a width of 900 dots is refused. The stickiness key is
// the adjustment's name.
void Engine::adjustmentSetting(const Command& c) {
  const bool width = c.id == printer::kAdjustWidthId;
  const std::string name = width ? "AdjustWidth" : "AdjustLength";
  const int limit = width ? kMaxAdjustWidth : kMaxAdjustLength;
  if (!c.adjustment || *c.adjustment < -limit || *c.adjustment > limit) {
    log("refused " + name + ": not a value within " + std::to_string(-limit) + "..." + std::to_string(limit));
  } else if (const std::string what = name + " := " + std::to_string(*c.adjustment) + " dots"; sticks(name, what)) {
    (width ? state_.adjustWidth : state_.adjustLength) = static_cast<std::int16_t>(*c.adjustment);
    changes_.settings = true;
    log(what);
  }
}

void Engine::adjustmentQuery(const Command& c) {
  const bool width = c.id == printer::kAdjustWidthId;
  const std::string text = formatAdjustment(width ? state_.adjustWidth : state_.adjustLength);
  // The id, a zero byte, then the adjustment text; for example a width of -12 gives the id, 0,
  // '-', '0', '0', '1', '2'.
  std::vector<std::uint8_t> r(2 + text.size(), 0);
  r[0] = c.id;
  std::copy(text.begin(), text.end(), r.begin() + 2);
  reply(std::move(r), std::string(width ? "AdjustWidth" : "AdjustLength") + " query");
}

void Engine::tearOff(const Command& c) {
  // Only the low bit picks the slot, so sub values 2 and 3 reach slots 0 and 1.
  const std::size_t slot = c.sub & 1;
  if (c.kind == CommandKind::TearOffQuery) {
    // The signed tenths are sent as a raw byte, so -5 goes out as 0xFB.
    reply({kTearOffReply, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(state_.tearOff[slot])},
          "AdjustTear query");
    return;
  }
  const auto t = static_cast<std::int8_t>(c.value);
  const std::string what = "AdjustTear[" + std::to_string(slot) + "] := " + std::to_string(t);
  if (sticks("AdjustTear", what)) {
    state_.tearOff[slot] = t;
    changes_.settings = true;
    log(what);
  }
}

// The PIN and the device name are sent as a length byte followed by their characters. Discovery
// and the PIN mode are one byte each, and the address is its six bytes with no length byte.
void Engine::bluetoothQuery(const Command& c) {
  const Bluetooth& bt = state_.bluetooth;
  std::vector<std::uint8_t> r;
  std::string what;
  switch (c.sub) {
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
      log("no answer to unknown Bluetooth query " + hexByte(c.sub));
      return;
  }
  reply(std::move(r), what);
}

// Sub 0 sets the PIN, 1 the device name and 2 discovery; any other sub sets the PIN mode.
void Engine::bluetoothSetting(const Command& c) {
  Bluetooth& bt = state_.bluetooth;
  const auto text = c.data;
  if (c.sub == 0) {
    const std::string what = "PIN := (" + std::to_string(text.size()) + " characters)";
    if (!validPin(text)) {
      log("refused a PIN that is not 1 to 16 digits or letters");
    } else if (sticks("Pin", what)) {
      bt.pin.assign(text.begin(), text.end());
      changes_.settings = true;
      log(what);
    }
  } else if (c.sub == 1) {
    const std::string value(text.begin(), text.end());
    const std::string what = "device name := \"" + value + "\"";
    if (!validDeviceName(text)) {
      log("refused a device name that is not 1 to 30 printable characters");
    } else if (sticks("DeviceName", what)) {
      bt.deviceName = value;
      changes_.settings = true;
      log(what);
    }
  } else if (c.sub == 2) {
    // Discovery is off when the data is empty or starts with zero; any other first byte turns it
    // on.
    const bool on = !text.empty() && text[0] != 0;
    if (sticks("Discovery", "discovery := " + std::to_string(on))) {
      bt.discoverable = on;
      changes_.settings = true;
      log("discovery := " + std::to_string(on));
    }
  } else {
    // Empty data becomes 0xFF, so it fails the range check below like any mode above 2.
    const std::uint8_t v = text.empty() ? 0xFF : text[0];
    if (v > 2) {
      log("refused PIN mode " + std::to_string(v));
    } else if (sticks("PinMode", "PIN mode := " + std::to_string(v))) {
      bt.pinMode = v;
      changes_.settings = true;
      log("PIN mode := " + std::to_string(v));
    }
  }
}

void Engine::commandFile(const Command& c) {
  const auto h = CommandFileHeader::parse(c.data);
  if (!h) return;  // the decoder passes valid headers only
  log("command file: series " + hexByte(h->seriesCode) + ", model " + hexByte(h->modelCode) + ", " +
      std::to_string(h->payloadLength) + " bytes follow");
  // A mismatch is only logged; the command file is still accepted.
  if (h->modelCode != state_.modelCode || h->seriesCode != state_.seriesCode) log("command file is for another model");
}

// ---- transfer packages -----------------------------------------------------

void Engine::storeFile(const Command& c) {
  // The stored file is an LX3 file: its header (magic 90 80, data kind at 6,
  // checksum of the data at 14, source name at 32..47) and its data.
  const auto header = c.header;
  const auto data = c.data;
  StoredFile file;
  file.bytes.assign(header.begin(), header.end());
  file.bytes.insert(file.bytes.end(), data.begin(), data.end());
  // The data kind is read little-endian from bytes 6 and 7.
  file.dataKind = static_cast<std::uint16_t>(header[6] | (header[7] << 8));
  // The source name is at most 16 bytes and stops at its first zero byte.
  for (std::size_t i = 32; i < 48 && header[i] != 0; ++i) file.sourceName.push_back(static_cast<char>(header[i]));
  // The checksum is the data bytes' sum cut to 16 bits; for example, 300 bytes of 0xFF sum to
  // 76500, which matches a header value of 10964.
  std::uint32_t sum = 0;
  for (auto b : data) sum += b;
  const std::uint16_t checksum = static_cast<std::uint16_t>(header[14] | (header[15] << 8));

  // Checked in order: magic, then checksum, then model; the model is checked only while an
  // announced model is in effect.
  std::string refusal;
  if (header[0] != 0x90 || header[1] != 0x80)
    refusal = "not a stored-file header";
  else if ((sum & 0xFFFF) != checksum)
    refusal = "checksum mismatch";
  else if (announcedModel_ && *announcedModel_ != state_.modelName)
    refusal = "package for model \"" + *announcedModel_ + "\"";
  if (!refusal.empty()) {
    log("refused stored file \"" + file.sourceName + "\": " + refusal);
    return;
  }
  // The same source name and data kind identify a file; a replacement keeps that file's place in
  // the list.
  auto same = std::find_if(state_.storedFiles.begin(), state_.storedFiles.end(), [&](const StoredFile& f) {
    return f.sourceName == file.sourceName && f.dataKind == file.dataKind;
  });
  // Only the high byte of the kind is formatted, followed by a literal "00".
  log("stored file \"" + file.sourceName + "\" (kind " + hexByte(static_cast<std::uint8_t>(file.dataKind >> 8)) +
      "00, " + std::to_string(file.bytes.size()) + " bytes)" + (same != state_.storedFiles.end() ? ", replaced" : ""));
  if (same != state_.storedFiles.end())
    *same = std::move(file);
  else
    state_.storedFiles.push_back(std::move(file));
  changes_.files = true;
}

// ---- labels and media ------------------------------------------------------

void Engine::label(printer::DecodedLabel&& decoded) {
  registerPendingMedia();
  // Print command 0x1A ends the job after this label. Other print commands keep the job open, so
  // later labels share its job number.
  const bool feed = decoded.printCommand == 0x1A;
  // A print command with neither raster lines nor a header of its own since
  // the last label prints nothing.
  if (decoded.image.height == 0 && !decoded.ownHeader) {
    if (feed) inJob_ = false;
    log(feed ? "print and feed: nothing to print" : "print command without a label");
    return;
  }
  // The job count goes up at the first label of a job; for example, three labels with 0x1A on the
  // last get indices 1, 2 and 3, and the next label opens a new job.
  if (!inJob_) {
    inJob_ = true;
    indexInJob_ = 0;
    ++state_.jobsPrinted;
  }
  PrintedLabel label;
  label.number = ++state_.labelsPrinted;
  label.job = state_.jobsPrinted;
  label.indexInJob = ++indexInJob_;
  label.label = std::move(decoded);
  // The label and job counters are saved with the settings, so the settings are marked as changed.
  changes_.settings = true;
  log("printed label " + std::to_string(label.number) + " (job " + std::to_string(label.job) + ", label " +
      std::to_string(label.indexInJob) + ", " + std::to_string(label.label.image.height) + " lines)");
  if (onLabel_) onLabel_(label);
  if (feed) inJob_ = false;
}

// Records are keyed by paper code. A code already held is always replaced, even when 255 codes are
// held, but a new code is refused once the limit is reached. The pending list is emptied either
// way.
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
