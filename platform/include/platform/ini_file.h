// INI files with the semantics of the classic private-profile functions:
//  - section and key names compare case-insensitively (ASCII);
//  - the first occurrence of a section or of a key counts;
//  - blanks (spaces, tabs) around keys and values are trimmed, and a value in
//    a pair of matching single or double quotes loses them;
//  - lines without "=" inside a section are ignored;
//  - a missing file, section or key yields the caller's default;
//  - integers are decimal with an optional sign, or hexadecimal after "0x";
//  - a write replaces a key's line in place, adds a missing key after the last
//    non-blank line of its section, or appends a missing section at the end,
//    leaving every other byte of the file as it was.
// Text is bytes in whatever code page the file uses; nothing is converted.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::platform {

// An INI text held in memory. Edits change the text minimally. Look-ups go
// through an index of the sections and keys made in one pass over the text
// on the first look-up after a change (safe to share between threads that
// only read).
class IniDocument {
 public:
  IniDocument() = default;
  explicit IniDocument(std::string text) : text_(std::move(text)) {}
  IniDocument(const IniDocument& other) : text_(other.text_) {}
  IniDocument(IniDocument&& other) noexcept : text_(std::move(other.text_)) { other.forget(); }
  IniDocument& operator=(const IniDocument& other);
  IniDocument& operator=(IniDocument&& other) noexcept;
  ~IniDocument();

  const std::string& text() const { return text_; }

  // The value of a key, trimmed and unquoted; nothing when missing.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // Missing key: the fallback. Present but not a number: 0.
  std::int64_t getInt(std::string_view section, std::string_view key, std::int64_t fallback) const;

  bool hasSection(std::string_view section) const;
  std::vector<std::string> sectionNames() const;              // first occurrences, file order
  std::vector<std::string> keyNames(std::string_view section) const;  // first occurrences

  // The first section of that name (header line included) as a document of
  // its own, so that many look-ups in one section do not scan the whole
  // text; an empty document when the section is missing.
  IniDocument sectionDocument(std::string_view section) const;

  // Sets or adds a key; an edit whose section, key or value holds a line
  // break or NUL (which would add lines of its own) is not made.
  void set(std::string_view section, std::string_view key, std::string_view value);
  void removeKey(std::string_view section, std::string_view key);
  void removeSection(std::string_view section);

 private:
  struct Index;
  const Index& index() const;
  void forget() noexcept;

  std::string text_;
  mutable std::atomic<const Index*> index_{nullptr};  // made on demand, dropped on every change
};

// A read-only index of a document's values, built in one pass, for callers
// that look up many keys of one text. Same lookup rules as IniDocument::get.
class IniIndex {
 public:
  explicit IniIndex(const IniDocument& doc);
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  bool hasSection(std::string_view section) const;

 private:
  // lower-cased section name -> (lower-cased key -> value); first occurrences
  std::map<std::string, std::map<std::string, std::string>, std::less<>> sections_;
};

// Parses an integer the way the profile functions do: leading blanks, an
// optional sign, decimal digits or "0x" and hexadecimal digits; the rest is
// ignored; no digits gives 0.
std::int64_t parseProfileInt(std::string_view value);

// An INI file on disk. Every read loads the file afresh; every write loads,
// edits and saves it through a temporary file and a rename, so a failed write
// leaves the old file whole.
class IniFile {
 public:
  explicit IniFile(std::filesystem::path path) : path_(std::move(path)) {}
  const std::filesystem::path& path() const { return path_; }

  // The whole document; an empty one when the file is missing or unreadable.
  IniDocument load() const;
  // Saves a document; false (with `error`) when the file cannot be written.
  bool save(const IniDocument& doc, std::string* error = nullptr) const;

  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;
  std::int64_t getInt(std::string_view section, std::string_view key, std::int64_t fallback) const;
  bool set(std::string_view section, std::string_view key, std::string_view value, std::string* error = nullptr);
  bool removeKey(std::string_view section, std::string_view key, std::string* error = nullptr);

 private:
  std::filesystem::path path_;
};

}  // namespace tessel::platform
