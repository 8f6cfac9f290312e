// The paper table compiler, installed as P + "pc":
//
//   QMV73pc [/S] [/L=LOG] [/P=PRESETS] SOURCE OUTPUT
//
// /S keeps the console quiet; /L names the log file (one line per problem);
// /P names the preset file to merge before the source's papers. Without /P,
// a source named P + "ed.txt" merges P + "ad.txt" found beside the program
// or in the driver subfolder "3". Exit 0 with OUTPUT written, 1 when the
// source has errors, 2 when the command line or a file is unusable; on any
// failure OUTPUT does not exist afterwards.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "papertable/compiler.h"
#include "platform/files.h"
#include "tool_support.h"

namespace {

using namespace tessel;

// Named as installed (QMV73pc, QMV74pc), without the folder.
std::string usage(const char* program) {
  return "usage: " + std::filesystem::path(program).filename().string() + " [/S] [/L=LOG] [/P=PRESETS] SOURCE OUTPUT";
}

struct Options {
  bool silent = false;
  std::string log;
  std::string presets;
  std::vector<std::string> files;
};

bool parseArgs(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.size() >= 2 && a[0] == '/' && (a[1] == 'S' || a[1] == 's') && a.size() == 2) {
      o.silent = true;
    } else if (a.size() > 3 && a[0] == '/' && (a[1] == 'L' || a[1] == 'l') && a[2] == '=') {
      o.log = a.substr(3);
    } else if (a.size() > 3 && a[0] == '/' && (a[1] == 'P' || a[1] == 'p') && a[2] == '=') {
      o.presets = a.substr(3);
    } else if (!a.empty() && a[0] == '/' && a.size() <= 3) {  // longer ones are absolute paths
      error = "unknown switch " + a;
      return false;
    } else {
      o.files.push_back(a);
    }
  }
  if (o.files.size() != 2) {
    error = usage(argv[0]);
    return false;
  }
  return true;
}

void writeLog(const Options& o, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  if (!o.silent)
    for (const auto& l : lines) std::cerr << l << '\n';
  std::string error;
  if (!o.log.empty() && !platform::writeFileAtomic(o.log, std::string_view(text), &error))
    std::cerr << "cannot write the log " << o.log << ": " << error << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << usage(argv[0]) << '\n';
    return 0;
  }
  Options o;
  std::string error;
  if (!parseArgs(argc, argv, o, error)) {
    std::cerr << error << '\n';
    return 2;
  }
  const std::string& source = o.files[0];
  const std::string& output = o.files[1];
  std::vector<std::string> lines;
  auto failed = [&](int code) {
    if (platform::fileExists(output)) {
      platform::setReadOnly(output, false);
      platform::deleteFile(output);
    }
    writeLog(o, lines);
    return code;
  };

  auto sourceBytes = platform::readFile(source, &error);
  if (!sourceBytes) {
    lines.push_back(source + ": error: cannot read the source: " + error);
    return failed(2);
  }
  papertable::CompileRequest request;
  request.source = platform::IniDocument(std::string(sourceBytes->begin(), sourceBytes->end()));
  request.sourceName = std::filesystem::path(source).filename().string();
  request.codePage = papertable::systemCodePage();

  std::optional<std::filesystem::path> presetFile;
  if (!o.presets.empty()) {
    presetFile = o.presets;
  } else if (papertable::endsWithNoCase(request.sourceName, "ed.txt")) {
    const std::string prefix = request.sourceName.substr(0, request.sourceName.size() - 6);
    presetFile = papertable::findCompanion(argv[0], prefix + "ad.txt");
    if (!presetFile) lines.push_back(request.sourceName + ": note: no " + prefix + "ad.txt found; no presets merged");
  }
  if (presetFile) {
    auto presetBytes = platform::readFile(*presetFile, &error);
    if (!presetBytes) {
      lines.push_back(presetFile->string() + ": error: cannot read the preset file: " + error);
      return failed(2);
    }
    request.presets = platform::IniDocument(std::string(presetBytes->begin(), presetBytes->end()));
    request.presetName = presetFile->filename().string();
  }

  auto result = papertable::compileTable(request);
  lines.insert(lines.end(), result.log.begin(), result.log.end());
  if (!result.ok) return failed(1);
  if (!platform::writeFileAtomic(output, result.table, &error)) {
    lines.push_back(output + ": error: cannot write the table: " + error);
    return failed(2);
  }
  writeLog(o, lines);
  return 0;
}
