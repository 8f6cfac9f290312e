/*
 * Checks that the QLD codec reproduces a shipped table byte for byte and refuses each kind of
 * damage with an error text. Also checks that the paper data reader accepts an optional four-byte
 * region tag but refuses short or foreign files.
 */
#include <gtest/gtest.h>

#include "common/byte_writer.h"
#include "papertable/paper_data_file.h"
#include "papertable/qld_file.h"
#include "test_support.h"

namespace tessel::papertable {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

// Recomputes the checksum so that only the fault under test is left.
Bytes resealed(Bytes b) {
  // The checksum at offset 12 covers every byte from 16 on. Rewriting it after a header change
  // leaves only that change to be caught.
  storeU32(b, 12, crc32(std::span(b).subspan(16)));
  return b;
}

TEST(QldFile, EncodesAndDecodesAndRefusesEveryDamage) {
  const Bytes good = readBytes(tableDir() / "QMV73ad.qld");
  auto table = decodeQld(good);
  ASSERT_TRUE(table);
  EXPECT_EQ(encodeQld(*table), good);
  // 0xCBF43926 is the standard CRC-32 check value for "123456789", which pins down the checksum
  // variant.
  EXPECT_EQ(crc32(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("123456789"), 9)), 0xCBF43926u);

  auto mutate = [&](auto f) {
    Bytes b = good;
    f(b);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  };
  // The first cases are caught by length, magic or checksum. The resealed ones must be caught by
  // the header checks themselves, for example a count of 18 records in a file that holds 17.
  const Case cases[] = {
      {"empty", {}},
      {"text", Bytes{'[', 'V', 'e', 'r', 's', 'i', 'o', 'n', ']'}},
      {"truncated", Bytes(good.begin(), good.end() - 1)},
      {"padded", mutate([](Bytes& b) { b.push_back(0); })},
      {"flipped record byte", mutate([](Bytes& b) { b[400] ^= 1; })},
      {"wrong magic", mutate([](Bytes& b) { b[0] = 'X'; })},
      {"version 2", resealed(mutate([](Bytes& b) { b[4] = 2; }))},
      {"flags", resealed(mutate([](Bytes& b) { b[6] = 1; }))},
      {"record size", resealed(mutate([](Bytes& b) { storeU16(b, 22, 250); }))},
      {"count beyond the file", resealed(mutate([](Bytes& b) { storeU32(b, 16, 18); }))},
      {"huge count", resealed(mutate([](Bytes& b) { storeU32(b, 16, 0xFFFFFFF0u); }))},
      {"header count disagrees", resealed(mutate([](Bytes& b) { storeU16(b, 32 + header::kPaperCount, 3); }))},
      {"size field", resealed(mutate([](Bytes& b) { storeU32(b, 8, 10); }))},
  };
  for (const auto& c : cases) {
    std::string error;
    // Every refusal must also fill the error text.
    EXPECT_FALSE(decodeQld(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(PaperDataFile, ReadsWithOrWithoutRegionTagAndRefusesShortFiles) {
  const Bytes file = readBytes(tableDir() / "lxt9265a.bin");
  auto data = decodePaperData(file);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->records.size(), 17u);
  EXPECT_TRUE(data->regionTag.empty());

  // With four tag bytes in front, the same records must still be read.
  Bytes tagged = {'J', 'J', 'J', 'J'};
  tagged.insert(tagged.end(), file.begin(), file.end());
  auto withTag = decodePaperData(tagged);
  ASSERT_TRUE(withTag);
  EXPECT_EQ(withTag->regionTag, "JJJJ");
  EXPECT_EQ(withTag->records, data->records);

  // The cases are one byte short, the first four bytes only, and two five-byte files.
  for (const Bytes& bad : {Bytes(file.begin(), file.end() - 1), Bytes(file.begin(), file.begin() + 4),
                           Bytes{'E', 'E', 'E', 'E', 0x1B}, Bytes{0x1B, 0x69, 0x55, 0x78, 0}})
    EXPECT_FALSE(decodePaperData(bad));
  // 256 records are too many to encode.
  EXPECT_FALSE(encodePaperData(std::vector<MediaBlob>(256)));
}

}  // namespace
}  // namespace tessel::papertable
