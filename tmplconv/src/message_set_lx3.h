// Message set LX3 files (data kind 0x0900): the ten messages of a message
// template ("MsgData1" .. "MsgData10"), each a selected flag, a text to print
// (64 text codes) and a text for the printer's display (15 display codes).
#pragma once

#include "template_lx3.h"
#include "template_reader.h"

namespace tessel::tmplconv {

inline constexpr std::size_t kMessageCount = 10;
inline constexpr std::size_t kMessageRecordSize = 164;
inline constexpr std::size_t kPrintTextUnits = 64;
inline constexpr std::size_t kDisplayTextUnits = 15;
inline constexpr std::size_t kMessageTextBuffer = 1000;

// The text codes of a print text, at most 64 (a Shift-JIS pair in Japanese
// mode is one character).
std::vector<std::uint16_t> printTextCodes(std::string_view text, const TextEncoding& enc);

// A message template with a printer ID other than "9265" gives error 11 and
// no file.
ConversionResult convertMessages(const TemplateReader& reader, const TextEncoding& enc);

}  // namespace tessel::tmplconv
