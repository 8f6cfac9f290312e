// tmplconv: plays the label editor. Loads qmcn9265 from its own folder,
// initialises it against the system root and runs one conversion through the
// exported functions.
//
//   tmplconv [--root DIR] [--mode 0|1|2] [--codepage N] COMMAND IN OUT
//   COMMAND: tmf2lx3 csv2lx3 bmp2lx3 mgt2lx3 tmf2pkf lx32pkf
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/environment.h"
#include "platform/file_kind.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "tmplconv/qmcn9265.h"

namespace {

using Conversion = int (*)(const char*, const char*);
using InitializeFn = int (*)(const char*);
using LastErrorFn = int (*)();
using QueryInfoFn = int (*)(int, int, int);

// The usage on standard error with status 2, or on --help on standard output
// with status 0.
int usage(std::FILE* to = stderr) {
  std::fprintf(to,
               "usage: tmplconv [--root DIR] [--mode 0|1|2] [--codepage N] COMMAND IN OUT\n"
               "  COMMAND: tmf2lx3 csv2lx3 bmp2lx3 mgt2lx3 tmf2pkf lx32pkf\n");
  return to == stderr ? 2 : 0;
}

// A refused command line: the reason, then the usage.
int bad(const std::string& why) {
  std::fprintf(stderr, "tmplconv: %s\n", why.c_str());
  return usage();
}

// The code page as the library takes it: a number from 1 to 65535 (the
// library would quietly fall back to the locale's for anything else).
bool validCodePage(const std::string& text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long value = std::stoul(text);
  return value > 0 && value < 65536;
}

}  // namespace

int main(int argc, char** argv) {
  // An interrupted run leaves no half-written file behind.
  tessel::platform::removeUnfinishedWritesOnStop();
  namespace fs = std::filesystem;
  std::string root, mode, codePage;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") return usage(stdout);
    if ((a == "--root" || a == "--mode" || a == "--codepage") && i + 1 < argc) {
      (a == "--root" ? root : a == "--mode" ? mode : codePage) = argv[++i];
    } else if (a.rfind("--", 0) == 0) {
      return bad(a + ": an unknown option or a missing value");
    } else {
      break;
    }
  }
  if (argc - i != 3) return bad("a command, an input and an output are needed");
  if (!mode.empty() && mode != "0" && mode != "1" && mode != "2") return bad("--mode is 0, 1 or 2");
  if (!codePage.empty() && !validCodePage(codePage)) return bad("--codepage is a number from 1 to 65535");
  const std::string command = argv[i], in = argv[i + 1], out = argv[i + 2];
  const std::map<std::string, const char*> exports = {
      {"tmf2lx3", "CnvTmfToLx3"}, {"csv2lx3", "CnvCsvToLx3"}, {"bmp2lx3", "CnvBmpToLx3"},
      {"mgt2lx3", "CnvMgtToLx3"}, {"tmf2pkf", "CnvTmfToPkf"}, {"lx32pkf", "CnvLx3ToPkf"}};
  const auto which = exports.find(command);
  if (which == exports.end()) return bad("unknown command " + command);

  const bool inputThere = tessel::platform::fileExists(in);
  for (const auto& problem : {inputThere ? tessel::platform::inputFileProblem(in) : std::nullopt,
                              tessel::platform::outputFileProblem(out)}) {
    if (problem) {
      std::fprintf(stderr, "tmplconv: %s\n", problem->c_str());
      return 1;
    }
  }

  // The library's codes say little about these; the user is told plainly.
  if (inputThere && tessel::platform::sameFile(in, out)) {
    std::fprintf(stderr, "tmplconv: %s is both the input and the output; nothing was written\n", in.c_str());
    return 1;
  }
  if (const fs::path folder = fs::absolute(out).parent_path(); !tessel::platform::fileExists(folder)) {
    std::fprintf(stderr, "tmplconv: cannot write %s: the folder %s does not exist\n", out.c_str(), folder.c_str());
    return 1;
  }

  if (!root.empty()) tessel::platform::setEnvironmentVariable("TESSEL_ROOT", fs::absolute(root).string());
  if (!codePage.empty()) tessel::platform::setEnvironmentVariable("TESSEL_ANSI_CODEPAGE", codePage);

  const fs::path self(argv[0]);
  const fs::path dir = self.has_parent_path() ? self.parent_path() : fs::path(".");
  std::string error;
  auto library = tessel::platform::SharedLibrary::load(dir / "qmcn9265.dll", &error);
  if (!library) {
    std::fprintf(stderr, "tmplconv: %s\n", error.c_str());
    return 1;
  }
  auto initialize = library->function<InitializeFn>("Initialize");
  auto lastError = library->function<LastErrorFn>("TcGetLastError");
  auto queryInfo = library->function<QueryInfoFn>("QueryInfo");
  auto convert = library->function<Conversion>(which->second);
  if (!initialize || !lastError || !queryInfo || !convert) {
    std::fprintf(stderr, "tmplconv: %s lacks an export\n", library->path().string().c_str());
    return 1;
  }
  // A database conversion reads nothing the library keeps (fonts, paper
  // table, character mode), so it spares the initialisation, whose font
  // enumeration costs more than converting a large database.
  if (command != "csv2lx3") {
    initialize("tmplconv");
    queryInfo(6, '0' + (mode.empty() ? 0 : mode[0] - '0'), 0);
  }
  const int ok = convert(in.c_str(), out.c_str());
  const int code = lastError();
  if (!ok) {
    std::fprintf(stderr, "tmplconv: %s %s failed: error %d: %s%s\n", command.c_str(), in.c_str(), code,
                 tessel::tmplconv::errorMeaning(code), inputThere ? "" : " (the input file does not exist)");
    return 1;
  }
  std::printf("%s: %s -> %s\n", command.c_str(), in.c_str(), out.c_str());
  return 0;
}
