/*
 * Converts a message template into an LX3 file. It checks the printer ID, then writes the message
 * count and ten fixed-size records after the header image. Each record holds a selected flag, the
 * print text as text codes and the display text as display codes. finishLx3 then fills the header
 * with the messages kind.
 */
#include "message_set_lx3.h"

#include <string>

#include "common/ascii_text.h"
#include "common/byte_writer.h"
#include "lx3_file.h"
#include "tmplconv/qmcn9265.h"

namespace tessel::tmplconv {
namespace {

// A byte length, then the units padded with zeros to `width` units.
void writeText(ByteWriter& out, const std::vector<std::uint16_t>& units, std::size_t width) {
  // Each text takes 2 bytes of length plus width units of 2 bytes, so a record is 2 + (2 + 128) +
  // (2 + 30) = 164 bytes.
  out.u16(static_cast<std::uint16_t>(units.size() * 2));
  for (const auto u : units) out.u16(u);
  out.zeros((width - units.size()) * 2);
}

}  // namespace

std::vector<std::uint16_t> printTextCodes(std::string_view text, const TextEncoding& enc) {
  std::vector<std::uint16_t> codes;
  std::size_t i = 0;
  while (i < text.size() && codes.size() < kPrintTextUnits) {
    std::size_t length = 1;
    codes.push_back(textCode(text, i, enc, &length));
    // A length of 0 still moves on by one byte, so the loop always ends; text beyond 64 codes is
    // dropped.
    i += length == 0 ? 1 : length;
  }
  return codes;
}

ConversionResult convertMessages(const TemplateReader& reader, const TextEncoding& enc) {
  ConversionResult result;
  // The printer ID is compared ignoring case.
  if (!equalsIgnoreCase(reader.readText("Message", "PrinterID"), "9265")) {
    result.error = kErrWrongPrinter;
    return result;
  }
  result.created = true;
  ByteWriter out(lx3HeaderImage());
  out.u16(kMessageCount);
  for (std::size_t n = 1; n <= kMessageCount; ++n) {
    const std::string section = "MsgData" + std::to_string(n);
    // A missing or zero "Selected" writes 0; any other number writes 1.
    out.u16(reader.readInt(section, "Selected").value_or(0) != 0 ? 1 : 0);
    writeText(out, printTextCodes(reader.readText(section, "PrintMsg", kMessageTextBuffer), enc), kPrintTextUnits);
    // The display text follows the title rules: 15 units, a second code only
    // when it fits.
    writeText(out, titleDisplayCodes(reader.readText(section, "DispMsg", kMessageTextBuffer), enc),
              kDisplayTextUnits);
  }
  result.bytes = out.take();
  finishLx3(result.bytes, kKindMessages, reader.path());
  return result;
}

}  // namespace tessel::tmplconv
