// Byte streams a host sends, built for the emulator's tests.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

namespace tessel::emulator::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline const Bytes kStatusRequest = {0x1B, 0x40, 0x1B, 0x69, 0x53};
inline const Bytes kRasterMode = {0x1B, 0x69, 0x61, 0x01};
inline const Bytes kCommandMode = {0x1B, 0x69, 0x61, 0xFF};

// A 127-byte media record for a paper code (offset 21), other bytes patterned.
inline Bytes mediaRecord(std::uint16_t paperCode) {
  Bytes r(127);
  std::iota(r.begin(), r.end(), static_cast<std::uint8_t>(paperCode));
  r[0] = 1;
  r[21] = static_cast<std::uint8_t>(paperCode);
  r[22] = static_cast<std::uint8_t>(paperCode >> 8);
  return r;
}

inline Bytes mediaDefinition(std::initializer_list<std::uint16_t> codes) {
  Bytes out = {0x1B, 0x69, 0x55, 0x77, static_cast<std::uint8_t>(codes.size())};
  for (auto c : codes) {
    const Bytes r = mediaRecord(c);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// A page header for a die-cut label of `lines` raster lines.
inline Bytes pageHeader(std::uint32_t lines, std::uint8_t p9, const Bytes& media = {}) {
  Bytes h = kRasterMode;
  h.insert(h.end(), media.begin(), media.end());
  const Bytes info = {0x1B, 0x69, 0x7A, 0x8E, 0x0B, 102, 152, static_cast<std::uint8_t>(lines),
                      static_cast<std::uint8_t>(lines >> 8), 0, 0, p9, 0};
  h.insert(h.end(), info.begin(), info.end());
  const Bytes rest = {0x1B, 0x69, 0x4D, 0x00, 0x1B, 0x69, 0x64, 0x00, 0x00};
  h.insert(h.end(), rest.begin(), rest.end());
  return h;
}

// One raster line with dots [from, to) set, uncompressed.
inline Bytes plainLine(int from, int to) {
  Bytes l = {0x67, 0x00, 104};
  Bytes bits(104, 0);
  for (int x = from; x < to; ++x) bits[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  l.insert(l.end(), bits.begin(), bits.end());
  return l;
}

// A PackBits line of 104 bytes all `value`: one run.
inline Bytes packedRunLine(std::uint8_t value) { return {0x67, 0x00, 2, static_cast<std::uint8_t>(1 - 104), value}; }

// An LX3 file of `dataLength` data bytes with a valid checksum.
inline Bytes lx3File(const std::string& sourceName, std::size_t dataLength, std::uint16_t kind = 0x0100) {
  Bytes f(128 + dataLength, 0);
  f[0] = 0x90;
  f[1] = 0x80;
  f[2] = '7';
  f[3] = '1';
  f[4] = '0';
  f[6] = static_cast<std::uint8_t>(kind);
  f[7] = static_cast<std::uint8_t>(kind >> 8);
  unsigned sum = 0;
  for (std::size_t i = 0; i < dataLength; ++i) {
    f[128 + i] = static_cast<std::uint8_t>(i * 7 + 3);
    sum += f[128 + i];
  }
  f[14] = static_cast<std::uint8_t>(sum);
  f[15] = static_cast<std::uint8_t>(sum >> 8);
  for (int i = 0; i < 4; ++i) f[16 + i] = static_cast<std::uint8_t>(dataLength >> (8 * i));
  for (std::size_t i = 0; i < sourceName.size() && i < 14; ++i) f[32 + i] = static_cast<std::uint8_t>(sourceName[i]);
  return f;
}

// A transfer package around an LX3 file, laid out as the packager writes it.
inline Bytes transferPackage(const Bytes& lx3, const std::string& model = "Tessel-730") {
  Bytes p = {0x1B};
  const Bytes a = text("%-12345X@PJL ENTER LANGUAGE=PCL");
  p.insert(p.end(), a.begin(), a.end());
  p.push_back(0x0A);
  p.push_back(0x1B);
  p.push_back(0x0D);
  const Bytes b = text("!12355F");
  p.insert(p.end(), b.begin(), b.end());
  p.insert(p.end(), model.begin(), model.end());
  p.push_back(0);
  if (p.size() % 2) p.push_back(0);
  const Bytes store = {0x1B, 0x69, 0x46, 0x49, 0x1B, 0x69, 0x46, 0x44};
  p.insert(p.end(), store.begin(), store.end());
  p.insert(p.end(), lx3.begin(), lx3.begin() + 128);
  p.insert(p.end(), lx3.begin() + 16, lx3.begin() + 20);
  p.insert(p.end(), lx3.begin() + 128, lx3.end());
  if (lx3.size() % 2) p.push_back(0);
  return p;
}

}  // namespace tessel::emulator::testing
