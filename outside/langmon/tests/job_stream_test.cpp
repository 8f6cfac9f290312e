/*
 * Tests JobStream and LabelCounter against output built by hand. The helpers build a header, a
 * one-label page whose data byte is chosen per test, the expected printer stream for a list of
 * instances, and a job of header-page pairs; run feeds a job in pieces of a given size without a
 * limit. Each test compares this output with the expected stream, with the data split at several
 * piece sizes, and the limit test checks that limited pumping gives the same bytes as an unlimited
 * run.
 */
#include "job_stream.h"

#include <gtest/gtest.h>

#include "common/byte_writer.h"

namespace tessel::langmon {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fields must sit where JobStream::beginPage reads them: the size word, a zero word, then
// copies at offset 12 and the collation and reverse bytes at offsets 14 and 15. Zeros fill the
// rest up to 58 bytes.
Bytes header(std::uint16_t copies, bool collate, bool reverse) {
  ByteWriter w;
  w.u32(58);
  w.u32(0);
  w.u16(366);
  w.u8(0);
  w.u8(1);
  w.u16(copies);
  w.u8(collate);
  w.u8(reverse);
  w.fixedText16(u"QMV73r.dll", 16);
  w.zeros(58 - w.size());
  return w.take();
}

// One label: page header with print information, one raster line marked by
// `mark`, and the print byte.
Bytes page(std::uint8_t mark) {
  Bytes b = {0x1B, 0x69, 0x61, 0x01, 0x1B, 0x69, 0x7A, 0x86, 0x0A, 102, 0, 1, 0, 0, 0, 0, 0,
             0x1B, 0x69, 0x4D, 0x00, 0x1B, 0x69, 0x64, 24, 0, 0x4D, 0x00, 0x67, 0x00, 104};
  // The mark fills the raster data, so instances of different pages can be told apart in a failing
  // comparison.
  for (int i = 0; i < 104; ++i) b.push_back(mark);
  b.push_back(0x0C);
  return b;
}

// Builds what a repeated instance looks like after JobStream sets P9 in its first print
// information.
Bytes repeatOf(Bytes p) {
  p[15] = 1;  // P9 of the print information
  return p;
}

// Each instance loses its last byte, and the separator goes in its place: the print byte between
// instances and the print-and-feed byte after the last, following the initialise command.
Bytes expected(const std::vector<Bytes>& instances) {
  Bytes out = {0x1B, 0x40};
  for (std::size_t i = 0; i < instances.size(); ++i) {
    out.insert(out.end(), instances[i].begin(), instances[i].end() - 1);
    out.push_back(i + 1 < instances.size() ? 0x0C : 0x1A);
  }
  return out;
}

Bytes job(const std::vector<std::pair<Bytes, Bytes>>& pages) {
  Bytes b;
  for (const auto& [h, p] : pages) {
    b.insert(b.end(), h.begin(), h.end());
    b.insert(b.end(), p.begin(), p.end());
  }
  return b;
}

// The final stream must not depend on the piece size; the tests call this with several sizes and
// expect the same result.
Bytes run(const Bytes& in, std::size_t piece) {
  JobStream s;
  Bytes out;
  for (std::size_t at = 0; at < in.size(); at += piece)
    s.feed({in.data() + at, std::min(piece, in.size() - at)}, out);
  s.finish(out);
  return out;
}

TEST(JobStream, CopiesCollationAndOrderAsTheHeaderAsks) {
  const Bytes a = page(0x11), b = page(0x22);
  struct Case {
    const char* name;
    std::uint16_t copies;
    bool collate, reverse;
    std::vector<Bytes> instances;
  } cases[] = {
      {"one copy", 1, false, false, {a, repeatOf(b)}},
      {"uncollated", 2, false, false, {a, repeatOf(a), repeatOf(b), repeatOf(b)}},
      {"collated", 2, true, false, {a, repeatOf(b), repeatOf(a), repeatOf(b)}},
      {"reverse", 1, false, true, {b, repeatOf(a)}},
      {"reverse collated", 2, true, true, {b, repeatOf(a), repeatOf(b), repeatOf(a)}},
  };
  for (const auto& c : cases) {
    const Bytes in = job({{header(c.copies, c.collate, c.reverse), a},
                          {header(c.copies, c.collate, c.reverse), b}});
    // However the bytes arrive, the printer gets the same stream.
    for (std::size_t piece : {in.size(), std::size_t{1}, std::size_t{7}, std::size_t{100}})
      EXPECT_EQ(run(in, piece), expected(c.instances)) << c.name << " in pieces of " << piece;
  }
}

TEST(JobStream, DataWithoutHeaderPassesUnchanged) {
  Bytes raw = {0x1B, 0x40};
  const Bytes p = page(0x33);
  raw.insert(raw.end(), p.begin(), p.end());
  // A job that starts with ESC @ rather than a header is longer than eight bytes, so the mode
  // becomes raw and the bytes pass unchanged.
  EXPECT_EQ(run(raw, 5), raw);
  const Bytes tiny = {0x1B, 0x40, 0x1A};
  // Three bytes never reach the eight needed to decide, so finish sends them as they are.
  EXPECT_EQ(run(tiny, 1), tiny);
}

TEST(JobStream, UnknownBytesEndTheParsingWithoutLosingData) {
  Bytes in = job({{header(1, false, false), page(0x44)}});
  // 0x99 is not a command, so the page before it is emitted and these bytes follow unchanged.
  in.insert(in.end(), {0x99, 0x01, 0x02});
  const Bytes out = run(in, 3);
  const Bytes p = page(0x44);
  Bytes want = {0x1B, 0x40};
  want.insert(want.end(), p.begin(), p.end());
  want.insert(want.end(), {0x99, 0x01, 0x02});
  EXPECT_EQ(out, want);
}

// Many copies of a page go out as the printer takes them: the stream never
// holds more than the limit and one instance, and the printer gets exactly
// what an unlimited stream gives.
TEST(JobStream, CopiesAreMadeAsThePrinterTakesThem) {
  constexpr std::size_t kLimit = 4096;
  const Bytes a = page(0x11), b = page(0x22);
  struct Case {
    const char* name;
    Bytes in;
  } cases[] = {
      {"9999 copies of one page", job({{header(9999, false, false), a}})},
      {"collated in reverse", job({{header(300, true, true), a}, {header(300, true, true), b}})},
      {"uncollated, then bytes that are no command",
       [&] {
         Bytes in = job({{header(40, false, false), a}, {header(40, false, false), b}});
         in.insert(in.end(), {0x99, 0x01});
         return in;
       }()},
  };
  for (const auto& c : cases) {
    JobStream s;
    Bytes out, sent;
    for (std::size_t at = 0; at < c.in.size(); at += 50) {
      s.feed({c.in.data() + at, std::min<std::size_t>(50, c.in.size() - at)}, out, kLimit);
      while (s.owing()) {
        // While copies are still owed, the output may exceed the limit by at most one instance and
        // one separator byte, as emitOwed checks the limit before each copy.
        ASSERT_LE(out.size(), kLimit + a.size() + 1) << c.name;
        sent.insert(sent.end(), out.begin(), out.end());
        out.clear();
        s.pump(out, kLimit);
      }
    }
    // finish is also given the limit, so the stored plan of the collated case goes out in chunks
    // until done.
    s.finish(out, kLimit);
    while (!s.done()) {
      ASSERT_LE(out.size(), kLimit + a.size() + 1) << c.name;
      sent.insert(sent.end(), out.begin(), out.end());
      out.clear();
      s.pump(out, kLimit);
    }
    sent.insert(sent.end(), out.begin(), out.end());
    // The reference is a single unlimited run, so limits and pump calls must not change a single
    // byte.
    EXPECT_EQ(sent, run(c.in, c.in.size())) << c.name;
  }
}

TEST(LabelCounter, CountsThePrintCommandsHoweverTheBytesArrive) {
  // Three copies of two pages give six instances. The marks 0x0C and 0x1A put the print bytes' own
  // values inside raster data, so a counter that scanned bytes instead of commands would count too
  // many.
  const Bytes stream = run(job({{header(3, false, false), page(0x0C)}, {header(3, false, false), page(0x1A)}}), 1000);
  for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{7}}) {
    LabelCounter counter;
    for (std::size_t at = 0; at < stream.size(); at += piece)
      counter.take({stream.data() + at, std::min(piece, stream.size() - at)});
    EXPECT_EQ(counter.labels(), 6u) << "in pieces of " << piece;
  }
  LabelCounter cut;
  // Without the final byte, the last instance's print-and-feed never arrives, so only the five
  // separators are counted.
  cut.take({stream.data(), stream.size() - 1});
  EXPECT_EQ(cut.labels(), 5u) << "the last label's print command never went out";
}

}  // namespace
}  // namespace tessel::langmon
