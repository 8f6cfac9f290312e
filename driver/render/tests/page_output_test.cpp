/*
 * Tests for sending rendered pages to a ByteSink with sendPageStart, sendPage and sendDocumentEnd,
 * whose bool argument picks the monitor path (true) or the spooler path (false). On the spooler
 * path each page's or copy's last print command is held back; it is written alone before the next
 * page, and at document end 0x1A takes its place. Copies are cut from the renderer's bytes after
 * the monitor header. On the monitor path the whole buffer, header included, goes out in one
 * write. The printer-side decoder reads the recorded stream back to check labels, print commands
 * and dots.
 */
#include "driver/render/page_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/render/monitor_job_header.h"
#include "printer_decoder/command_stream_decoder.h"
#include "render_fixture.h"

namespace tessel::render {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::continuousPaper;
using testing::OwnedPage;
using testing::setupFor;

// Keeps each call as its own entry, so tests can count writes and check where one ends; it always
// returns true, so sending never stops early.
struct Sink {
  std::vector<Bytes> writes;
  ByteSink fn() {
    return [this](std::span<const std::uint8_t> b) {
      writes.emplace_back(b.begin(), b.end());
      return true;
    };
  }
  // Joins the writes in order, giving the byte stream the printer would receive, for the decoder.
  Bytes all() const {
    Bytes out;
    for (const auto& w : writes) out.insert(out.end(), w.begin(), w.end());
    return out;
  }
};

// A small document: each page of 8 lines with one dot in line 0.
struct Document {
  PageSetup setup = setupFor(continuousPaper());
  PageRenderer renderer;
  // Halftone 1 is the fixed threshold, which needs no diffusion state and so lets render take
  // nullptr; a pixel of 0 becomes exactly one dot.
  Document() { setup.job.halftone = 1; }
  void render(int dotAt) {
    // The page starts all 255 (white); only pixel (dotAt, 0) is made black.
    OwnedPage page(832, 8);
    page.at(dotAt, 0) = 0;
    ASSERT_EQ(renderer.render(setup, page.view(), nullptr), RenderStatus::Ok) << renderer.error();
  }
};

TEST(PageOutput, TwoPagesOnTheSpoolerPath) {
  Document doc;
  Sink sink;
  const auto write = sink.fn();
  for (int pageNo = 1; pageNo <= 2; ++pageNo) {
    ASSERT_TRUE(sendPageStart(pageNo, false, write));
    doc.render(pageNo);
    // One copy per page; the renderer is reused, so each page must be sent before the next render
    // overwrites its bytes.
    ASSERT_TRUE(sendPage(doc.renderer, pageNo, 1, false, write));
  }
  ASSERT_TRUE(sendDocumentEnd(false, write));

  // 1B 40; page 1 (P9 = 0) without its 0C; 0C; page 2 (P9 = 1) without its 0C; 1A.
  ASSERT_EQ(sink.writes.size(), 5u);
  EXPECT_EQ(sink.writes[0], (Bytes{0x1B, 0x40}));
  const Bytes& page1 = sink.writes[1];
  EXPECT_EQ(Bytes(page1.begin(), page1.begin() + 4), (Bytes{0x1B, 0x69, 0x61, 0x01}));
  // Byte 15 of a page section is 0 only for the document's first label, whatever page number is
  // passed.
  EXPECT_EQ(page1[15], 0) << "P9 of the document's first label";
  EXPECT_EQ(Bytes(page1.begin() + 26, page1.begin() + 28), (Bytes{0x4D, 0x02}));
  // The 0C of page 1 is held back and arrives as the separate write 2 when page 2 starts.
  EXPECT_NE(page1.back(), 0x0C);
  EXPECT_EQ(sink.writes[2], (Bytes{0x0C}));
  EXPECT_EQ(sink.writes[3][15], 1) << "P9 of a later page";
  EXPECT_EQ(sink.writes[4], (Bytes{0x1A}));

  const auto d = printer::decodeStream(sink.all());
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.initialiseCount, 1);
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_EQ(d.labels[0].printCommand, 0x0C);
  EXPECT_EQ(d.labels[1].printCommand, 0x1A);
  // Page n's black pixel is n, and head dot p shows pixel 831 - p, so page 1's dot is head dot
  // 830.
  EXPECT_TRUE(d.labels[0].image.dot(831 - 1, 0));
  EXPECT_TRUE(d.labels[1].image.dot(831 - 2, 0));
}

TEST(PageOutput, ThreeCopiesOnTheSpoolerPath) {
  Document doc;
  Sink sink;
  const auto write = sink.fn();
  doc.setup.job.copies = 3;
  doc.render(0);
  ASSERT_TRUE(sendPage(doc.renderer, 1, 3, false, write));
  ASSERT_TRUE(sendDocumentEnd(false, write));
  // Each copy on the spooler path is the renderer's bytes minus the monitor header.
  const std::size_t body = doc.renderer.bytes().size() - MonitorJobHeader::kSize;
  ASSERT_EQ(sink.writes.size(), 5u);
  EXPECT_EQ(sink.writes[1].size(), body);
  EXPECT_EQ(sink.writes[2].size(), body);
  // The held-back print command of the last copy is what sendDocumentEnd replaces.
  EXPECT_EQ(sink.writes[3].size(), body - 1) << "the last copy without its print command";
  EXPECT_EQ(sink.writes[1].back(), 0x0C);
  EXPECT_EQ(sink.writes[1][15], 0);
  EXPECT_EQ(sink.writes[2][15], 1);
  EXPECT_EQ(sink.writes[3][15], 1);

  const auto d = printer::decodeStream(sink.all());
  ASSERT_TRUE(d.ok) << d.error;
  ASSERT_EQ(d.labels.size(), 3u);
  // Every copy must decode to the same bitmap as the first.
  for (const auto& label : d.labels) EXPECT_EQ(label.image.bits, d.labels[0].image.bits);
}

TEST(PageOutput, MonitorPathSendsTheWholeBufferOnce) {
  Document doc;
  Sink sink;
  const auto write = sink.fn();
  doc.setup.job.copies = 3;
  doc.render(0);
  // On the monitor path the page start and the document end write nothing, so the only write is
  // the buffer itself.
  ASSERT_TRUE(sendPageStart(2, true, write));
  ASSERT_TRUE(sendPage(doc.renderer, 2, 3, true, write));
  ASSERT_TRUE(sendDocumentEnd(true, write));
  ASSERT_EQ(sink.writes.size(), 1u);
  const Bytes& b = sink.writes[0];
  EXPECT_EQ(b.size(), doc.renderer.bytes().size());
  const auto header = MonitorJobHeader::parse(b);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->copies, 3);
  EXPECT_EQ(b.back(), 0x0C);
  // 58 bytes of monitor header come first; the section's byte 15 is 0 even though page 2 was
  // passed.
  EXPECT_EQ(b[58 + 15], 0);
}

TEST(PageOutput, AFailedWriteStopsThePage) {
  Document doc;
  doc.render(0);
  int calls = 0;
  // The first call succeeds and the second fails, so after the first copy's write the second
  // copy's write is refused.
  const ByteSink failing = [&](std::span<const std::uint8_t>) { return ++calls < 2; };
  EXPECT_FALSE(sendPage(doc.renderer, 1, 3, false, failing));
  // No third write is tried once one has failed.
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace tessel::render
