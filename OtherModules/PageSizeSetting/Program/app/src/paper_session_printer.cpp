// The selected paper for the printer itself: its printer data registered
// over the printer's port, or saved as a paper command file.
#include "common/command_file_header.h"
#include "platform/files.h"
#include "sizetool/paper_session.h"
#include "sizetool/paper_source.h"
#include "sizetool/printer_port.h"

namespace fs = std::filesystem;

namespace tessel::sizetool {
namespace {

using platform::MessageIcon;

// Returns the first byte of the header's code character, or 0 when codeCharacter returns nothing.
std::uint8_t codeByte(const std::string& hexValue) {
  const std::string c = codeCharacter(hexValue);
  return c.empty() ? 0 : static_cast<std::uint8_t>(c[0]);
}

}  // namespace

std::optional<fs::path> PaperSession::makePrinterData() {
  // An empty list returns nothing without a build and leaves lastBuildDetail unchanged.
  if (list_.count == 0) return std::nullopt;
  BuildRequest request;
  request.caller = BuildCaller::Register;
  const SourceEncoding encoding{startup_.ansiCodePage};
  request.writeSource = [&](const fs::path& path, std::string* error) {
    // The source holds only the selected paper, taken from list_ when the pipeline runs.
    return writeSelectedPaper(path, header_, list_, encoding, error);
  };
  const BuildResult result = BuildPipeline(startup_.paths, childOptions_).run(request, header_);
  lastDetail_ = result.succeeded ? std::string() : result.detail;
  // Only an empty temporary path counts as a build that did not start; a failed conversion still
  // returns a path, and the file may not exist.
  if (result.tempData.empty()) return std::nullopt;
  return result.tempData;
}

bool PaperSession::registerOnPrinter(const fs::path& dataFile, PrinterPort& port) {
  // The port must be classified before its kind is read.
  port.classify();
  if (port.kind() != portlayer::PortKind::Usb && port.kind() != portlayer::PortKind::Serial) {
    message(2300, MessageIcon::Error);
    return false;
  }
  const auto data = platform::readFile(dataFile);
  if (!data) {
    message(2230, MessageIcon::Error);
    return false;
  }
  const Registration result = registerPaperData(port, *data);
  // On failure the port's own failure text becomes the detail shown by the terminal.
  lastDetail_ = result == Registration::Registered ? std::string() : port.failure();
  switch (result) {
    case Registration::Registered: message(2220, MessageIcon::Information); return true;
    case Registration::NotUsbOrSerial: message(2300, MessageIcon::Error); return false;
    case Registration::SendFailed: break;
  }
  message(2231, MessageIcon::Error);
  return false;
}

bool PaperSession::saveCommand(const fs::path& dataFile, const fs::path& target) {
  const auto data = platform::readFile(dataFile);
  if (!data) {
    lastDetail_ = "no printer data file " + dataFile.string();
    message(2210, MessageIcon::Error);
    return false;
  }
  // The header's series and model code bytes precede the data in the command file.
  const auto file = makeCommandFile(codeByte(header_[HeaderField::SeriesCode]),
                                    codeByte(header_[HeaderField::ModelCode]), *data);
  std::string error;
  const bool written = platform::writeFileAtomic(
      target, std::span<const std::uint8_t>(file), &error);
  // The temporary data file is deleted whether or not the write succeeded, so saving again needs a
  // new makePrinterData.
  platform::deleteFile(dataFile);
  if (!written) {
    lastDetail_ = error;
    message(2210, MessageIcon::Error);
    return false;
  }
  lastDetail_.clear();
  message(2200, MessageIcon::Information);
  return true;
}

}  // namespace tessel::sizetool
