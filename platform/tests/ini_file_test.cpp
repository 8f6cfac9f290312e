/*
 * Tests profile-style INI handling. IniDocument parses text into sections and keys matched without
 * regard to case, IniIndex answers the same look-ups from a document, and IniFile writes edits
 * back to disk. Reads must agree between both paths, and each write must change only the lines it
 * concerns. A file that cannot be replaced keeps its content and is named in the error.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "testsupport/temp_dir.h"

namespace tessel::platform {
namespace {

// Covers each read rule: lines before any section, padding, quotes, hex and signed numbers, a line
// without "=", a repeated key, a repeated section in another case, and a second "=".
constexpr const char* kSample =
    "; comment line without equals\r\n"
    "stray=before any section\r\n"
    "[Model]\r\n"
    "  nName  =  \tTessel \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mismatched=\"x'\r\n"
    "Hex=0x1F\r\n"
    "Neg= -42abc\r\n"
    "Word=abc\r\n"
    "Empty=\r\n"
    "0\r\n"
    "nname=second occurrence\r\n"
    "\r\n"
    "[model]\r\n"
    "Later=in a repeated section\r\n"
    "[ Paper00 ]\r\n"
    "a=b=c\r\n";

struct ReadCase {
  const char* section;
  const char* key;
  std::optional<std::string> value;
};

TEST(IniDocument, ReadsWithProfileSemantics) {
  const IniDocument doc(kSample);
  const ReadCase cases[] = {
      {"Model", "nName", "Tessel"},           // blanks and tabs trimmed
      {"MODEL", "NNAME", "Tessel"},           // case-insensitive, first occurrence
      {"Model", "Quoted", "  padded  "},      // quotes removed, inner blanks kept
      {"Model", "Single", "x"},
      {"Model", "Mismatched", "\"x'"},        // not a pair: kept
      {"Model", "Empty", ""},
      {"Model", "0", std::nullopt},           // a line without "=" is no key
      {"Model", "Later", std::nullopt},       // repeated section: only the first counts
      {"", "stray", std::nullopt},            // keys before any section are ignored
      {"Paper00", "a", "b=c"},                // section name trimmed; value after the first "="
      {"Missing", "a", std::nullopt},
  };
  const IniIndex index(doc);
  for (const auto& c : cases) {
    EXPECT_EQ(doc.get(c.section, c.key), c.value) << c.section << "/" << c.key;
    // The index must give the same answer as the document for every case.
    EXPECT_EQ(index.get(c.section, c.key), c.value) << "index " << c.section << "/" << c.key;
  }

  // 0x1F is 31, and " -42abc" stops at the first non-digit. A present non-number gives 0; only an
  // absent key gives the default.
  EXPECT_EQ(doc.getInt("Model", "Hex", 7), 31);
  EXPECT_EQ(doc.getInt("Model", "Neg", 7), -42);
  EXPECT_EQ(doc.getInt("Model", "Word", 7), 0);     // present but not a number
  EXPECT_EQ(doc.getInt("Model", "Absent", 7), 7);   // missing: the default
  EXPECT_EQ(doc.getString("Model", "Absent", "dflt"), "dflt");
  // Each section name appears once, as first spelled. The keys are those of the first Model
  // section only, in file order, without the "0" line or the second nname.
  EXPECT_EQ(doc.sectionNames(), (std::vector<std::string>{"Model", "Paper00"}));
  EXPECT_EQ(doc.keyNames("model"),
            (std::vector<std::string>{"nName", "Quoted", "Single", "Mismatched", "Hex", "Neg", "Word", "Empty"}));

  // A NUL ends a value, as it ends a C string: what is read can be written back.
  const std::string withNul("[S]\nk=ab\0cd\n", 12);
  // The 12-byte text holds a NUL after "ab", and the value ends there.
  EXPECT_EQ(IniDocument(withNul).get("S", "k"), "ab");
  EXPECT_EQ(IniIndex(IniDocument(withNul)).get("S", "k"), "ab");
}

TEST(IniDocument, LookUpsFollowEveryChangeAndCopy) {
  // Reads go through an index made on the first look-up; every edit,
  // assignment and move must leave no stale answer behind.
  IniDocument doc("[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n");
  EXPECT_EQ(doc.get("a", "x"), "1");
  EXPECT_EQ(doc.sectionDocument("a").text(), "[A]\nx=1\n");
  // A copy taken after the first look-up must keep its own answers while the original changes.
  const IniDocument before = doc;
  doc.set("A", "x", "changed");
  EXPECT_EQ(doc.get("A", "x"), "changed");
  doc.set("C", "w", "new");
  EXPECT_EQ(doc.get("c", "W"), "new");
  doc.removeSection("B");
  EXPECT_FALSE(doc.hasSection("B"));
  doc.removeKey("A", "x");
  EXPECT_EQ(doc.get("A", "x"), std::nullopt);
  EXPECT_EQ(before.get("A", "x"), "1");
  EXPECT_EQ(before.get("B", "y"), "2");
  IniDocument moved = std::move(doc);
  EXPECT_EQ(moved.get("C", "w"), "new");
  // Assigning over the moved-to document must drop its old answers: A has x again, and the later
  // [a] section still adds nothing.
  moved = before;
  EXPECT_EQ(moved.get("A", "x"), "1");
  EXPECT_EQ(moved.keyNames("a"), (std::vector<std::string>{"x"}));
}

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

TEST(IniDocument, WritesChangeOnlyWhatTheyMust) {
  // A replaced line takes the new key spelling and loses its padding, and only the first of two
  // equal keys changes. A new key goes after the section's last non-blank line, a new section goes
  // at the end, and an empty text gets CR LF endings.
  const WriteCase cases[] = {
      {"replace in place", "[A]\r\nx = 1 \r\ny=2\r\n[B]\r\nx=3\r\n", "a", "X", "9",
       "[A]\r\nX=9\r\ny=2\r\n[B]\r\nx=3\r\n"},
      {"add key after last non-blank line", "[A]\r\nx=1\r\n0\r\n\r\n[B]\r\n", "A", "z", "5",
       "[A]\r\nx=1\r\n0\r\nz=5\r\n\r\n[B]\r\n"},
      {"add key to a section at the end without newline", "[A]\nx=1", "A", "y", "2", "[A]\nx=1\ny=2\n"},
      {"add key to a last header that ends in carriage returns", "[A]\r\r", "A", "y", "2", "[A]\r\r\r\ny=2\r\n"},
      {"append section", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"append section after a last line without newline", "[A]\nx=1", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n"},
      {"new file uses CR LF", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"first of two keys replaced", "[A]\nk=1\nk=2\n", "A", "k", "3", "[A]\nk=3\nk=2\n"},
  };
  for (const auto& c : cases) {
    IniDocument doc(c.before);
    doc.set(c.section, c.key, c.value);
    EXPECT_EQ(doc.text(), c.after) << c.name;
  }
}

TEST(IniDocument, RemovesKeysAndSections) {
  // Names match without regard to case; removing B takes its header and its keys.
  IniDocument doc("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n[C]\r\n");
  doc.removeKey("a", "X");
  doc.removeSection("b");
  EXPECT_EQ(doc.text(), "[A]\r\ny=2\r\n[C]\r\n");
}

TEST(IniFile, WriteKeepsEveryOtherByteOfTheFile) {
  testing::TempDir dir;
  const auto path = dir / "settings.ini";
  const std::string original = "; header\r\n[Version]\r\nFormatVersion=1\r\n0\r\n\r\n[Model]\r\nnName=T\r\n0\r\n\r\n";
  ASSERT_TRUE(writeFileAtomic(path, original));
  IniFile file(path);
  // Lower-case names find [Version]. The line takes the spelling passed to set, and every other
  // byte stays, the comment and "0" lines included.
  ASSERT_TRUE(file.set("version", "formatversion", "2"));
  const auto bytes = readFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()),
            "; header\r\n[Version]\r\nformatversion=2\r\n0\r\n\r\n[Model]\r\nnName=T\r\n0\r\n\r\n");
  EXPECT_EQ(file.getInt("Version", "FormatVersion", 0), 2);
}

TEST(IniFile, MissingFileGivesDefaultsAndReadOnlyFileIsNotReplaced) {
  testing::TempDir dir;
  IniFile missing(dir / "none.ini");
  EXPECT_EQ(missing.getInt("S", "k", 120), 120);
  EXPECT_EQ(missing.getString("S", "k", "d"), "d");

  const auto path = dir / "ro.ini";
  ASSERT_TRUE(writeFileAtomic(path, std::string_view("[S]\r\nk=1\r\n")));
  ASSERT_TRUE(setReadOnly(path, true));
  std::string error;
  IniFile ro(path);
  // Writing to a read-only file fails with the file name in the error.
  EXPECT_FALSE(ro.set("S", "k", "2", &error));
  EXPECT_NE(error.find("ro.ini"), std::string::npos);
  // The old value stays readable.
  EXPECT_EQ(ro.getInt("S", "k", 0), 1);
}

TEST(ParseProfileInt, AcceptsDecimalAndHex) {
  // Leading blanks are skipped and reading stops at the first non-digit; 0x4b is 4 × 16 + 11 = 75.
  EXPECT_EQ(parseProfileInt("  123xyz"), 123);
  EXPECT_EQ(parseProfileInt("0x4b"), 75);
  EXPECT_EQ(parseProfileInt("0X00000400"), 1024);
  EXPECT_EQ(parseProfileInt("-7"), -7);
  EXPECT_EQ(parseProfileInt(""), 0);
  // A number too large for 64 bits saturates at INT64_MAX.
  EXPECT_EQ(parseProfileInt("99999999999999999999999"), INT64_MAX);
}

}  // namespace
}  // namespace tessel::platform
