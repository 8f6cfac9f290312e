// The reading rules of comma-separated databases, shared by the table reader
// and the one-pass database converter: records found in the raw text of the
// file (its line ends read in text mode, in place) and split into cells that
// a sink places.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tessel::tmplconv::csv {

// A record of the text: after nextRecord it reads text[begin, end) (its
// "\r\n" pairs now "\n"); the raw text goes on at `next`.
struct Record {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
  bool loneCarriageReturn = false;  // a "\r" not paired with a "\n" is left in it
  bool bracket = false;             // it holds a "["
};

// The record starting at raw position `pos` (< size): physical lines, each
// read in pieces of at most 8191 bytes, until the record's double quotes are
// even. Its pieces are moved together in place when a "\r" is dropped.
Record nextRecord(std::uint8_t* text, std::size_t size, std::size_t pos);

// A record without a comma that holds "[Template]" ends the database.
bool endsDatabase(const std::uint8_t* from, const std::uint8_t* to);

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

// The first comma or double quote in text[from, end), or end. Sixteen bytes
// at a time: cells are mostly longer than a few bytes.
inline std::size_t commaOrQuote(const std::uint8_t* text, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  while (from + 16 <= end) {
    Bytes16 v;
    std::memcpy(&v, text + from, sizeof v);
    const auto hit = (Bytes16)((v == ',') | (v == '"'));
    const unsigned bits = static_cast<unsigned>(__builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)hit));
    if (bits != 0) return from + static_cast<std::size_t>(__builtin_ctz(bits));
    from += 16;
  }
#endif
  while (from < end && text[from] != ',' && text[from] != '"') ++from;
  return from;
}

// The first double quote in text[from, end), or end: the pieces of a quoted
// cell are short, too short for a library call to pay.
inline std::size_t quoteAt(const std::uint8_t* text, std::size_t from, std::size_t end) {
#if defined(__SSE2__)
  while (from + 16 <= end) {
    Bytes16 v;
    std::memcpy(&v, text + from, sizeof v);
    const unsigned bits =
        static_cast<unsigned>(__builtin_ia32_pmovmskb128((__attribute__((vector_size(16))) char)(v == '"')));
    if (bits != 0) return from + static_cast<std::size_t>(__builtin_ctz(bits));
    from += 16;
  }
#endif
  while (from < end && text[from] != '"') ++from;
  return from;
}

// Moves a cell towards the start of the buffer (to <= from). A cell of at
// most 64 bytes far enough away moves in 16-byte blocks starting with it:
// what the last block writes after the cell lies between what is already
// written and the text still to read. `end` is the end of the buffer's text.
inline void moveDown(std::uint8_t* to, const std::uint8_t* from, std::size_t n, const std::uint8_t* end) {
  const std::size_t blocks = (n + 15) / 16;
  if (n <= 64 && from - to >= static_cast<std::ptrdiff_t>(16 * blocks) &&
      end - from >= static_cast<std::ptrdiff_t>(16 * blocks)) {
    for (std::size_t b = 0; b < blocks; ++b) {
      std::uint8_t block[16];
      std::memcpy(block, from + 16 * b, 16);
      std::memcpy(to + 16 * b, block, 16);
    }
  } else if (n > 0) {
    std::memmove(to, from, n);
  }
}

// Splits the record text[begin, end) into cells as if it ended with one more
// comma, writing each cell's text where the sink opens it (never beyond what
// has been read): `open(w)` gives the position of a cell's text, `close(w,
// start, end)` takes the cell written at [start, end) and gives the next
// write position. Returns the write position after the record.
template <typename Sink>
std::size_t splitRecord(std::uint8_t* text, std::size_t textEnd, std::size_t begin, std::size_t end, std::size_t w,
                        Sink& sink) {
  const std::size_t m = end;  // the added comma stands at m
  std::size_t i = begin;
  while (i <= m) {
    const std::size_t at = commaOrQuote(text, i, m);
    const std::size_t start = sink.open(w);
    if (at == m || text[at] == ',') {
      std::size_t length = at - i;
      // The record's own line end leaves its last cell.
      if (at == m && length > 0 && text[at - 1] == '\n') --length;
      moveDown(text + start, text + i, length, text + textEnd);
      w = sink.close(w, start, start + length);
      i = at + 1;
      continue;
    }
    // A quoted cell: "" inside stands for one quote; what stands before the
    // opening quote and between the closing quote and the comma is dropped.
    std::size_t o = start;
    std::size_t j = at + 1;
    bool closed = false;
    while (j < m) {
      // The text up to the next quote as it is, then the quote.
      const std::size_t q = quoteAt(text, j, m);
      if (q == m) break;
      moveDown(text + o, text + j, q - j, text + textEnd);
      o += q - j;
      if (q + 1 < m && text[q + 1] == '"') {
        text[o++] = '"';
        j = q + 2;
        continue;
      }
      j = q;
      closed = true;
      break;
    }
    if (!closed) return w;  // an open quote drops the cell and the rest
    w = sink.close(w, start, o);
    std::size_t comma = j + 1;
    while (comma < m && text[comma] != ',') ++comma;
    i = comma + 1;
  }
  return w;
}

}  // namespace tessel::tmplconv::csv
