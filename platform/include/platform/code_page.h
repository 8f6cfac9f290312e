// Conversions between UTF-16 and the ANSI code pages of the original
// platform (932, 936, 949, 950, 1250 to 1258), and UTF-8, through iconv.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessel::platform {

inline constexpr unsigned kCodePageUtf8 = 65001;

// The iconv name of a code page; empty when the code page is not supported.
std::string iconvName(unsigned codePage);

// UTF-16 to narrow text. Nothing when a character cannot be held by the code
// page or the code page is unknown; `error` then says which and where.
std::optional<std::string> toAnsi(std::u16string_view text, unsigned codePage, std::string* error = nullptr);
// Narrow text to UTF-16. Nothing when the bytes are not valid in the code page.
std::optional<std::u16string> fromAnsi(std::string_view text, unsigned codePage, std::string* error = nullptr);

// Narrow text from one character set to another, both named as iconv names
// them ("SHIFT_JIS", "EUC-JP"); nothing on an invalid or unmappable sequence.
// Serves as the reference that table-driven conversions are checked against.
std::optional<std::string> convertCharset(std::string_view text, const std::string& fromCharset,
                                          const std::string& toCharset, std::string* error = nullptr);

// UTF-8 and UTF-16 of the source and the terminal; invalid input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace tessel::platform
