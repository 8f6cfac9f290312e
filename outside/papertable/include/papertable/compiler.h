// The paper table compiler: checks a paper table source file (and the
// model's preset file merged before it) and builds the compiled table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_file.h"

namespace tessel::papertable {

struct CompileRequest {
  platform::IniDocument source;   // header and papers
  std::string sourceName;         // for log lines
  std::optional<platform::IniDocument> presets;  // preset papers merged first
  std::string presetName;
  unsigned codePage = 1252;       // the ANSI code page of both files
};

struct CompileResult {
  bool ok = false;
  std::vector<std::string> log;   // one line per problem, then a summary
  std::vector<std::uint8_t> table;  // the ".qld" bytes when ok
  std::size_t papers = 0;
  std::size_t presetPapers = 0;
  std::size_t errors = 0;
};

CompileResult compileTable(const CompileRequest& request);

}  // namespace tessel::papertable
