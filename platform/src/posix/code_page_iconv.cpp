/*
 * Converts text between code pages, UTF-16 and UTF-8. Code pages go through iconv under the names
 * iconvName gives, while UTF-8 and UTF-16 convert to each other by hand. toAnsi and fromAnsi hand
 * UTF-16 to iconv as little-endian bytes and turn the byte offset of a failure into a message
 * naming the position. The hand-written converters never fail: each malformed sequence becomes
 * U+FFFD.
 */
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "platform/code_page.h"

namespace tessel::platform {
namespace {

// Converts with one iconv descriptor; nothing on an invalid or unmappable
// sequence, with the byte offset into the input in `where`.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in, std::size_t* where,
                                   std::string* error) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (error) *error = std::string("no conversion from ") + from + " to " + to;
    return std::nullopt;
  }
  // Twice the input plus slack fits most conversions at once. E2BIG doubles the buffer, and outp
  // is recomputed from done on each pass because resizing may move the data.
  std::string out(in.size() * 2 + 16, '\0');
  char* inp = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t done = 0;
  bool ok = true;
  for (;;) {
    char* outp = out.data() + done;
    std::size_t outLeft = out.size() - done;
    const std::size_t r = ::iconv(cd, inLeft ? &inp : nullptr, &inLeft, &outp, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // Any other error, an invalid or an incomplete multibyte sequence, stops the conversion;
    // inLeft then tells how many input bytes were consumed.
    ok = false;
    if (where) *where = in.size() - inLeft;
    break;
  }
  ::iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(done);
  return out;
}

std::string_view asBytes(std::u16string_view s) {
  return {reinterpret_cast<const char*>(s.data()), s.size() * sizeof(char16_t)};
}

}  // namespace

// Maps a code page number to an iconv charset name, for example 1252 to CP1252. An unlisted number
// gives an empty name, which callers report as an unknown code page.
std::string iconvName(unsigned codePage) {
  switch (codePage) {
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case kCodePageUtf8: return "UTF-8";
    default:
      if (codePage >= 1250 && codePage <= 1258) return "CP" + std::to_string(codePage);
      if (codePage == 20127) return "ASCII";
      return {};
  }
}

std::optional<std::string> convertCharset(std::string_view text, const std::string& fromCharset,
                                          const std::string& toCharset, std::string* error) {
  return convert(toCharset.c_str(), fromCharset.c_str(), text, nullptr, error);
}

std::optional<std::string> toAnsi(std::u16string_view text, unsigned codePage, std::string* error) {
  const std::string name = iconvName(codePage);
  if (name.empty()) {
    if (error) *error = "unknown code page " + std::to_string(codePage);
    return std::nullopt;
  }
  std::size_t where = 0;
  auto out = convert(name.c_str(), "UTF-16LE", asBytes(text), &where, error);
  // The message is built only while *error is still empty, so a reason convert already gave, such
  // as a charset iconv cannot open, is kept.
  if (!out && error && error->empty()) {
    // where counts UTF-16LE bytes, two per unit: a failure at byte 6 names unit 3. A unit past the
    // end is shown as U+0000.
    const std::size_t unit = where / 2;
    const unsigned c = unit < text.size() ? text[unit] : 0;
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", c);
    *error = std::string("code page ") + std::to_string(codePage) + " cannot hold the character " + hex +
             " at position " + std::to_string(unit);
  }
  return out;
}

std::optional<std::u16string> fromAnsi(std::string_view text, unsigned codePage, std::string* error) {
  const std::string name = iconvName(codePage);
  if (name.empty()) {
    if (error) *error = "unknown code page " + std::to_string(codePage);
    return std::nullopt;
  }
  std::size_t where = 0;
  auto bytes = convert("UTF-16LE", name.c_str(), text, &where, error);
  if (!bytes) {
    if (error && error->empty())
      *error = "invalid bytes for code page " + std::to_string(codePage) + " at offset " + std::to_string(where);
    return std::nullopt;
  }
  // Reassembles the little-endian byte pairs; bytes 0x41 0x00 give u'A'.
  std::u16string out(bytes->size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>((*bytes)[2 * i]) |
                                   (static_cast<unsigned char>((*bytes)[2 * i + 1]) << 8));
  return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    // U+FFFD stands in unless a complete, valid sequence is decoded. A bad sequence then consumes
    // only its first byte, so the next byte is tried afresh.
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b >> 5) == 6 || (b >> 4) == 14 || (b >> 3) == 30) {
      len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
      // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07. For E2 82 AC, v goes 0x2,
      // 0x82, 0x20AC.
      char32_t v = b & (0x3F >> (len - 1));
      bool valid = i + len <= s.size();
      for (std::size_t k = 1; valid && k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        valid = (c & 0xC0) == 0x80;
        v = (v << 6) | (c & 0x3F);
      }
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // Rejects overlong forms (below kMin for the length), values past U+10FFFF and encoded
      // surrogates.
      if (valid && v >= kMin[len] && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) cp = v;
      else len = 1;
    }
    // Code points above the BMP become a surrogate pair: U+1F600 gives 0xD83D, then 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Only a high surrogate followed by a low one combines; a lone or reversed surrogate becomes
    // U+FFFD, the three bytes EF BF BD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace tessel::platform
