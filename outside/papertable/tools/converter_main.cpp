// The paper data converter, installed as P + "cv":
//
//   QMV73cv TABLE DATAFILE LIBRARY [SERIES MODEL]
//
// Reads the compiled table TABLE through the paper table library LIBRARY (a
// file name such as "QMV73i3.dll", loaded from the converter's own folder or
// the driver subfolder "3") and writes the printer paper data file DATAFILE
// with the media definitions of the table's own papers (presets merged into
// the table are left out; they travel in the preset table's data file).
// SERIES and MODEL, when given, are the one-character codes of the model and
// must match the table's header. Exit 0 with DATAFILE written; otherwise 1
// and DATAFILE does not exist afterwards.
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "papertable/converter.h"
#include "papertable/qld_client.h"
#include "platform/files.h"
#include "platform/shared_library.h"
#include "tool_support.h"

namespace {

using namespace tessel;

bool isBareLibraryName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." && name != ".." &&
         papertable::endsWithNoCase(name, ".dll");
}

}  // namespace

int main(int argc, char** argv) {
  // Named as installed (QMV73cv, QMV74cv), without the folder.
  const std::string usage =
      "usage: " + std::filesystem::path(argv[0]).filename().string() + " TABLE DATAFILE LIBRARY [SERIES MODEL]\n";
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << usage;
    return 0;
  }
  if (argc < 4 || argc > 6) {
    std::cerr << usage;
    return 1;
  }
  const std::string table = argv[1];
  const std::string output = argv[2];
  const std::string library = argv[3];
  auto failed = [&](const std::string& message) {
    std::cerr << argv[0] << ": " << message << '\n';
    if (platform::fileExists(output)) {
      platform::setReadOnly(output, false);
      platform::deleteFile(output);
    }
    return 1;
  };
  if (!isBareLibraryName(library)) return failed("the library must be a file name ending in .dll, not " + library);

  std::optional<papertable::QldTableImage> image;
  std::string error = "no " + library + " found beside the converter or in the driver folder";
  for (const auto& dir : papertable::companionFolders(argv[0])) {
    if (!platform::findFileNoCase(dir, platform::sharedObjectPath(library).filename().string())) continue;
    image = papertable::readThroughLibrary(dir / library, table, &error);
    break;
  }
  if (!image) return failed(error);

  // The codes the caller passes (one character each; an empty code drops out of the command line).
  const std::uint8_t series = image->header[papertable::header::kSeriesCode];
  const std::uint8_t model = image->header[papertable::header::kModelCode];
  if (argc >= 5 && (std::string(argv[4]).size() != 1 || static_cast<std::uint8_t>(argv[4][0]) != series))
    return failed("the series code does not match the table");
  if (argc == 6 && (std::string(argv[5]).size() != 1 || static_cast<std::uint8_t>(argv[5][0]) != model))
    return failed("the model code does not match the table");

  auto bytes = papertable::buildPaperData(*image, &error);
  if (!bytes) return failed(error);
  if (!platform::writeFileAtomic(output, *bytes, &error)) return failed("cannot write " + output + ": " + error);
  return 0;
}
