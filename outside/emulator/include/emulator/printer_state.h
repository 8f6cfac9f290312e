// What the emulated printer keeps in its own memory: its identity, the ten
// general settings, the three print position adjustments, the Bluetooth
// settings, the registered media records and the stored files. It lives in a
// folder (state.ini, media.bin, stored/) so that it survives a restart.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::emulator {

inline constexpr std::size_t kMediaRecordSize = 127;  // lead byte + 126-byte paper record
inline constexpr std::size_t kMaxMediaRecords = 255;  // the count byte of a media definition

// One of the ten general settings: its configuration key, the command family
// (ESC i U or ESC i X), its command letter and its factory value.
struct SettingInfo {
  std::string_view key;
  bool user;         // ESC i U id (32-byte reply) rather than ESC i X id (3-byte reply)
  std::uint8_t id;
  std::uint8_t factory;
};
inline constexpr std::array<SettingInfo, 10> kSettings = {{
    {"Command", true, 0x61, 1},
    {"Density", false, 0x65, 0x80},
    {"Quality", false, 0x71, 1},
    {"Jpeg", false, 0x4A, 0},
    {"Clear", false, 0x73, 0},
    {"TestPrint", false, 0x6F, 0},
    {"Cover", false, 0x74, 1},
    {"AutoOn", true, 0x70, 0},
    {"AutoOff", true, 0x41, 0},
    {"Wireless", false, 0x4B, 0},
}};
// The index of a setting in kSettings, by family and id.
std::optional<std::size_t> settingIndex(bool user, std::uint8_t id);

struct Bluetooth {
  std::uint8_t pinMode = 0;  // 0 no PIN, 1 PIN, 2 PIN with encryption
  std::string pin;           // 1 to 16 digits or ASCII letters
  std::string deviceName = "Tessel-730";
  bool discoverable = true;
  std::array<std::uint8_t, 6> address = {0x02, 0x54, 0x73, 0x73, 0x07, 0x30};
};

// A file kept from a transfer package: the whole LX3 file (header and data).
struct StoredFile {
  std::string sourceName;  // from the LX3 header
  std::uint16_t dataKind = 0;
  std::vector<std::uint8_t> bytes;
};

struct PrinterState {
  std::uint8_t seriesCode = 0x65;
  std::uint8_t modelCode = 0x92;
  std::string modelName = "Tessel-730";

  std::array<std::uint8_t, 10> settings{};  // value bytes in row order
  std::int16_t adjustWidth = 0;             // dots
  std::int16_t adjustLength = 0;            // dots
  std::array<std::int8_t, 2> tearOff{};     // 0.1 mm, two slots
  Bluetooth bluetooth;

  // Registered media records by paper code (the 16-bit value at offset 21).
  std::map<std::uint16_t, std::array<std::uint8_t, kMediaRecordSize>> media;
  std::vector<StoredFile> storedFiles;

  std::uint32_t labelsPrinted = 0;
  std::uint32_t jobsPrinted = 0;
  std::uint32_t resets = 0;
  std::uint32_t maintenanceCommands = 0;

  PrinterState();
  // Back to the factory settings; identity, media, stored files and counters stay.
  void resetSettings();

  // Loads the state of a folder; a missing folder or file gives the factory
  // state (identity and counters from what exists). Damaged parts are reported
  // in `warnings` and replaced by factory values.
  static PrinterState load(const std::filesystem::path& folder, std::vector<std::string>* warnings = nullptr);
  // Writes the state file; the media records and stored files too unless
  // `settingsOnly` (they change seldom and can be large).
  bool save(const std::filesystem::path& folder, std::string* error = nullptr, bool settingsOnly = false) const;
};

// The file name under which a stored file is kept: its source name made safe
// for one file name, and its data kind.
std::string storedFileName(const StoredFile& file);

// The media records in the layout of a printer paper data file:
// ESC i U w, a count byte, the 127-byte records.
std::vector<std::uint8_t> encodeMediaFile(const PrinterState& state);
// Records of such a file (an optional "JJJJ"/"EEEE" region tag first);
// nothing when it is malformed.
std::optional<std::vector<std::array<std::uint8_t, kMediaRecordSize>>> decodeMediaFile(
    const std::vector<std::uint8_t>& bytes);
std::uint16_t mediaPaperCode(const std::array<std::uint8_t, kMediaRecordSize>& record);

}  // namespace tessel::emulator
