#include "sizetool/build_pipeline.h"

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/private_temp.h"
#include "platform/work_folder.h"

namespace fs = std::filesystem;

namespace tessel::sizetool {
namespace {

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string lastTwo(const std::string& s) { return s.size() < 2 ? s : s.substr(s.size() - 2); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void makeWritable(const fs::path& p) {
  if (platform::fileExists(p) && platform::isReadOnly(p)) platform::setReadOnly(p, false);
}

// An output left by an earlier run must not pass for this run's.
void removeStale(const fs::path& p) {
  if (platform::fileExists(p)) platform::deleteFile(p);
}

std::string describe(const platform::ChildResult& r, const fs::path& program) {
  if (!r.started) return r.error;
  if (!r.exited) return program.filename().string() + " ended by signal " + std::to_string(r.signal);
  return program.filename().string() + " ended with exit code " + std::to_string(r.exitCode);
}

// The files of a build reach their destination together. Each is first
// copied beside its final name (staged); a note naming them is written; the
// staged copies are renamed into place; the note goes. A run killed before
// the note leaves staged copies, which the next run deletes; one killed after
// it leaves renames, which the next run completes. So the paper list and its
// tables always agree.
constexpr const char* kCommitNote = ".sizetool-commit";

fs::path stagedName(const fs::path& destination, const std::string& name) { return destination / ("." + name + ".staged"); }

void finishInterruptedCopy(const fs::path& destination, const std::vector<std::string>& names) {
  const fs::path note = destination / kCommitNote;
  std::error_code ec;
  if (platform::fileExists(note)) {
    std::ifstream in(note);
    for (std::string name; std::getline(in, name);)
      if (!name.empty() && name.find('/') == std::string::npos && platform::fileExists(stagedName(destination, name)))
        fs::rename(stagedName(destination, name), destination / name, ec);
    platform::deleteFile(note);
  }
  for (const auto& name : names)
    if (platform::fileExists(stagedName(destination, name))) platform::deleteFile(stagedName(destination, name));
}

bool installTogether(const std::vector<std::pair<fs::path, std::string>>& files, const fs::path& destination,
                     std::string* error) {
  for (const auto& [from, name] : files)
    if (!platform::copyFile(from, stagedName(destination, name), error)) {
      for (const auto& [unused, staged] : files) platform::deleteFile(stagedName(destination, staged));
      return false;
    }
  std::string note;
  for (const auto& [unused, name] : files) note += name + "\n";
  if (!platform::writeFileAtomic(destination / kCommitNote, std::string_view(note), error)) {
    for (const auto& [unused, name] : files) platform::deleteFile(stagedName(destination, name));
    return false;
  }
  for (const auto& [unused, name] : files) {
    std::error_code ec;
    fs::rename(stagedName(destination, name), destination / name, ec);
    if (ec) {
      // The note stays: the next run completes the renames.
      *error = "cannot replace " + (destination / name).string() + ": " + ec.message();
      return false;
    }
  }
  platform::deleteFile(destination / kCommitNote);
  return true;
}

}  // namespace

int buildFailureMessage(BuildCaller caller) {
  switch (caller) {
    case BuildCaller::Add:
    case BuildCaller::Overwrite:
    case BuildCaller::Delete: return 1102;
    case BuildCaller::Import: return 1104;
    case BuildCaller::Export: return 1103;
    case BuildCaller::Register:
    case BuildCaller::SaveCommand: break;
  }
  return 0;
}

std::string codeCharacter(std::string_view value) {
  std::size_t i = 0;
  if (value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) i = 2;
  unsigned low = 0;
  for (; i < value.size() && hexDigit(value[i]) >= 0; ++i) low = (low * 16 + static_cast<unsigned>(hexDigit(value[i]))) & 0xFF;
  return low == 0 ? std::string() : std::string(1, static_cast<char>(low));
}

std::optional<std::string> dataFileName(const ModelHeader& header) {
  const std::string codes = lastTwo(header[HeaderField::ModelCode]) + lastTwo(header[HeaderField::SeriesCode]);
  for (char c : codes)
    if (!isAlnum(c)) return std::nullopt;
  return "lxt" + codes + ".bin";
}

BuildResult BuildPipeline::run(const BuildRequest& request, const ModelHeader& header) const {
  BuildResult result;
  const bool keepsAttributes = request.caller == BuildCaller::Register || request.caller == BuildCaller::SaveCommand;
  auto failed = [&](std::string detail) {
    result.detail = std::move(detail);
    return result;
  };

  const auto dataName = dataFileName(header);
  if (!dataName)
    return failed("the model codes " + header[HeaderField::ModelCode] + " and " + header[HeaderField::SeriesCode] +
                  " do not name a printer data file");
  const std::vector<std::string> names = {paths_.sourceName(), paths_.tableName(), *dataName};
  const fs::path& D = request.destination;
  if (!keepsAttributes) finishInterruptedCopy(D, names);

  // 1. The working folder: a new one for this run inside the user's own
  // temporary folder (see work_folder.h), so that runs never share files.
  std::string error;
  const auto work = platform::WorkFolder::create("sizetool", &error);
  if (!work) return failed(error);
  const fs::path& temp = work->path();
  result.tempSource = temp / paths_.sourceName();
  result.tempTable = temp / paths_.tableName();
  result.tempData = temp / *dataName;

  // 2. The source: written, or the imported file copied unchanged.
  if (request.caller == BuildCaller::Import) {
    if (!platform::copyFile(request.importFile, result.tempSource, &error)) return failed(error);
    makeWritable(result.tempSource);
  } else if (!request.writeSource || !request.writeSource(result.tempSource, &error)) {
    // An incomplete source must not reach the destination.
    return failed("cannot write the source " + result.tempSource.string() + (error.empty() ? "" : ": " + error));
  }

  // 3, 4. The compiler. A run that fails leaves no output behind.
  result.compiler = platform::runChild({paths_.compiler().string(), "/S", "/L=" + temp.string() + "log.txt",
                                        result.tempSource.string(), result.tempTable.string()},
                                       childOptions_);
  if (!result.compiler.succeeded()) {
    result.detail = describe(result.compiler, paths_.compiler());
    removeStale(result.tempTable);
  } else if (!platform::fileExists(result.tempTable)) {
    result.detail = paths_.compiler().filename().string() + " wrote no " + result.tempTable.string();
  }

  // 5, 6. The converter, without a console; empty code characters drop out
  // as they would from a command line.
  std::vector<std::string> argv = {paths_.converter().string(), result.tempTable.string(), result.tempData.string(),
                                   paths_.tableLibraryName()};
  for (const auto& code : {codeCharacter(header[HeaderField::SeriesCode]), codeCharacter(header[HeaderField::ModelCode])})
    if (!code.empty()) argv.push_back(code);
  platform::ChildOptions quiet = childOptions_;
  quiet.discardOutput = true;
  result.converter = platform::runChild(argv, quiet);
  if (!result.converter.succeeded()) {
    if (result.detail.empty()) result.detail = describe(result.converter, paths_.converter());
    removeStale(result.tempData);
  }
  if (result.detail.empty() && !platform::fileExists(result.tempData))
    result.detail = paths_.converter().filename().string() + " wrote no " + result.tempData.string();

  // 9. Register and save command use the data file directly: it stays in the
  // user's temporary folder under its own name.
  if (keepsAttributes) {
    if (!result.detail.empty()) return result;
    const auto userTemp = platform::privateTempDirectory(&error);
    if (!userTemp) return failed(error);
    const fs::path kept = *userTemp / *dataName;
    makeWritable(kept);
    std::error_code ec;
    fs::rename(result.tempData, kept, ec);
    if (ec) return failed("cannot keep " + kept.string() + ": " + ec.message());
    result.tempData = kept;
    result.succeeded = true;
    return result;
  }

  // 7. Nothing reaches the destination unless the compiler and the converter
  // both succeeded; then the three files go there together.
  if (!result.detail.empty()) return result;
  if (request.caller == BuildCaller::Export)
    for (const auto& name : names)
      if (platform::fileExists(D / name) && platform::isReadOnly(D / name))
        return failed((D / name).string() + " is read-only");
  if (!installTogether({{result.tempSource, names[0]}, {result.tempTable, names[1]}, {result.tempData, names[2]}}, D,
                       &error))
    return failed(error);
  result.succeeded = true;
  return result;
}

}  // namespace tessel::sizetool
