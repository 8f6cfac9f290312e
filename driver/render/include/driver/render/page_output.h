// How a rendered page leaves the driver, and the bytes at page and document
// boundaries.
//
// Monitor path (the printer's bidirectional flag is set, or the direct path
// is in use): the whole page buffer, monitor job header included, in one
// write; the language monitor makes the copies in the order and collation
// that the header asks for.
//
// Spooler path: the driver makes the copies itself. The first page of the
// document is preceded by ESC @; every label but the very first of the
// document is sent with P9 = 1; the page goes out `copies` times, the last
// time without its final print command, which the next page start sends
// (0C), or the end of the document replaces by 1A.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "driver/render/raster_pipeline.h"

namespace tessel::render {

// Writes bytes; false when they could not all be written (output stops).
using ByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// Sends page number `pageNumber` (1-based within the document). On the
// spooler path the page buffer is changed (headers marked as repeats).
bool sendPage(PageRenderer& page, int pageNumber, int copies, bool monitorPath, const ByteSink& write);

// At the start of a page: the withheld print command of the previous page
// (spooler path, pages after the first).
bool sendPageStart(int pageNumber, bool monitorPath, const ByteSink& write);

// At the end of the document: print and feed the last page (spooler path).
bool sendDocumentEnd(bool monitorPath, const ByteSink& write);

}  // namespace tessel::render
