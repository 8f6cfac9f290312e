// Small fixtures for the library's tests: a temporary folder, paper data
// files, bitmap files and reading back 16-bit units.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/byte_writer.h"
#include "paper_table.h"
#include "testsupport/temp_dir.h"

namespace tessel::tmplconv::testing {

using tessel::testing::TempDir;

inline void writeBytes(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<std::streamsize>(bytes.size()));
}
inline void writeText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}
inline std::vector<std::uint8_t> readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A paper record with the fields the library reads; `tag` marks it.
inline PaperRecord paperRecord(std::uint16_t id, std::uint16_t mediaWidth, std::uint16_t band, std::uint16_t printable,
                               std::uint8_t tag = 0) {
  PaperRecord r;
  storeU16(r.bytes, 2, mediaWidth);
  storeU16(r.bytes, 7, band);
  storeU16(r.bytes, 9, printable);
  storeU16(r.bytes, 20, id);
  r.bytes[125] = tag;
  return r;
}

// A printer paper data file: optional region tag, ESC i U w, count, records.
inline std::vector<std::uint8_t> paperDataFile(const std::vector<PaperRecord>& records, const char* region = "JJJJ") {
  ByteWriter w;
  if (region) w.text(region);
  for (std::uint8_t b : {0x1B, 0x69, 0x55, 0x77}) w.u8(b);
  w.u8(static_cast<std::uint8_t>(records.size()));
  for (const auto& r : records) {
    w.u8(0xAA);  // lead byte
    w.bytes(r.bytes);
  }
  return w.take();
}

// A bitmap file; rows are given bottom-up, each already padded to 4 bytes.
inline std::vector<std::uint8_t> bitmapFile(std::int32_t width, std::int32_t height, std::uint16_t bpp,
                                            const std::vector<std::uint32_t>& paletteBgr,
                                            const std::vector<std::uint8_t>& rows) {
  ByteWriter w;
  const auto offset = static_cast<std::uint32_t>(14 + 40 + paletteBgr.size() * 4);
  w.u8('B');
  w.u8('M');
  w.u32(offset + static_cast<std::uint32_t>(rows.size()));
  w.u32(0);
  w.u32(offset);
  w.u32(40);
  w.i32(width);
  w.i32(height);
  w.u16(1);
  w.u16(bpp);
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(rows.size()));
  w.u32(0);
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(paletteBgr.size()));
  w.u32(0);
  for (auto c : paletteBgr) w.u32(c);
  w.bytes(rows);
  return w.take();
}

inline std::vector<std::uint16_t> units(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  std::vector<std::uint16_t> u;
  for (std::size_t i = from; i + 1 < to; i += 2) u.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  return u;
}

}  // namespace tessel::tmplconv::testing
