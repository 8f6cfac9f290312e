/*
 * Writes one rendered page to a byte sink, either whole with its monitor job header or as bare
 * label commands. On the bare path the page's closing print byte is held back. sendPageStart sends
 * a print command before each later page, and sendDocumentEnd closes with print-and-feed. A job
 * therefore calls sendPageStart and sendPage for each page, then sendDocumentEnd.
 */
#include "driver/render/page_output.h"

#include "common/printer_commands.h"
#include "driver/render/monitor_job_header.h"

namespace tessel::render {

bool sendPage(PageRenderer& page, int pageNumber, int copies, bool monitorPath, const ByteSink& write) {
  auto all = page.mutableBytes();
  if (all.empty() || page.labels().empty()) return true;
  if (monitorPath) return write(all);

  const std::size_t start = MonitorJobHeader::kSize;
  auto body = all.subspan(start);
  body[body.size() - 1] = cmd::kPrint;
  // The first label's header as a repeat: same raster count, P9 = 1.
  const LabelLayout& first = page.labels().front();
  const std::size_t continuation = first.headerOffset + page.headerFields().continuationOffset();
  // body views the same bytes as all, so this patch shows up in every later write of body.
  auto markRepeat = [&]() { all[continuation] = 1; };

  if (pageNumber <= 1 && !write(cmd::kInitialise)) return false;
  if (pageNumber > 1) markRepeat();
  for (int i = 1; i < copies; ++i) {
    if (!write(body)) return false;
    markRepeat();
  }
  return write(body.first(body.size() - 1));
}

bool sendPageStart(int pageNumber, bool monitorPath, const ByteSink& write) {
  if (monitorPath || pageNumber <= 1) return true;
  const std::uint8_t print = cmd::kPrint;
  return write({&print, 1});
}

bool sendDocumentEnd(bool monitorPath, const ByteSink& write) {
  if (monitorPath) return true;
  const std::uint8_t end = cmd::kPrintAndFeed;
  return write({&end, 1});
}

}  // namespace tessel::render
