#include "sizetool/build_pipeline.h"

#include "platform/files.h"
#include "platform/private_temp.h"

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

  // 1. The temporary folder: the user's own (see private_temp.h).
  std::string error;
  const auto temp = platform::privateTempDirectory(&error);
  if (!temp) return failed(error);
  const auto dataName = dataFileName(header);
  if (!dataName)
    return failed("the model codes " + header[HeaderField::ModelCode] + " and " + header[HeaderField::SeriesCode] +
                  " do not name a printer data file");
  result.tempSource = *temp / paths_.sourceName();
  result.tempTable = *temp / paths_.tableName();
  result.tempData = *temp / *dataName;

  // 2. The source: written, or the imported file copied unchanged.
  if (!keepsAttributes) makeWritable(result.tempSource);
  if (request.caller == BuildCaller::Import) {
    if (!platform::copyFile(request.importFile, result.tempSource, &error)) return failed(error);
    makeWritable(result.tempSource);
  } else if (!request.writeSource || !request.writeSource(result.tempSource, &error)) {
    // An incomplete source must not reach the destination.
    return failed("cannot write the source " + result.tempSource.string() + (error.empty() ? "" : ": " + error));
  }

  // 3, 4. The compiler. A run that fails leaves no output behind, so the
  // copy below finds it missing.
  if (!keepsAttributes) makeWritable(result.tempTable);
  removeStale(result.tempTable);
  result.compiler = platform::runChild({paths_.compiler().string(), "/S", "/L=" + temp->string() + "log.txt",
                                        result.tempSource.string(), result.tempTable.string()},
                                       childOptions_);
  if (!result.compiler.succeeded()) {
    result.detail = describe(result.compiler, paths_.compiler());
    removeStale(result.tempTable);
  }

  // 5, 6. The converter, without a console; empty code characters drop out
  // as they would from a command line.
  if (!keepsAttributes) makeWritable(result.tempData);
  removeStale(result.tempData);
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

  // 9. Register and save command use the data file directly.
  if (keepsAttributes) {
    platform::deleteFile(result.tempSource);
    if (platform::fileExists(result.tempTable)) platform::deleteFile(result.tempTable);
    result.succeeded = platform::fileExists(result.tempData);
    if (!result.succeeded && result.detail.empty()) result.detail = "no printer data file " + result.tempData.string();
    return result;
  }

  // 7. The copies, in order, each only when the one before succeeded.
  const fs::path& D = request.destination;
  const std::pair<fs::path, fs::path> copies[] = {{result.tempSource, D / paths_.sourceName()},
                                                  {result.tempTable, D / paths_.tableName()},
                                                  {result.tempData, D / *dataName}};
  for (const auto& [from, to] : copies) {
    if (request.caller != BuildCaller::Export) makeWritable(to);
    if (!platform::copyFile(from, to, &error)) {
      const std::string before = result.detail;
      return failed(error + (before.empty() ? "" : " (" + before + ")"));
    }
  }
  result.succeeded = true;
  result.detail.clear();
  return result;
}

}  // namespace tessel::sizetool
