/*
 * Builds source text from a ModelHeader and a list of papers, then saves it. The text has a
 * comment block, then Version and Model sections, then Paper00, Paper01 and so on. Each section is
 * built by its own SectionWriter through IniDocument, followed by a "0" line and an empty line.
 * writeUserPapers and writeSelectedPaper choose which papers to pass. saveSource writes the text
 * even when formatting failed, and then still returns false.
 */
#include <cstdio>

#include "paper_fields.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "sizetool/paper_source.h"

namespace tessel::sizetool {
namespace {

using platform::IniDocument;

// Every line the tool adds ends in CR LF, matching the file's byte-exact round trip.
constexpr std::string_view kNewline = "\r\n";
// The notice line placed in every header comment.
constexpr std::string_view kNotice = "Copyright (C) Halvard Industries, Ltd. All rights reserved.";

// The format must take a long long argument. The 32-byte buffer holds any such value.
std::string formatInt(const char* format, long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}
std::string decimal(long long v) { return formatInt("%lld", v); }
// Always eight zero-padded hex digits. For example, 0x401 gives "0x00000401".
std::string hex32(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

std::string headerComment(const ModelHeader& header) {
  // The border is ';' followed by 54 stars.
  const std::string stars = ";" + std::string(54, '*');
  std::string text;
  auto line = [&](std::string_view s) { text.append(s).append(kNewline); };
  line(stars);
  line(";");
  line(";\t" + header[HeaderField::DeviceName] + " QLD Source File");
  line(";");
  line(";\t" + std::string(kNotice));
  line(";");
  line(stars);
  // A blank line separates the comment block from [Version].
  line("");
  return text;
}

// Appended after each complete section. A failed section is left without it.
constexpr std::string_view kSectionEnd = "0\r\n\r\n";

// Builds one section through the INI engine; stops at the first value that
// cannot be written.
class SectionWriter {
 public:
  explicit SectionWriter(std::string name) : name_(std::move(name)) {}

  bool put(std::string_view key, std::string_view value) {
    // After the first failure, every put is refused, so the section ends at the failing key.
    if (failed_) return false;
    // A CR or LF inside a value would start new lines and add keys of its own, so such a value is
    // refused.
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      fail(key, "holds a line break");
      return false;
    }
    doc_.set(name_, key, value);
    return true;
  }
  bool putWide(std::string_view key, const std::u16string& value, unsigned codePage) {
    if (failed_) return false;
    auto ansi = platform::toAnsi(value, codePage);
    if (!ansi) {
      fail(key, "cannot be converted to code page " + std::to_string(codePage));
      return false;
    }
    return put(key, *ansi);
  }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // The section as built so far. On failure this is the incomplete section that formatSource still
  // appends.
  std::string text() const { return doc_.text(); }

 private:
  // Called only while no failure is recorded, so the error names the first failing key, e.g.
  // "[Paper00] byReserved001 holds a line break".
  void fail(std::string_view key, const std::string& why) {
    failed_ = true;
    error_ = "[" + name_ + "] " + std::string(key) + " " + why;
  }
  std::string name_;
  IniDocument doc_;
  bool failed_ = false;
  std::string error_;
};

// The keys are written in reading order. The put results are ignored here, and the caller checks
// failed() afterwards.
void writePaper(SectionWriter& w, const PaperRecord& p, unsigned codePage) {
  w.putWide("szPaperName_mm", p.szPaperName_mm, codePage);
  w.putWide("szPaperName_inch", p.szPaperName_inch, codePage);
  w.putWide("szPaperWidthString_inch", p.szPaperWidthString_inch, codePage);
  w.putWide("szPaperLengthString_inch", p.szPaperLengthString_inch, codePage);
  for (const auto& k : detail::kIntegerKeys) {
    const long long v = std::visit([&](auto member) { return static_cast<long long>(p.*member); }, k.field);
    // Only nType is written in hex, going through int so a negative value becomes 32 bits. 76
    // gives "0x4c", and -1 gives "0xffffffff".
    if (k.key == "nType")
      w.put(k.key, formatInt("0x%llx", static_cast<std::uint32_t>(static_cast<int>(v))));
    else
      w.put(k.key, decimal(v));
  }
  w.put("nCompatiblePaperSizes", p.nCompatiblePaperSizes);
  // The lock bit comes from `locked`, not from the stored value, so toggling the flag changes the
  // written ability.
  const std::uint32_t ability01 = p.locked ? (p.dwPaperAbility01 | kAbilityLocked)
                                           : (p.dwPaperAbility01 & ~kAbilityLocked);
  w.put("dwPaperAbility01", hex32(ability01));
  w.put("dwPaperAbility02", hex32(p.dwPaperAbility02));
  w.put("byReserved001", p.byReserved001);
  w.put("byEnergyRank", decimal(p.byEnergyRank));
  w.put("lblPitchDot", decimal(p.lblPitchDot));
  w.put("markNoChkValu", decimal(p.markNoChkValu));
  for (std::size_t i = 0; i < kPaperTextCount; ++i) w.put(kPaperTextKeys[i], p.texts[i]);
}

bool saveSource(const std::filesystem::path& file, const std::string& text, bool formatted, std::string* error) {
  std::string saveError;
  // The text is saved even when formatting failed. In that case, a successful save keeps
  // formatSource's error.
  if (!platform::IniFile(file).save(IniDocument(text), &saveError)) {
    if (error) *error = "cannot write " + file.string() + ": " + saveError;
    return false;
  }
  return formatted;
}

}  // namespace

bool formatSource(const ModelHeader& header, const std::vector<const PaperRecord*>& papers,
                  const SourceEncoding& encoding, std::string& text, std::string* error) {
  // Replaces any earlier content of `text`.
  text = headerComment(header);
  SectionWriter version("Version");
  SectionWriter model("Model");
  for (std::size_t i = 0; i < kHeaderFieldCount; ++i)
    (kHeaderKeys[i].section == "Version" ? version : model).put(kHeaderKeys[i].key, header.values[i]);
  // Version is emitted before Model. On a failure, the partial section is appended and the
  // function stops.
  for (SectionWriter* w : {&version, &model}) {
    text += w->text();
    if (w->failed()) {
      if (error) *error = w->error();
      return false;
    }
    text += kSectionEnd;
  }
  for (std::size_t n = 0; n < papers.size(); ++n) {
    // Sections are numbered by vector position, so the written papers are consecutive from Paper00
    // whatever slots they came from.
    SectionWriter w(paperSectionName(static_cast<int>(n)));
    writePaper(w, *papers[n], encoding.codePage);
    text += w.text();
    if (w.failed()) {
      if (error) *error = w.error();
      return false;
    }
    text += kSectionEnd;
  }
  return true;
}

bool writeUserPapers(const std::filesystem::path& file, const ModelHeader& header, const PaperList& list,
                     const SourceEncoding& encoding, std::string* error) {
  std::vector<const PaperRecord*> papers;
  // Only slots below count are looked at. Preset papers are skipped, and the order of the rest is
  // kept.
  for (int i = 0; i < list.count && i < kPaperSlots; ++i)
    if (!list.slots[static_cast<std::size_t>(i)].preset) papers.push_back(&list.slots[static_cast<std::size_t>(i)]);
  std::string text;
  const bool formatted = formatSource(header, papers, encoding, text, error);
  return saveSource(file, text, formatted, error);
}

bool writeSelectedPaper(const std::filesystem::path& file, const ModelHeader& header, const PaperList& list,
                        const SourceEncoding& encoding, std::string* error) {
  // The selected index must name a loaded slot.
  if (list.selected < 0 || list.selected >= list.count || list.selected >= kPaperSlots) {
    if (error) *error = "no paper is selected";
    return false;
  }
  std::string text;
  const bool formatted =
      formatSource(header, {&list.slots[static_cast<std::size_t>(list.selected)]}, encoding, text, error);
  return saveSource(file, text, formatted, error);
}

}  // namespace tessel::sizetool
