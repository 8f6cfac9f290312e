/*
 * Holds the emulated printer's memory and keeps it in a folder. Settings, adjustments, Bluetooth
 * data and counters go in state.ini, media records in media.bin, and stored LX3 files under
 * stored/. load starts from factory defaults, takes numbers from the files only when they are in
 * range, and collects warnings for out-of-range values and damaged files. save writes the ini keys
 * back into the existing document. Unless settingsOnly is set, save also rewrites media.bin and
 * makes the stored folder match storedFiles. encodeMediaFile and decodeMediaFile define the media
 * file layout: a four-byte command, a count byte, then fixed-size records.
 */
#include "emulator/printer_state.h"

#include <algorithm>
#include <cstdio>

#include "common/byte_reader.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/system_root.h"

namespace fs = std::filesystem;

namespace tessel::emulator {
namespace {

// The four bytes every media file holds before its record count.
constexpr std::array<std::uint8_t, 4> kMediaCommand = {0x1B, 0x69, 0x55, 0x77};
constexpr std::string_view kStateFile = "state.ini";
constexpr std::string_view kMediaFile = "media.bin";
constexpr std::string_view kStoredFolder = "stored";
// describeLx3 treats shorter LX3 files as damaged.
constexpr std::size_t kLx3HeaderSize = 128;

// Writes the series and model codes in hex, so 31 becomes 0x1f.
std::string hex(unsigned v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", v);
  return b;
}

// No escaping: a value that holds a double quote is written as it is.
std::string quoteValue(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string formatAddress(const std::array<std::uint8_t, 6>& a) {
  char b[24];
  std::snprintf(b, sizeof b, "%02X:%02X:%02X:%02X:%02X:%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return b;
}

// sscanf returns 7 when anything follows the sixth pair, so "01:02:03:04:05:06x" is rejected. Each
// pair takes at most two hex digits.
std::optional<std::array<std::uint8_t, 6>> parseAddress(std::string_view s) {
  std::array<std::uint8_t, 6> a{};
  unsigned v[6];
  char tail;
  const std::string text(s);
  if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
    return std::nullopt;
  for (int i = 0; i < 6; ++i) a[i] = static_cast<std::uint8_t>(v[i]);
  return a;
}

// A number of the state file within [lo, hi]; the fallback (and a warning)
// when it is present but out of range.
std::int64_t bounded(const platform::IniDocument& doc, std::string_view section, std::string_view key,
                     std::int64_t fallback, std::int64_t lo, std::int64_t hi, std::vector<std::string>* warnings) {
  const std::int64_t v = doc.getInt(section, key, fallback);
  if (v >= lo && v <= hi) return v;
  if (warnings) warnings->push_back("state value " + std::string(section) + "/" + std::string(key) + " out of range");
  return fallback;
}

// The source name and data kind of an LX3 file; nothing when it is too short.
std::optional<StoredFile> describeLx3(std::vector<std::uint8_t> bytes) {
  if (bytes.size() < kLx3HeaderSize) return std::nullopt;
  // The data kind is the 16-bit value at offset 6 and the source name the 16-byte text at offset
  // 32. Both lie inside the 128-byte minimum.
  ByteReader r(bytes);
  r.seek(6);
  StoredFile f;
  f.dataKind = r.u16();
  r.seek(32);
  f.sourceName = r.fixedText(16);
  f.bytes = std::move(bytes);
  return f;
}

}  // namespace

// A linear search for the entry with this user flag and id; the first match wins.
std::optional<std::size_t> settingIndex(bool user, std::uint8_t id) {
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (kSettings[i].user == user && kSettings[i].id == id) return i;
  return std::nullopt;
}

PrinterState::PrinterState() { resetSettings(); }

// The Bluetooth address survives a reset, while every other Bluetooth field returns to its
// default. The device name is copied from modelName, so modelName must be set first.
void PrinterState::resetSettings() {
  for (std::size_t i = 0; i < kSettings.size(); ++i) settings[i] = kSettings[i].factory;
  adjustWidth = 0;
  adjustLength = 0;
  tearOff = {};
  const auto address = bluetooth.address;
  bluetooth = Bluetooth{};
  bluetooth.deviceName = modelName;
  bluetooth.address = address;
}

std::uint16_t mediaPaperCode(const std::array<std::uint8_t, kMediaRecordSize>& record) {
  // A little-endian 16-bit value from bytes 21 and 22, so 0x34 followed by 0x12 gives 0x1234. load
  // keys the media map by this value.
  return static_cast<std::uint16_t>(record[21] | (record[22] << 8));
}

std::vector<std::uint8_t> encodeMediaFile(const PrinterState& state) {
  std::vector<std::uint8_t> out(kMediaCommand.begin(), kMediaCommand.end());
  // The count is capped at kMaxMediaRecords, as the records are below, so the count byte matches
  // the records written.
  out.push_back(static_cast<std::uint8_t>(std::min(state.media.size(), kMaxMediaRecords)));
  std::size_t n = 0;
  for (const auto& [code, record] : state.media) {
    if (n++ == kMaxMediaRecords) break;
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

std::optional<std::vector<std::array<std::uint8_t, kMediaRecordSize>>> decodeMediaFile(
    const std::vector<std::uint8_t>& bytes) {
  ByteReader r(bytes);
  auto tag = r.bytes(4);
  if (!r.ok()) return std::nullopt;
  const std::string_view t(reinterpret_cast<const char*>(tag.data()), tag.size());
  // An optional four-byte JJJJ or EEEE prefix before the command is skipped.
  if (t == "JJJJ" || t == "EEEE") tag = r.bytes(4);
  if (!r.ok() || !std::equal(tag.begin(), tag.end(), kMediaCommand.begin())) return std::nullopt;
  const std::size_t count = r.u8();
  std::vector<std::array<std::uint8_t, kMediaRecordSize>> records;
  // A truncated record rejects the whole file. Bytes after the last counted record are ignored.
  for (std::size_t i = 0; i < count; ++i) {
    auto rec = r.bytes(kMediaRecordSize);
    if (!r.ok()) return std::nullopt;
    std::array<std::uint8_t, kMediaRecordSize> a;
    std::copy(rec.begin(), rec.end(), a.begin());
    records.push_back(a);
  }
  return records;
}

std::string storedFileName(const StoredFile& file) {
  // An empty source name becomes "unnamed", so kind 0x2a gives unnamed.002a.lx3.
  const std::string name = file.sourceName.empty() ? std::string("unnamed") : platform::safeFolderName(file.sourceName);
  char kind[8];
  std::snprintf(kind, sizeof kind, "%04x", file.dataKind);
  return name + "." + kind + ".lx3";
}

PrinterState PrinterState::load(const fs::path& folder, std::vector<std::string>* warnings) {
  PrinterState s;
  const platform::IniDocument doc = platform::IniFile(folder / kStateFile).load();
  s.seriesCode = static_cast<std::uint8_t>(bounded(doc, "Printer", "SeriesCode", s.seriesCode, 0, 255, warnings));
  s.modelCode = static_cast<std::uint8_t>(bounded(doc, "Printer", "ModelCode", s.modelCode, 0, 255, warnings));
  s.modelName = doc.getString("Printer", "ModelName", s.modelName);
  // Runs after the model name is read, so the default Bluetooth name follows it. It runs before
  // the sections below, so every missing key falls back to a factory value.
  s.resetSettings();

  for (std::size_t i = 0; i < kSettings.size(); ++i)
    s.settings[i] = static_cast<std::uint8_t>(bounded(doc, "Settings", kSettings[i].key, s.settings[i], 0, 255, warnings));
  s.adjustWidth = static_cast<std::int16_t>(bounded(doc, "Adjustments", "AdjustWidth", 0, -832, 832, warnings));
  s.adjustLength = static_cast<std::int16_t>(bounded(doc, "Adjustments", "AdjustLength", 0, -128, 128, warnings));
  s.tearOff[0] = static_cast<std::int8_t>(bounded(doc, "Adjustments", "AdjustTear", 0, -128, 127, warnings));
  s.tearOff[1] = static_cast<std::int8_t>(bounded(doc, "Adjustments", "AdjustTear2", 0, -128, 127, warnings));

  Bluetooth& b = s.bluetooth;
  b.pinMode = static_cast<std::uint8_t>(bounded(doc, "Bluetooth", "PinMode", b.pinMode, 0, 2, warnings));
  b.pin = doc.getString("Bluetooth", "Pin", b.pin);
  b.deviceName = doc.getString("Bluetooth", "DeviceName", b.deviceName);
  // Any nonzero number counts as discoverable.
  b.discoverable = doc.getInt("Bluetooth", "Discoverable", b.discoverable ? 1 : 0) != 0;
  // A missing address keeps the default; one that does not parse is reported and ignored.
  if (auto text = doc.get("Bluetooth", "Address")) {
    if (auto a = parseAddress(*text))
      b.address = *a;
    else if (warnings)
      warnings->push_back("state value Bluetooth/Address is not an address: " + *text);
  }

  // The range matches uint32, so these casts never truncate.
  s.labelsPrinted = static_cast<std::uint32_t>(bounded(doc, "Counters", "Labels", 0, 0, 0xFFFFFFFF, warnings));
  s.jobsPrinted = static_cast<std::uint32_t>(bounded(doc, "Counters", "Jobs", 0, 0, 0xFFFFFFFF, warnings));
  s.resets = static_cast<std::uint32_t>(bounded(doc, "Counters", "Resets", 0, 0, 0xFFFFFFFF, warnings));
  s.maintenanceCommands =
      static_cast<std::uint32_t>(bounded(doc, "Counters", "MaintenanceCommands", 0, 0, 0xFFFFFFFF, warnings));

  if (platform::fileExists(folder / kMediaFile)) {
    auto bytes = platform::readFile(folder / kMediaFile);
    auto records = bytes ? decodeMediaFile(*bytes) : std::nullopt;
    if (!records) {
      if (warnings) warnings->push_back("media records " + (folder / kMediaFile).string() + " are damaged; ignored");
    } else {
      // Records are keyed by their paper code, so when two share a code the later one is kept.
      for (const auto& r : *records) s.media[mediaPaperCode(r)] = r;
    }
  }

  std::error_code ec;
  std::vector<fs::path> files;
  // A missing stored folder ends the loop through ec and leaves no stored files.
  for (fs::directory_iterator it(folder / kStoredFolder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".lx3") files.push_back(it->path());
  // Sorted so storedFiles come out in file-name order, whatever order the directory returns.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    auto bytes = platform::readFile(path);
    auto file = bytes ? describeLx3(std::move(*bytes)) : std::nullopt;
    if (file)
      s.storedFiles.push_back(std::move(*file));
    else if (warnings)
      warnings->push_back("stored file " + path.string() + " is damaged; ignored");
  }
  return s;
}

bool PrinterState::save(const fs::path& folder, std::string* error, bool settingsOnly) const {
  std::error_code ec;
  // Also creates the state folder itself, so both exist before any file is written.
  fs::create_directories(folder / kStoredFolder, ec);
  if (ec) {
    if (error) *error = "cannot create " + (folder / kStoredFolder).string() + ": " + ec.message();
    return false;
  }
  platform::IniFile file(folder / kStateFile);
  // Starts from the existing file, so keys that are not set below are written back as they were
  // loaded.
  platform::IniDocument doc = file.load();
  doc.set("Printer", "SeriesCode", hex(seriesCode));
  doc.set("Printer", "ModelCode", hex(modelCode));
  doc.set("Printer", "ModelName", quoteValue(modelName));
  for (std::size_t i = 0; i < kSettings.size(); ++i) doc.set("Settings", kSettings[i].key, std::to_string(settings[i]));
  doc.set("Adjustments", "AdjustWidth", std::to_string(adjustWidth));
  doc.set("Adjustments", "AdjustLength", std::to_string(adjustLength));
  doc.set("Adjustments", "AdjustTear", std::to_string(tearOff[0]));
  doc.set("Adjustments", "AdjustTear2", std::to_string(tearOff[1]));
  doc.set("Bluetooth", "PinMode", std::to_string(bluetooth.pinMode));
  doc.set("Bluetooth", "Pin", quoteValue(bluetooth.pin));
  doc.set("Bluetooth", "DeviceName", quoteValue(bluetooth.deviceName));
  doc.set("Bluetooth", "Discoverable", bluetooth.discoverable ? "1" : "0");
  doc.set("Bluetooth", "Address", formatAddress(bluetooth.address));
  doc.set("Counters", "Labels", std::to_string(labelsPrinted));
  doc.set("Counters", "Jobs", std::to_string(jobsPrinted));
  doc.set("Counters", "Resets", std::to_string(resets));
  doc.set("Counters", "MaintenanceCommands", std::to_string(maintenanceCommands));
  if (!file.save(doc, error)) return false;
  // A settings-only save leaves media.bin and the stored folder untouched.
  if (settingsOnly) return true;

  if (!platform::writeFileAtomic(folder / kMediaFile, encodeMediaFile(*this), error)) return false;

  // The stored folder holds exactly the stored files.
  std::vector<std::string> keep;
  for (const auto& f : storedFiles) {
    keep.push_back(storedFileName(f));
    // The first write that fails stops the save; files already written stay.
    if (!platform::writeFileAtomic(folder / kStoredFolder / keep.back(), f.bytes, error)) return false;
  }
  // Afterwards, .lx3 files not written above are deleted, while other files in the folder are left
  // alone. A failed delete is not reported.
  for (fs::directory_iterator it(folder / kStoredFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (it->path().extension() == ".lx3" && std::find(keep.begin(), keep.end(), name) == keep.end())
      platform::deleteFile(it->path());
  }
  return true;
}

}  // namespace tessel::emulator
