/*
 * Checks the exact bytes of a header followed by a payload, that parse reads the codes and length
 * back, and that parse refuses input that is too short or has the wrong magic.
 */
#include <gtest/gtest.h>

#include "common/command_file_header.h"

namespace tessel {
namespace {

TEST(CommandFileHeader, HasTheFixedLayout) {
  const std::vector<std::uint8_t> payload = {0x1B, 0x69, 0x61, 0x01};
  const auto file = makeCommandFile(0x65, 0x92, payload);
  // The expected bytes are the magic, the marker 0x10, the series and model codes, one zero byte,
  // the length 4 in little-endian, four zeros, and then the payload.
  const std::vector<std::uint8_t> expected = {0x1B, 0x69, 0x55, 0x4F, 0x10, 0x65, 0x92, 0x00,
                                              0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                              0x1B, 0x69, 0x61, 0x01};
  EXPECT_EQ(file, expected);
  auto parsed = CommandFileHeader::parse(file);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->seriesCode, 0x65);
  EXPECT_EQ(parsed->modelCode, 0x92);
  EXPECT_EQ(parsed->payloadLength, 4u);
}

TEST(CommandFileHeader, RefusesShortOrForeignBytes) {
  auto file = makeCommandFile(1, 2, {});
  // A header with an empty payload is exactly 16 bytes, so 15 are one too few.
  EXPECT_FALSE(CommandFileHeader::parse(std::span(file).first(15)));
  // Changing the last magic byte is enough to make parse refuse the file.
  file[3] = 'X';
  EXPECT_FALSE(CommandFileHeader::parse(file));
}

}  // namespace
}  // namespace tessel
