/*
 * Writes a mix of fields, checks their exact bytes, and reads them back with ByteReader. It also
 * shows that a short read fails without reading past the data and that the failure sticks, and
 * that patches are bounds-checked.
 */
#include <gtest/gtest.h>

#include "common/byte_reader.h"
#include "common/byte_writer.h"

namespace tessel {
namespace {

TEST(ByteIo, WritesLittleEndianAndReadsItBack) {
  ByteWriter w;
  w.u8(0xAB);
  w.u16(0x1234);
  w.u32(0xDEADBEEF);
  w.i16(-2);
  w.fixedText("abcdef", 4);
  w.fixedText16(u"QMV73r.dll", 16);
  // -2 as i16 is FE FF, and "abcdef" in a 4-byte field is "abc" plus one zero; the UTF-16 field
  // adds 16 units, or 32 bytes.
  const std::vector<std::uint8_t> head = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 'a', 'b', 'c', 0};
  ASSERT_EQ(w.size(), head.size() + 32);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), w.data().begin()));

  ByteReader r(w.data());
  EXPECT_EQ(r.u8(), 0xAB);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0xDEADBEEFu);
  EXPECT_EQ(r.i16(), -2);
  EXPECT_EQ(r.fixedText(4), "abc");
  EXPECT_EQ(r.fixedText16(16), u"QMV73r.dll");
  EXPECT_TRUE(r.ok());
  EXPECT_TRUE(r.atEnd());
}

TEST(ByteIo, ReadPastTheEndFailsWithoutTouchingMemory) {
  const std::vector<std::uint8_t> three = {1, 2, 3};
  ByteReader r(three);
  EXPECT_EQ(r.u16(), 0x0201);
  // Only one byte is left after the u16, so the u32 fails and returns 0.
  EXPECT_EQ(r.u32(), 0u);  // only one byte left
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.u8(), 0);  // a failed reader stays failed
  EXPECT_TRUE(r.bytes(1).empty());
  // Seeking past the three bytes fails; seek(3), the end, would succeed.
  EXPECT_FALSE(ByteReader(three).seek(4));
}

TEST(ByteIo, PatchRewritesInPlaceAndRefusesPastTheEnd) {
  ByteWriter w;
  w.u32(0);
  w.patchU16(1, 0xBBAA);
  EXPECT_EQ(w.data(), (std::vector<std::uint8_t>{0, 0xAA, 0xBB, 0}));
  // Writing four bytes at offset 1 would need five bytes in a four-byte buffer.
  EXPECT_THROW(w.patchU32(1, 1), std::out_of_range);
}

}  // namespace
}  // namespace tessel
