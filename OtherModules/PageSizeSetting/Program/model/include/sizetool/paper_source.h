// The paper table source file: an INI-style ANSI text with a header comment,
// the [Version] and [Model] sections and one [PaperNN] section per paper,
// every section closed by a line "0" and an empty line. Read and written
// through the platform INI engine.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "sizetool/paper_model.h"

namespace tessel::sizetool {

// Message 1109: too many paper sizes; some cannot be read.
inline constexpr int kMessageTooManyPapers = 1109;
inline constexpr std::string_view kTextTooManyPapers = "已经注册了太多的纸张大小。有些纸张大小将读不出。";

// Where the model's messages go. The paper size tool connects its message
// boxes; the default writes to standard error.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // An error message: its resource number and the default (UTF-8) text.
  virtual void showError(int messageId, std::string_view text) = 0;
};
MessageSink& standardErrorSink();

// How the file's text is converted: the system's ANSI code page.
struct SourceEncoding {
  unsigned codePage = 1252;
};

// The section name of paper j: "Paper%02d".
std::string paperSectionName(int j);

// Reads the 18 header keys in order; each replaces the stored value, the
// first missing key ends the reading. False when a key was missing.
bool readHeader(const platform::IniDocument& doc, ModelHeader& header);

enum class ReadResult { Read, Failed, TooMany };

// Reads section "Paper%02d" (j) into list position `position`. Failed: a key
// is missing or malformed (the list is unchanged). TooMany: the position is
// 100 or above; the list-full flag is set and message 1109 shown.
ReadResult readPaper(const platform::IniDocument& doc, int j, int position, bool preset, PaperList& list,
                     const SourceEncoding& encoding, MessageSink& sink = standardErrorSink());

// The same paper reader for one record, without the list: nothing when the
// section is missing or malformed.
bool readPaperRecord(const platform::IniDocument& doc, int j, PaperRecord& record, const SourceEncoding& encoding);

// Loads the list: presets from `presetFile` (preset flag set), then the user
// papers from `userFile`, each until the first paper that fails. `accept`
// is called with each paper's name for the current unit in ANSI (the list
// view adds it); a paper whose name cannot be converted is dropped.
struct LoadOptions {
  SourceEncoding encoding;
  bool unitInches = false;
  std::function<void(const std::string& ansiName)> accept;
};
int loadPaperList(const std::filesystem::path& presetFile, const std::filesystem::path& userFile, PaperList& list,
                  const LoadOptions& options, MessageSink& sink = standardErrorSink());

// The whole text of a source file: header comment, [Version], [Model] and
// the given papers as Paper00, Paper01, ... False (with `error`) when a
// value cannot be converted or holds a line break; the text then ends with
// the incomplete section.
bool formatSource(const ModelHeader& header, const std::vector<const PaperRecord*>& papers,
                  const SourceEncoding& encoding, std::string& text, std::string* error = nullptr);

// Writes every paper of the list whose preset flag is clear.
bool writeUserPapers(const std::filesystem::path& file, const ModelHeader& header, const PaperList& list,
                     const SourceEncoding& encoding, std::string* error = nullptr);
// Writes the selected paper as Paper00, preset or not.
bool writeSelectedPaper(const std::filesystem::path& file, const ModelHeader& header, const PaperList& list,
                        const SourceEncoding& encoding, std::string* error = nullptr);

}  // namespace tessel::sizetool
