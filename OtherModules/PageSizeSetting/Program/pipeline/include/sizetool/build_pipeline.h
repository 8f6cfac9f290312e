// The paper table build: a source file is written (or an imported one
// copied) into the temporary folder, compiled by P + "pc" into P + "ed.qld",
// converted by P + "cv" into the printer data file, and the three files are
// copied to their destination (the driver folder or an export folder).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/child_process.h"
#include "sizetool/paper_model.h"
#include "sizetool/tool_paths.h"

namespace tessel::sizetool {

// The seven callers of a build; each chooses its source and destination.
enum class BuildCaller { Add, Overwrite, Delete, Import, Export, Register, SaveCommand };

// The message a caller shows when its build fails (1102, 1104, 1103), or 0
// for register and save command, which report through their own messages.
int buildFailureMessage(BuildCaller caller);

// "lxt" + the last two characters of byModelCode + those of bySeriesCode +
// ".bin" (a shorter value is used whole). Nothing when these characters are
// not letters or digits: such a header cannot name a file safely.
std::optional<std::string> dataFileName(const ModelHeader& header);

// The one-character text whose code is the low byte of a hexadecimal value
// ("0x34" gives "4"); empty when the low byte is 0.
std::string codeCharacter(std::string_view hexValue);

struct BuildRequest {
  BuildCaller caller = BuildCaller::Add;
  // Writes the source file to the given path (every caller but import).
  std::function<bool(const std::filesystem::path& path, std::string* error)> writeSource;
  std::filesystem::path importFile;   // import: copied unchanged as the source
  std::filesystem::path destination;  // empty for register and save command
};

struct BuildResult {
  bool succeeded = false;
  std::string detail;  // what failed, for a log or a terminal
  std::filesystem::path tempSource, tempTable, tempData;
  platform::ChildResult compiler, converter;
};

class BuildPipeline {
 public:
  // `childOptions.idle` is called while a child program runs (a view
  // repaints there and drops any input afterwards).
  BuildPipeline(ToolPaths paths, platform::ChildOptions childOptions = {})
      : paths_(std::move(paths)), childOptions_(std::move(childOptions)) {}

  BuildResult run(const BuildRequest& request, const ModelHeader& header) const;

 private:
  ToolPaths paths_;
  platform::ChildOptions childOptions_;
};

}  // namespace tessel::sizetool
