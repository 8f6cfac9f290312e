#include "common/ascii_text.h"
#include "platform/ini_file.h"
#include "platform/safe_names.h"

#include <limits>
#include <unordered_map>

#include "platform/files.h"

namespace tessel::platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (isBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}


// One physical line of the text.
struct Line {
  std::size_t begin = 0;  // first byte
  std::size_t end = 0;    // one past the last content byte (before "\r\n" or "\n")
  std::size_t next = 0;   // first byte of the following line
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view name;   // section or key name, trimmed
  std::string_view value;  // key value, trimmed (quotes still on)
};

// Calls fn(line) for each line of the text, in order, without keeping them.
template <class Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    const std::size_t nl = text.find('\n', pos);
    line.next = nl == std::string_view::npos ? text.size() : nl + 1;
    line.end = nl == std::string_view::npos ? text.size() : nl;
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    const std::string_view content = text.substr(line.begin, line.end - line.begin);
    const std::string_view t = trim(content);
    if (!t.empty() && t.front() == '[') {
      line.kind = Line::Kind::Section;
      const std::size_t close = t.find(']');
      line.name = trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
      line.kind = Line::Kind::Key;
      line.name = trim(t.substr(0, eq));
      line.value = trim(t.substr(eq + 1));
    }
    fn(line);
    pos = line.next;
  }
}

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  forEachLine(text, [&](const Line& line) { lines.push_back(line); });
  return lines;
}

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
  return v;
}

// Index range [first, last) of the lines of the first section with this name;
// first is the header line. Nothing when there is no such section.
struct SectionRange {
  std::size_t header = 0;
  std::size_t end = 0;  // index of the next section header, or lines.size()
};

std::optional<SectionRange> findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Line::Kind::Section || !equalsIgnoreCase(lines[i].name, section)) continue;
    std::size_t j = i + 1;
    while (j < lines.size() && lines[j].kind != Line::Kind::Section) ++j;
    return SectionRange{i, j};
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, const SectionRange& r, std::string_view key) {
  for (std::size_t i = r.header + 1; i < r.end; ++i)
    if (lines[i].kind == Line::Kind::Key && !lines[i].name.empty() && equalsIgnoreCase(lines[i].name, key)) return i;
  return std::nullopt;
}

std::string_view newlineOf(std::string_view text) {
  const std::size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return "\r\n";
  return (nl > 0 && text[nl - 1] == '\r') ? "\r\n" : "\n";
}

}  // namespace

namespace {
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}
}  // namespace

// Offsets into the text: every section header in file order, and for the
// first section of each name its keys' first occurrences by lower-cased name.
struct IniDocument::Index {
  struct Span {
    std::size_t at = 0;
    std::size_t size = 0;
    std::string_view in(const std::string& text) const { return std::string_view(text).substr(at, size); }
  };
  struct Key {
    Span name;
    Span value;
  };
  struct Section {
    Span name;
    std::size_t begin = 0;  // the header line
    std::size_t end = 0;    // the next header line, or the end of the text
    bool first = false;     // the first section of its name
    std::vector<Key> keys;  // first occurrences, file order (first sections only)
    std::unordered_map<std::string, std::size_t> keyByName;
  };
  std::vector<Section> sections;
  std::unordered_map<std::string, std::size_t> sectionByName;

  explicit Index(const std::string& text) {
    const std::string_view view(text);
    Section* current = nullptr;
    forEachLine(view, [&](const Line& line) {
      if (line.kind == Line::Kind::Section) {
        if (current) current->end = line.begin;
        Section section;
        section.name = {static_cast<std::size_t>(line.name.data() - view.data()), line.name.size()};
        section.begin = line.begin;
        section.end = text.size();
        section.first = sectionByName.try_emplace(lowered(line.name), sections.size()).second;
        sections.push_back(std::move(section));
        current = &sections.back();
      } else if (line.kind == Line::Kind::Key && current && current->first && !line.name.empty()) {
        if (current->keyByName.try_emplace(lowered(line.name), current->keys.size()).second) {
          current->keys.push_back({{static_cast<std::size_t>(line.name.data() - view.data()), line.name.size()},
                                   {static_cast<std::size_t>(line.value.data() - view.data()), line.value.size()}});
        }
      }
    });
  }

  const Section* find(std::string_view name) const {
    const auto it = sectionByName.find(lowered(name));
    return it == sectionByName.end() ? nullptr : &sections[it->second];
  }
};

IniDocument& IniDocument::operator=(const IniDocument& other) {
  if (this != &other) {
    forget();
    text_ = other.text_;
  }
  return *this;
}

IniDocument& IniDocument::operator=(IniDocument&& other) noexcept {
  if (this != &other) {
    forget();
    other.forget();
    text_ = std::move(other.text_);
  }
  return *this;
}

IniDocument::~IniDocument() { forget(); }

void IniDocument::forget() noexcept { delete index_.exchange(nullptr); }

const IniDocument::Index& IniDocument::index() const {
  if (const Index* ready = index_.load(std::memory_order_acquire)) return *ready;
  const Index* made = new Index(text_);
  const Index* expected = nullptr;
  if (index_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return *made;
  delete made;  // another reader made it first
  return *expected;
}

std::int64_t parseProfileInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  std::uint64_t v = 0;
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (; i < s.size(); ++i) {
    int d;
    const char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
    if (v > kLimit) v = kLimit;  // saturate rather than wrap
  }
  const auto magnitude = static_cast<std::int64_t>(v);
  return negative ? -magnitude : magnitude;
}

// A stored value as callers see it: unquoted, and ended by a NUL as a C
// string is, so that whatever is read can always be written back.
static std::string valueText(std::string_view raw) {
  const std::string_view value = unquote(raw);
  return std::string(value.substr(0, value.find('\0')));
}

std::optional<std::string> IniDocument::get(std::string_view section, std::string_view key) const {
  const Index::Section* found = index().find(section);
  if (!found) return std::nullopt;
  const auto it = found->keyByName.find(lowered(key));
  if (it == found->keyByName.end()) return std::nullopt;
  return valueText(found->keys[it->second].value.in(text_));
}

std::string IniDocument::getString(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto v = get(section, key);
  return v ? *v : std::string(fallback);
}

std::int64_t IniDocument::getInt(std::string_view section, std::string_view key, std::int64_t fallback) const {
  auto v = get(section, key);
  return v ? parseProfileInt(*v) : fallback;
}

bool IniDocument::hasSection(std::string_view section) const { return index().find(section) != nullptr; }

std::vector<std::string> IniDocument::sectionNames() const {
  std::vector<std::string> names;
  for (const auto& section : index().sections) {
    if (section.first) names.emplace_back(section.name.in(text_));
  }
  return names;
}

std::vector<std::string> IniDocument::keyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (const Index::Section* found = index().find(section)) {
    for (const auto& key : found->keys) names.emplace_back(key.name.in(text_));
  }
  return names;
}

IniDocument IniDocument::sectionDocument(std::string_view section) const {
  const Index::Section* found = index().find(section);
  if (!found) return IniDocument();
  return IniDocument(text_.substr(found->begin, found->end - found->begin));
}

bool fitsOnIniLine(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

// A text with a line break would add lines of its own (keys, sections): such
// an edit is not made.
void IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  if (!fitsOnIniLine(section) || !fitsOnIniLine(key) || !fitsOnIniLine(value)) return;
  forget();
  const auto lines = splitLines(text_);
  const std::string nl(newlineOf(text_));
  std::string entry = std::string(key) + "=" + std::string(value);
  const auto range = findSection(lines, section);
  if (!range) {
    if (!text_.empty() && text_.back() != '\n') text_ += nl;
    text_ += "[" + std::string(section) + "]" + nl + entry + nl;
    return;
  }
  if (const auto at = findKey(lines, *range, key)) {
    text_.replace(lines[*at].begin, lines[*at].end - lines[*at].begin, entry);
    return;
  }
  // After the last non-blank line of the section (the header at least).
  std::size_t last = range->header;
  for (std::size_t i = range->header + 1; i < range->end; ++i)
    if (!trim(std::string_view(text_).substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) last = i;
  const Line& after = lines[last];
  if (after.next == text_.size() && text_.back() != '\n') {  // the last line of the file has no line end
    text_ += nl + entry + nl;
  } else {
    text_.insert(after.next, entry + nl);
  }
}

void IniDocument::removeKey(std::string_view section, std::string_view key) {
  forget();
  const auto lines = splitLines(text_);
  const auto range = findSection(lines, section);
  if (!range) return;
  if (const auto at = findKey(lines, *range, key)) text_.erase(lines[*at].begin, lines[*at].next - lines[*at].begin);
}

void IniDocument::removeSection(std::string_view section) {
  forget();
  const auto lines = splitLines(text_);
  const auto range = findSection(lines, section);
  if (!range) return;
  const std::size_t from = lines[range->header].begin;
  const std::size_t to = range->end < lines.size() ? lines[range->end].begin : text_.size();
  text_.erase(from, to - from);
}

IniDocument IniFile::load() const {
  auto bytes = readFile(path_);
  if (!bytes) return IniDocument();
  return IniDocument(std::string(bytes->begin(), bytes->end()));
}

bool IniFile::save(const IniDocument& doc, std::string* error) const {
  return writeFileAtomic(path_, std::string_view(doc.text()), error);
}

std::optional<std::string> IniFile::get(std::string_view section, std::string_view key) const {
  return load().get(section, key);
}

std::string IniFile::getString(std::string_view section, std::string_view key, std::string_view fallback) const {
  return load().getString(section, key, fallback);
}

std::int64_t IniFile::getInt(std::string_view section, std::string_view key, std::int64_t fallback) const {
  return load().getInt(section, key, fallback);
}

namespace {
// The document to edit: empty for a missing file, nothing for a file that
// exists but cannot be read (so that a write never replaces unread content).
std::optional<IniDocument> loadForEdit(const std::filesystem::path& path, std::string* error) {
  if (!fileExists(path)) return IniDocument();
  auto bytes = readFile(path, error);
  if (!bytes) return std::nullopt;
  return IniDocument(std::string(bytes->begin(), bytes->end()));
}
}  // namespace

bool IniFile::set(std::string_view section, std::string_view key, std::string_view value, std::string* error) {
  auto doc = loadForEdit(path_, error);
  if (!doc) return false;
  if (!fitsOnIniLine(section) || !fitsOnIniLine(key) || !fitsOnIniLine(value)) {
    if (error) *error = "a line break cannot be stored in " + path_.string() + " [" + std::string(section) + "]";
    return false;
  }
  doc->set(section, key, value);
  return save(*doc, error);
}

bool IniFile::removeKey(std::string_view section, std::string_view key, std::string* error) {
  auto doc = loadForEdit(path_, error);
  if (!doc) return false;
  doc->removeKey(section, key);
  return save(*doc, error);
}

IniIndex::IniIndex(const IniDocument& doc) {
  // Only the first section of a name counts; keys of a repeated section and
  // keys before the first header are not reachable, as with IniDocument::get.
  std::map<std::string, std::string>* current = nullptr;
  forEachLine(doc.text(), [&](const Line& line) {
    if (line.kind == Line::Kind::Section) {
      auto [it, added] = sections_.try_emplace(lowered(line.name));
      current = added ? &it->second : nullptr;
    } else if (line.kind == Line::Kind::Key && current && !line.name.empty()) {
      current->try_emplace(lowered(line.name), valueText(line.value));
    }
  });
}

bool IniIndex::hasSection(std::string_view section) const { return sections_.count(lowered(section)) != 0; }

std::optional<std::string> IniIndex::get(std::string_view section, std::string_view key) const {
  const auto s = sections_.find(lowered(section));
  if (s == sections_.end()) return std::nullopt;
  const auto k = s->second.find(lowered(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

}  // namespace tessel::platform
