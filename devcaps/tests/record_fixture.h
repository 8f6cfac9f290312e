// Kind-1 paper records and table headers built field by field for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_writer.h"
#include "contracts/qld_table.h"

namespace tessel::devcaps::testing {

// Field values for one record. The defaults make a kind-11 label with code 366, 1040 by 1524
// tenths of a millimetre, one label per page, no clip and no flags.
struct RecordFields {
  std::uint16_t kind = 11;
  std::int16_t code = 366;
  std::array<std::int16_t, 4> width{1040, 1000, 832, 800};    // tenths, printable tenths, dots, printable dots
  std::array<std::int16_t, 4> length{1524, 1486, 1218, 1188};
  std::int16_t widthMargin = 16, lengthMargin = 15;
  std::uint16_t leftOffset = 16;
  // Stored as the count of labels per page minus one.
  std::uint8_t labelsMinusOne = 0;
  std::array<std::int16_t, 4> clip{};
  std::int16_t singleLabelCode = 0;
  std::uint8_t flags = 0;
  std::u16string name1 = u"102mm x 152mm", name2 = u"4\" x 6\"";
};

// Lays the fields into a zeroed 252-byte record: the two names through fixedText16 with length 32
// from byte 0, 16-bit numbers from byte 192 on, and single bytes at 226 and 244. Bytes that no
// field covers stay zero.
inline std::vector<std::uint8_t> record(const RecordFields& s) {
  std::vector<std::uint8_t> b(252, 0);
  ByteWriter names;
  names.fixedText16(s.name1, 32);
  names.fixedText16(s.name2, 32);
  std::copy(names.data().begin(), names.data().end(), b.begin());
  storeU16(b, 192, s.kind);
  // Signed values are stored as their 16-bit two's-complement pattern, so -3 becomes 0xFFFD.
  storeU16(b, 194, static_cast<std::uint16_t>(s.code));
  for (int i = 0; i < 4; ++i) {
    storeU16(b, 196 + 2 * i, static_cast<std::uint16_t>(s.width[i]));
    storeU16(b, 204 + 2 * i, static_cast<std::uint16_t>(s.length[i]));
    storeU16(b, 228 + 2 * i, static_cast<std::uint16_t>(s.clip[i]));
  }
  storeU16(b, 212, static_cast<std::uint16_t>(s.widthMargin));
  storeU16(b, 214, static_cast<std::uint16_t>(s.lengthMargin));
  storeU16(b, 218, s.leftOffset);
  b[226] = s.labelsMinusOne;
  storeU16(b, 236, static_cast<std::uint16_t>(s.singleLabelCode));
  b[244] = s.flags;
  return b;
}

// Records are laid back to back in the order given, 252 bytes each, with nothing between them.
inline std::vector<std::uint8_t> records(const std::vector<RecordFields>& fieldSets) {
  std::vector<std::uint8_t> all;
  for (const auto& s : fieldSets) {
    const auto r = record(s);
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

// Builds a header of qld::kHeaderSize zero bytes with the two kind characters in bytes 0 and 1 and
// four 16-bit fields at the offsets the qld contract names.
inline std::vector<std::uint8_t> header(std::uint8_t kind1 = '1', std::uint8_t kind2 = '3', int lengthDots = 1000,
                                        int lengthTenths = 1250, int xRes = 203, int yRes = 203) {
  std::vector<std::uint8_t> h(qld::kHeaderSize, 0);
  h[0] = kind1;
  h[1] = kind2;
  storeU16(h, qld::kHeaderDefaultLengthTenths, static_cast<std::uint16_t>(lengthTenths));
  storeU16(h, qld::kHeaderDefaultLengthDots, static_cast<std::uint16_t>(lengthDots));
  storeU16(h, qld::kHeaderXResolution, static_cast<std::uint16_t>(xRes));
  storeU16(h, qld::kHeaderYResolution, static_cast<std::uint16_t>(yRes));
  return h;
}

}  // namespace tessel::devcaps::testing
