/*
 * Compiles a paper table source file into the bytes of a compiled ".qld" table, with an optional
 * preset file merged first, and logs every problem it finds instead of stopping at the first.
 * compileTable runs checkHeader on the source, then collectPapers on the presets and then on the
 * source. collectPapers checks each PaperNN section through SectionCheck and checkPaper and reads
 * the papers that pass into PaperRecords. Source papers then replace preset papers with the same
 * nPaperSize, and the merged list is checked for duplicate numbers, size and single-label
 * references. Only when every check passed are the header and one record of each kind per paper
 * built and encoded. Log is the shared sink: errors raise result.errors, while warnings and notes
 * do not.
 */
#include "papertable/compiler.h"

#include <algorithm>
#include <map>

#include "papertable/qld_records.h"
#include "papertable/source_values.h"
#include "platform/code_page.h"
#include "sizetool/paper_source.h"

namespace tessel::papertable {
namespace {

using platform::IniDocument;
using sizetool::PaperRecord;
using sizetool::PaperText;

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Allows at most five digits, so the later std::stoi cannot overflow; "65536" and "99999" pass
// here and are refused by the callers' range checks.
bool isDigits(std::string_view s) {
  return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "0x" and one or two hexadecimal digits.
bool isHexByte(std::string_view s) {
  // Total length 3 or 4, so "0x" alone and "0x123" both fail; the largest accepted value is 0xFF,
  // which fits the byte cast in checkHeader.
  return s.size() >= 3 && s.size() <= 4 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
         std::all_of(s.begin() + 2, s.end(), isHexDigit);
}

// A plain file name ending in ".qld".
bool isTableFileName(std::string_view s) {
  // Any folder separator or drive colon rejects the name, and at least one character must come
  // before the extension. Only ASCII is lower-cased, so "A.QLD" passes.
  if (s.size() < 5 || s.find_first_of("\\/:") != std::string_view::npos) return false;
  std::string ext(s.substr(s.size() - 4));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".qld";
}

// "X,Y" with blanks allowed around the comma; both 1 to 65535.
std::optional<std::pair<std::uint16_t, std::uint16_t>> parseResolutions(std::string_view s) {
  // Splits at the first comma and trims blanks only next to it: "203 , 300" gives 203 and 300, but
  // " 203,300" fails isDigits because of its leading blank.
  const auto comma = s.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view x = s.substr(0, comma), y = s.substr(comma + 1);
  while (!x.empty() && x.back() == ' ') x.remove_suffix(1);
  while (!y.empty() && y.front() == ' ') y.remove_prefix(1);
  if (!isDigits(x) || !isDigits(y)) return std::nullopt;
  const int xv = std::stoi(std::string(x)), yv = std::stoi(std::string(y));
  if (xv < 1 || xv > 65535 || yv < 1 || yv > 65535) return std::nullopt;
  return std::make_pair(static_cast<std::uint16_t>(xv), static_cast<std::uint16_t>(yv));
}

// The number of a section named "PaperNN", if it is one.
std::optional<int> paperSectionNumber(std::string_view name) {
  // "Paper" in any letter case followed by 1 to 5 digits, so "PAPER7" and "Paper007" both give 7.
  if (name.size() < 6 || name.size() > 10) return std::nullopt;
  std::string head(name.substr(0, 5));
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (head != "paper" || !isDigits(name.substr(5))) return std::nullopt;
  return std::stoi(std::string(name.substr(5)));
}

// These are kept as int64 so that the full u32 range can be passed to SectionCheck::integer as a
// bound.
constexpr std::int64_t kI16Min = -32768, kI16Max = 32767, kU16Max = 65535, kU32Max = 0xFFFFFFFFLL;

// Collects log lines and counts errors.
class Log {
 public:
  // Keeps a reference to the result, so a Log must not outlive the CompileResult it writes to.
  explicit Log(CompileResult& result) : result_(result) {}
  // Only errors are counted; the closing "no table written" note reports this count.
  void error(const std::string& file, const std::string& section, std::string_view key, const std::string& what) {
    ++result_.errors;
    result_.log.push_back(line(file, "error", section, key, what));
  }
  void warning(const std::string& file, const std::string& section, std::string_view key, const std::string& what) {
    result_.log.push_back(line(file, "warning", section, key, what));
  }
  void note(const std::string& line) { result_.log.push_back(line); }

 private:
  // "FILE: error: [SECTION] KEY: what", leaving out an empty section or key.
  static std::string line(const std::string& file, const char* level, const std::string& section,
                          std::string_view key, const std::string& what) {
    std::string text = file + ": " + level + ": ";
    if (!section.empty()) text += "[" + section + "] ";
    if (!key.empty()) text += std::string(key) + ": ";
    return text + what;
  }
  CompileResult& result_;
};

// Checks one section of one file: every lookup reports its own problem.
class SectionCheck {
 public:
  // Keeps a copy of the named section alone, so every lookup sees only that section's keys.
  SectionCheck(const IniDocument& doc, std::string file, std::string section, unsigned codePage, Log& log)
      : doc_(doc.sectionDocument(section)), file_(std::move(file)), section_(std::move(section)), codePage_(codePage), log_(log) {}

  std::optional<std::string> text(std::string_view key, bool required = true) {
    auto v = doc_.get(section_, key);
    // A value whose first byte is 0x01 counts as absent, just as a missing key does. An optional
    // key that is absent returns nothing without logging.
    if (!v || (!v->empty() && v->front() == '\x01')) {
      if (required) error(key, "missing");
      return std::nullopt;
    }
    // An empty value passes; only the byte length is limited here.
    if (v->size() > 259) {
      error(key, "longer than 259 bytes");
      return std::nullopt;
    }
    return v;
  }
  // The limit is in UTF-16 units after decoding with the request's code page, not in source bytes.
  std::optional<std::u16string> wide(std::string_view key, std::size_t maxUnits, bool allowEmpty) {
    auto t = text(key);
    if (!t) return std::nullopt;
    auto w = platform::fromAnsi(*t, codePage_);
    if (!w) {
      error(key, "not valid text in code page " + std::to_string(codePage_));
      return std::nullopt;
    }
    if (w->size() > maxUnits) {
      error(key, "longer than " + std::to_string(maxUnits) + " characters");
      return std::nullopt;
    }
    if (w->empty() && !allowEmpty) {
      error(key, "empty");
      return std::nullopt;
    }
    return w;
  }
  // Each failure logs exactly one line: missing, not a strict number, or out of range (e.g.
  // "70000" with bounds 0..65535 logs "70000 is outside 0..65535").
  std::optional<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max) {
    auto t = text(key);
    if (!t) return std::nullopt;
    auto v = parseStrictInt(*t);
    if (!v) {
      error(key, "\"" + *t + "\" is not a number");
      return std::nullopt;
    }
    if (*v < min || *v > max) {
      error(key, std::to_string(*v) + " is outside " + std::to_string(min) + ".." + std::to_string(max));
      return std::nullopt;
    }
    return v;
  }
  void error(std::string_view key, const std::string& what) { log_.error(file_, section_, key, what); }
  void warning(std::string_view key, const std::string& what) { log_.warning(file_, section_, key, what); }
  const std::string& section() const { return section_; }

 private:
  IniDocument doc_;  // the section alone
  std::string file_, section_;
  unsigned codePage_;
  Log& log_;
};

// Every key is looked up even after earlier failures, so a single run reports all header problems;
// any failure makes the result empty.
std::optional<HeaderValues> checkHeader(const IniDocument& doc, const std::string& file, unsigned codePage, Log& log) {
  HeaderValues h;
  bool ok = true;
  // Passes the value through and clears ok when it is empty, so the checks need no early returns.
  auto need = [&](auto v) {
    if (!v) ok = false;
    return v;
  };
  SectionCheck version(doc, file, "Version", codePage, log);
  SectionCheck model(doc, file, "Model", codePage, log);
  need(version.text("FormatVersion"));
  // For example "1.2" gives kind '1' and kind2 '2', while "4.0" and "1.10" are refused.
  if (auto mv = need(version.text("ModelVersion"))) {
    // "K.S": the table kind character K ('0' to '3') and the second kind character S.
    if (mv->size() == 3 && (*mv)[0] >= '0' && (*mv)[0] <= '3' && (*mv)[1] == '.' && (*mv)[2] >= '0' &&
        (*mv)[2] <= '9') {
      h.kind = (*mv)[0];
      h.kind2 = (*mv)[2];
    } else {
      version.error("ModelVersion", "\"" + *mv + "\" is not of the form K.S with K from 0 to 3");
      ok = false;
    }
  }
  if (auto out = need(version.text("OutputFileName"))) {
    if (!isTableFileName(*out)) {
      version.error("OutputFileName", "\"" + *out + "\" is not a file name ending in .qld");
      ok = false;
    }
  }
  // Returns 0 on any failure; that value is never compiled, because ok is already false.
  auto code = [&](std::string_view key) -> std::uint8_t {
    auto t = need(model.text(key));
    if (!t) return 0;
    if (!isHexByte(*t)) {
      model.error(key, "\"" + *t + "\" is not a byte written as 0x followed by hexadecimal digits");
      ok = false;
      return 0;
    }
    // isHexByte has already checked a form that parseStrictInt accepts, so the value is present
    // and at most 0xFF.
    const auto v = static_cast<std::uint8_t>(*parseStrictInt(*t));
    if (v == 0) {
      model.error(key, "must not be 0");
      ok = false;
    }
    return v;
  };
  h.seriesCode = code("bySeriesCode");
  h.modelCode = code("byModelCode");
  if (auto name = need(model.wide("dmDeviceName", 31, false))) h.deviceName = *name;
  // A failed lookup yields 0 and clears ok; the lower bound is 0 unless the caller gives one.
  auto u16 = [&](std::string_view key, std::int64_t min = 0) {
    auto v = need(model.integer(key, min, kU16Max));
    return static_cast<std::uint16_t>(v.value_or(0));
  };
  h.headPins = u16("dwHeadPinNum", 1);
  h.deviceAbility01 = static_cast<std::uint32_t>(need(model.integer("dwDeviceAbility01", 0, kU32Max)).value_or(0));
  h.deviceAbility02 = static_cast<std::uint32_t>(need(model.integer("dwDeviceAbility02", 0, kU32Max)).value_or(0));
  h.minCopies = u16("wMinCopies");
  h.maxCopies = u16("wMaxCopies");
  h.minCutEvery = u16("wMinCutEveryNum");
  h.maxCutEvery = u16("wMaxCutEveryNum");
  // The order check runs only while ok holds, so a missing value read as 0 does not add a second
  // error.
  if (ok && h.minCopies > h.maxCopies) {
    model.error("wMaxCopies", "smaller than wMinCopies");
    ok = false;
  }
  if (ok && h.minCutEvery > h.maxCutEvery) {
    model.error("wMaxCutEveryNum", "smaller than wMinCutEveryNum");
    ok = false;
  }
  // The number must lie in 1..32767; whether it names a paper of the table is checked later in
  // compileTable, and only as a warning.
  h.defaultPaper = static_cast<std::int16_t>(need(model.integer("nDefaultPaperSize", 1, kI16Max)).value_or(0));
  h.defaultLength = u16("nDefaultPaperLength");
  h.defaultLengthDots = u16("nDefaultPaperLengthRes");
  h.resolutionCount = u16("wResolutionNum", 1);
  if (auto res = need(model.text("wResolutions"))) {
    // "X,Y": horizontal and vertical resolution in dots per inch.
    if (auto xy = parseResolutions(*res)) {
      h.xResolution = xy->first;
      h.yResolution = xy->second;
    } else {
      model.error("wResolutions", "\"" + *res + "\" is not of the form X,Y");
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return h;
}

// Checks every key of one paper section; true when the paper can be compiled.
bool checkPaper(SectionCheck& c, const HeaderValues& h) {
  // Works in two phases. First every key is read and range-checked; the geometry checks run only
  // when all of those passed, because they index v and *items.
  bool ok = true;
  auto need = [&](auto v) {
    if (!v) ok = false;
    return v;
  };
  // Paper names must not be empty; the inch width and length strings may be empty.
  need(c.wide("szPaperName_mm", 31, false));
  need(c.wide("szPaperName_inch", 31, false));
  need(c.wide("szPaperWidthString_inch", 15, true));
  need(c.wide("szPaperLengthString_inch", 15, true));

  // Holds only the keys that parsed, so it is complete only when ok is still true.
  std::map<std::string, std::int64_t> v;
  auto num = [&](std::string_view key, std::int64_t min, std::int64_t max) {
    if (auto x = need(c.integer(key, min, max))) v[std::string(key)] = *x;
  };
  num("nType", kI16Min, kI16Max);
  num("nPaperSize", 1, kI16Max);
  for (const char* key : {"nPaperWidth", "nImageAreaWidth", "nPaperWidthRes", "nImageAreaWidthRes", "nPaperLength",
                          "nImageAreaLength", "nPaperLengthRes", "nImageAreaLengthRes", "nPhysicalOffsetX",
                          "nPhysicalOffsetY", "nMaxFeed", "nMaxLength", "nMinLength"})
    num(key, 0, kI16Max);
  num("wPinOffsetLeft", 0, kU16Max);
  num("wPinOffsetRight", 0, kU16Max);
  num("wSplit", 0, 255);
  for (const char* key : {"nClipInfoLeft", "nClipInfoRight", "nClipInfoTop", "nClipInfoBottom", "nVirtualOffsetX",
                          "nVirtualOffsetY"})
    num(key, kI16Min, kI16Max);
  // Must be present, but its content is not checked.
  need(c.text("byReserved001"));
  // Its first number is later used by singleLabelOf as the single-label paper of a multi-label
  // paper.
  if (auto compatible = need(c.text("nCompatiblePaperSizes"))) {
    if (compatible->size() > 254) {
      c.error("nCompatiblePaperSizes", "longer than 254 bytes");
      ok = false;
    } else if (!parseCodeList(*compatible)) {
      c.error("nCompatiblePaperSizes", "\"" + *compatible + "\" is not a list of paper numbers");
      ok = false;
    }
  }
  num("dwPaperAbility01", 0, kU32Max);
  num("dwPaperAbility02", 0, kU32Max);
  num("byEnergyRank", 0, 255);
  num("lblPitchDot", 0, kU16Max);
  num("markNoChkValu", 0, kU16Max);
  // The texts that become numbers of the printer paper record.
  num("nSensorID", 0, 255);
  num("byRollWidMm", 0, kU16Max);
  num("byHeadDivide", 0, 255);
  for (const char* key : {"nDieStartPlus", "nDieStartRevPlus", "wDieStartFwdPlus", "nAfterFeedPlus"})
    num(key, kI16Min, kI16Max);
  num("wTmfMediaID", 0, kI16Max);
  for (const char* key : {"PresetBlkPos1_1", "PresetBlkPos2_1", "PresetBlkPos2_2", "PresetBlkPos3_1",
                          "PresetBlkPos3_2", "PresetBlkPos3_3", "MediaAtrInfo"})
    num(key, 0, kU16Max);
  if (auto sizeMm = need(c.text("szSizeMM"))) {
    if (sizeMm->size() > 16) {
      c.error("szSizeMM", "longer than 16 bytes");
      ok = false;
    }
  }
  // Optional, unlike szSizeMM: an absent szSizeIN is not an error, and only its length is checked.
  if (auto sizeIn = c.text("szSizeIN", false); sizeIn && sizeIn->size() > 16) {
    c.error("szSizeIN", "longer than 16 bytes");
    ok = false;
  }
  std::optional<std::vector<std::uint8_t>> items;
  if (auto r12 = need(c.text("reserved_12_"))) {
    items = parseReserved12(*r12);
    if (!items) {
      c.error("reserved_12_", "\"" + *r12 + "\" is not twelve byte values separated by commas");
      ok = false;
    }
  }
  // Past this point v holds every key and items has a value.
  if (!ok) return false;

  // Geometry.
  const auto type = v["nType"];
  // The range check allowed any i16, so the type is narrowed here to the three sizetool constants.
  if (type != sizetool::kTypeContinuous && type != sizetool::kTypeDieCut && type != sizetool::kTypeMarks) {
    c.error("nType", "paper type " + std::to_string(type) + " is not 0x4a, 0x4b or 0x4c");
    ok = false;
  }
  // Bit 0x2 is kFlagRotated; on a rotated paper the length runs across the head, so the across
  // check below uses the length dots.
  const bool rotated = (v["dwPaperAbility02"] & 0x2) != 0;
  // Type continuous counts as continuous tape only when the seventh reserved_12_ item is not 2.
  const bool continuous = type == sizetool::kTypeContinuous && (*items)[6] != 2;
  // Reports only the first failure of a group: size and dots must be positive, printable in
  // 1..size and printable dots in 1..dots. For example width 620, printable 580, dots 496,
  // printable dots 464 passes; printable 700 fails. When mayBeZero is set, an all-zero group is
  // accepted.
  auto group = [&](const char* size, const char* printable, const char* dots, const char* printableDots,
                   bool mayBeZero) {
    if (mayBeZero && v[size] == 0 && v[printable] == 0 && v[dots] == 0 && v[printableDots] == 0) return;
    if (v[size] <= 0 || v[dots] <= 0) {
      c.error(size, "must be positive");
      ok = false;
    } else if (v[printable] <= 0 || v[printable] > v[size]) {
      c.error(printable, "must be positive and at most " + std::string(size));
      ok = false;
    } else if (v[printableDots] <= 0 || v[printableDots] > v[dots]) {
      c.error(printableDots, "must be positive and at most " + std::string(dots));
      ok = false;
    }
  };
  group("nPaperWidth", "nImageAreaWidth", "nPaperWidthRes", "nImageAreaWidthRes", false);
  // The length group may be all zero only for continuous tape that is not rotated, and the next
  // check then requires the length to be 0.
  group("nPaperLength", "nImageAreaLength", "nPaperLengthRes", "nImageAreaLengthRes", continuous && !rotated);
  if (continuous && !rotated && v["nPaperLength"] != 0) {
    c.error("nPaperLength", "continuous tape has length 0");
    ok = false;
  }
  // For example 720 printable dots from offset 112 reach 832 and fit an 832-pin head, but offset
  // 113 fails.
  const auto across = rotated ? v["nImageAreaLengthRes"] : v["nImageAreaWidthRes"];
  // Runs only while ok holds, so it never compares values that failed the checks above.
  if (ok && across + v["wPinOffsetRight"] > h.headPins) {
    c.error("wPinOffsetRight", "printable width " + std::to_string(across) + " dots from offset " +
                                   std::to_string(v["wPinOffsetRight"]) + " runs past the " +
                                   std::to_string(h.headPins) + "-dot head");
    ok = false;
  }
  // Logs a warning without clearing ok, so the paper is still compiled.
  if (v["wTmfMediaID"] != v["nPaperSize"])
    c.warning("wTmfMediaID", "differs from nPaperSize; the printer paper record uses nPaperSize");
  return ok;
}

// Only multi-label papers (wSplit > 0) have one: wSplit 1 with "2050, 2051" gives 2050. A
// single-label paper or an empty list gives 0.
std::int16_t singleLabelOf(const PaperRecord& p) {
  auto codes = parseCodeList(p.nCompatiblePaperSizes);
  return (p.wSplit > 0 && codes && !codes->empty()) ? static_cast<std::int16_t>(codes->front()) : 0;
}

// origin is kOriginSource or kOriginPreset. It is written into the kind-5 record and chooses which
// file name an error line shows.
struct Entry {
  PaperRecord paper;
  std::uint8_t origin;
};

// Reads and checks the papers of one file, Paper00 upwards to the first gap.
bool collectPapers(const IniDocument& doc, const std::string& file, std::uint8_t origin, const HeaderValues& h,
                   unsigned codePage, Log& log, std::vector<Entry>& out) {
  // j stops at the first PaperNN that is absent. A paper that fails still advances j, so the
  // papers after it are checked too.
  bool ok = true;
  int j = 0;
  for (;; ++j) {
    const std::string section = sizetool::paperSectionName(j);
    if (!doc.hasSection(section)) break;
    SectionCheck check(doc, file, section, codePage, log);
    if (!checkPaper(check, h)) {
      ok = false;
      continue;
    }
    PaperRecord paper;
    // Reads the paper from the whole document again, separately from the values checked above, and
    // can still fail on its own.
    if (!sizetool::readPaperRecord(doc, j, paper, {codePage})) {
      log.error(file, section, "", "cannot be read");
      ok = false;
      continue;
    }
    out.push_back({std::move(paper), origin});
  }
  // For example, sections Paper00, Paper01 and Paper03 stop the loop at j = 2, and Paper03 gets
  // this warning.
  for (const auto& name : doc.sectionNames()) {
    const auto n = paperSectionNumber(name);
    if (n && *n >= j) log.warning(file, name, "", "ignored: paper sections must be numbered from Paper00 without gaps");
  }
  return ok;
}

}  // namespace

CompileResult compileTable(const CompileRequest& request) {
  CompileResult result;
  Log log(result);
  const auto header = checkHeader(request.source, request.sourceName, request.codePage, log);
  // When the header fails, the papers are still checked against the default HeaderValues (headPins
  // 832), but ok stays false, so no table is written.
  const HeaderValues h = header.value_or(HeaderValues{});

  std::vector<Entry> papers;
  bool ok = header.has_value();
  if (request.presets)
    ok &= collectPapers(*request.presets, request.presetName, adjusted::kOriginPreset, h, request.codePage, log, papers);
  // Preset entries occupy papers[0, presetEnd); source papers are collected separately into own.
  const std::size_t presetEnd = papers.size();
  std::vector<Entry> own;
  ok &= collectPapers(request.source, request.sourceName, adjusted::kOriginSource, h, request.codePage, log, own);

  // A paper of the source replaces a preset paper with the same number.
  std::map<std::int16_t, std::size_t> byCode;
  // emplace keeps the first index when presets repeat a number.
  for (std::size_t i = 0; i < papers.size(); ++i) byCode.emplace(papers[i].paper.nPaperSize, i);
  std::map<std::int16_t, int> ownCodes;
  // Each source paper either overwrites the preset slot with its number, keeping the preset order,
  // or is appended. For example presets 1, 2, 3 with source papers 2 and 9 give 1, source 2, 3, 9.
  for (auto& e : own) {
    const auto code = e.paper.nPaperSize;
    if (++ownCodes[code] > 1) {
      log.error(request.sourceName, "", "nPaperSize", "paper number " + std::to_string(code) + " is used twice");
      ok = false;
      continue;
    }
    // The presetEnd test limits replacement to preset slots; a number already appended from the
    // source is caught as a duplicate above.
    if (auto it = byCode.find(code); it != byCode.end() && it->second < presetEnd) {
      log.note(request.sourceName + ": paper " + std::to_string(code) + " replaces the preset paper of that number");
      // The replacing entry carries the source origin, so the preset duplicate check below skips
      // that slot and it is not counted as a preset.
      papers[it->second] = std::move(e);
    } else {
      byCode[code] = papers.size();
      papers.push_back(std::move(e));
    }
  }
  if (request.presets) {
    // Counts only slots that still hold preset papers.
    std::map<std::int16_t, int> presetCodes;
    for (std::size_t i = 0; i < presetEnd; ++i)
      if (papers[i].origin == adjusted::kOriginPreset && ++presetCodes[papers[i].paper.nPaperSize] > 1) {
        log.error(request.presetName, "", "nPaperSize",
                  "paper number " + std::to_string(papers[i].paper.nPaperSize) + " is used twice");
        ok = false;
      }
  }
  // The limit applies to the merged list, presets included.
  if (papers.size() > kMaxTablePapers) {
    log.error(request.sourceName, "", "", "more than " + std::to_string(kMaxTablePapers) + " papers");
    ok = false;
  }
  // Multi-label papers name their single-label paper, which must be a single-label paper of the table.
  for (const auto& e : papers) {
    // Single-label papers name no other paper and are skipped.
    if (e.paper.wSplit == 0) continue;
    const std::int16_t single = singleLabelOf(e.paper);
    const std::string section = "paper " + std::to_string(e.paper.nPaperSize);
    auto it = byCode.find(single);
    // Fails when no code was found, when the code is not in the table, or when it names another
    // multi-label paper.
    if (single == 0 || it == byCode.end() || papers[it->second].paper.wSplit != 0) {
      log.error(e.origin == adjusted::kOriginPreset ? request.presetName : request.sourceName, section,
                "nCompatiblePaperSizes", "a multi-label paper must name its single-label paper first");
      ok = false;
    }
  }
  // Checked only when the header parsed, and only warned about.
  if (header && !byCode.count(h.defaultPaper))
    log.warning(request.sourceName, "Model", "nDefaultPaperSize",
                "paper " + std::to_string(h.defaultPaper) + " is not in the table");

  // Any failed check returns the log and a closing note, with an empty table and ok false.
  if (!ok) {
    log.note("no table written: " + std::to_string(result.errors) + " error(s)");
    return result;
  }
  QldTableImage table;
  std::size_t presets = 0;
  // Each paper adds one record of each kind in the same order, so the three blocks have the same
  // count, as encodeQld requires.
  for (const auto& e : papers) {
    const std::int16_t single = singleLabelOf(e.paper);
    table.capability.push_back(buildCapabilityRecord(e.paper, single));
    table.adjusted.push_back(buildAdjustedRecord(e.paper, single, e.origin));
    table.media.push_back(buildMediaBlob(e.paper));
    if (e.origin == adjusted::kOriginPreset) ++presets;
  }
  // Both counts fit u16 because the merged list is at most kMaxTablePapers long.
  table.header = buildQldHeader(h, static_cast<std::uint16_t>(papers.size()), static_cast<std::uint16_t>(presets));
  result.table = encodeQld(table);
  result.papers = papers.size();
  result.presetPapers = presets;
  result.ok = true;
  log.note("compiled " + std::to_string(papers.size()) + " paper(s), " + std::to_string(presets) +
           " of them presets");
  return result;
}

}  // namespace tessel::papertable
